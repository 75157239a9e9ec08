/*
 * Cancels a batch of invoices in three steps that share the list widget: a typed query fills it,
 * the storno run walks it from top to bottom, and the export writes its texts to a file. The list
 * items hold the state between the steps: the invoice id, a mark for those already cancelled, and
 * a text that grows by the new number. The storno run replaces the global storno prompt while it
 * works and puts it back at the end, so that no invoice stops the batch with a dialog.
 */
#include "invoicing/StornoInvsForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Codec.h"
#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "data/MySQLHandler.h"
#include "data/TypedIdQuery.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/invoices/Storno.h"
#include "invoicing/WidgetNames.h"
#include "ui/FileDialogs.h"

namespace ledvik {

TStornoInvsForm::TStornoInvsForm(TMySQLHandler& handler, QWidget* parent)
    : QDialog(parent), FHandler(handler), FRepairs(handler.DataContext(), handler.IssuedInvoices()) {
  setObjectName(QStringLiteral("StornoInvsForm"));
  setWindowTitle(QStringLiteral("Csoportos stornózás"));
  auto* gbSQL = new QGroupBox(QStringLiteral("  Számlák kigyűjtése (SQL)  "), this);
  meSQL = Named(new QPlainTextEdit(gbSQL), "meSQL");
  btnQuery = Named(new QPushButton(QStringLiteral("Lekérdezés"), gbSQL), "btnQuery");
  auto* sqlLayout = new QVBoxLayout(gbSQL);
  sqlLayout->addWidget(meSQL);
  auto* sqlRow = new QHBoxLayout;
  sqlRow->addWidget(new QLabel(QStringLiteral("Megjegyzés: INV_ID-ket kell lekérdezni!"), gbSQL));
  sqlRow->addStretch();
  sqlRow->addWidget(btnQuery);
  sqlLayout->addLayout(sqlRow);

  auto* gbInvs = new QGroupBox(QStringLiteral("   Számlák   "), this);
  lbInvs = Named(new QListWidget(gbInvs), "lbInvs");
  lCount = Named(new QLabel(QStringLiteral("Megtalált számlák: 0 db"), gbInvs), "lCount");
  edComment = Named(new QLineEdit(gbInvs), "edComment");
  btnStorno = Named(new QPushButton(QStringLiteral("Stornózás!"), gbInvs), "btnStorno");
  btnExport = Named(new QPushButton(QStringLiteral("Lista mentése"), gbInvs), "btnExport");
  pbProgress = Named(new QProgressBar(gbInvs), "pbProgress");
  pbProgress->setRange(0, 0);
  // Qt shows a bar whose minimum and maximum are both 0 as a moving busy indicator; a maximum of 1
  // makes it an idle, empty bar.
  pbProgress->setMaximum(1);
  pbProgress->setValue(0);
  auto* invLayout = new QVBoxLayout(gbInvs);
  invLayout->addWidget(lbInvs);
  invLayout->addWidget(lCount);
  auto* commentRow = new QHBoxLayout;
  commentRow->addWidget(new QLabel(QStringLiteral("Megjegyzés a stornózáshoz: "), gbInvs));
  commentRow->addWidget(edComment, 1);
  invLayout->addLayout(commentRow);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnStorno);
  buttons->addWidget(btnExport);
  buttons->addWidget(pbProgress, 1);
  invLayout->addLayout(buttons);

  btnClose = Named(new QPushButton(QStringLiteral("Bezárás"), this), "btnClose");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbSQL);
  layout->addWidget(gbInvs, 1);
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch();
  closeRow->addWidget(btnClose);
  layout->addLayout(closeRow);
  resize(620, 620);

  connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
  connect(btnStorno, &QPushButton::clicked, this, [this] { btnStornoClick(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  // The default chooser is set here as a plain member, so a caller can replace it after
  // construction and btnExportClick runs without a save dialog.
  FChooseFile = [this] {
    return ChooseSaveFileName(this, QStringLiteral("Számla lista exportálása"), QString(),
                              QStringLiteral(".CSV fájlok (*.csv)"));
  };
}

// Turns the typed query into ids and the ids into storno candidates, then lists them. The old rows
// go first, together with their marks, so a new query starts a new batch.
void TStornoInvsForm::btnQueryClick() {
  lbInvs->clear();
  QList<int> ids;
  QString error;
  std::vector<TStornoCandidate> found;
  // The || keeps the candidates from being loaded when the query failed; found is then still
  // empty, and the lines below show a count of 0.
  if (!FHandler.TypedIdQuery().RunTypedIdQuery(meSQL->toPlainText(), ids, &error) ||
      !FRepairs.LoadStornoCandidates(ids, found)) {
    // Only the typed query fills error itself; for a failed candidate load the text comes from the
    // handler.
    if (error.isEmpty()) error = FHandler.LastError();
    ShowErrorLines({QStringLiteral("Hiba történt a lekérdezés futtatása során!"), error});
  }
  for (const TStornoCandidate& c : found) {
    auto* item = new QListWidgetItem(c.numberText, lbInvs);
    // The id travels with the row under UserRole; btnStornoClick reads it back and uses UserRole +
    // 1 for its own mark.
    item->setData(Qt::UserRole, c.id);
  }
  lCount->setText(QStringLiteral("Megtalált számlák: ") + QString::number(found.size()) + QStringLiteral(" db"));
  // At least 1, since a maximum of 0 would turn the bar into a busy indicator: 0 found gives 0 to
  // 1, 12 found gives 0 to 12.
  pbProgress->setMaximum(std::max<int>(1, int(found.size())));
  pbProgress->setValue(0);
}

// Cancels the listed invoices one by one and goes on after a failure, collecting the reasons for
// one message at the end. Rows that failed stay unmarked, so another click tries just those again.
void TStornoInvsForm::btnStornoClick() {
  if (lbInvs->count() == 0) return;
  if (!AskYesNo(QStringLiteral("Biztosan stornózni szeretné a legyűjtött számlákat?"))) return;
  // Only decides what is written beside a cancelled row: with the setting on, the text says the
  // new invoice is in the preview instead of looking up its number.
  const bool toCache = FHandler.Settings().GetSetting(QStringLiteral("storno_cache")).AsBoolean();
  // One comment for all: no dialog per invoice.
  TStornoPrompt* prompt = SetStornoPrompt(nullptr);
  QStringList failures;
  for (int i = 0; i < lbInvs->count(); ++i) {
    QListWidgetItem* item = lbInvs->item(i);
    const int id = item->data(Qt::UserRole).toInt();
    if (item->data(Qt::UserRole + 1).toBool()) continue;  // cancelled by an earlier run
    TInvoice invoice;
    int newId = -1;
    // The invoice is read first, so that an unreadable one is reported as such and no storno is
    // started for it.
    if (!FHandler.IssuedInvoices().LoadInvoice(invoice, id)) {
      failures << item->text() + QStringLiteral(": nem olvasható be");
    } else if (!FHandler.Storno().StornoInvoiceOf(id, newId, false, edComment->text()) ||
               newId <= 0) {
      // Read right after the failure, before the calls for the next row can change the handler's
      // last error.
      const QString reason = FHandler.LastError();
      failures << item->text() + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    } else {
      const QString number = toCache ? QStringLiteral("előnézetben") : FRepairs.InvoiceNumberText(newId);
      // The new number becomes part of the row's text, so a list exported after the run pairs old
      // and new: "A" turns into "A - B".
      item->setText(item->text() + QStringLiteral(" - ") + number);
      item->setData(Qt::UserRole + 1, true);
    }
    pbProgress->setValue(i + 1);
    // Lets the bar and the changed rows repaint while the loop holds the event thread.
    QApplication::processEvents();
  }
  // Later storno operations need their own prompt back, so no return may be added between the swap
  // and this line.
  SetStornoPrompt(prompt);
  if (failures.isEmpty())
    ShowInfoMessage(QStringLiteral("A stornózás kész."));
  else
    ShowWarningLines(QStringList{QStringLiteral("A stornózás kész, de ezeket a számlákat nem sikerült stornózni:")} +
                     failures);
}

void TStornoInvsForm::btnExportClick() {
  const QString path = FChooseFile ? FChooseFile() : QString();
  if (path.isEmpty()) return;
  QStringList lines;
  for (int i = 0; i < lbInvs->count(); ++i) lines << SpreadsheetText(lbInvs->item(i)->text());
  QSaveFile file(path);
  QByteArray bytes;
  for (const QString& l : lines) bytes += ToCp1250(l) + "\r\n";
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
  // export leaves an existing file as it was. A short write counts as a failure too.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    ShowErrorMessage(QStringLiteral("Hiba történt a mentés közben."));
    return;
  }
  ShowInfoMessage(QStringLiteral("A lista exportálása sikeres!"));
}

}  // namespace ledvik
