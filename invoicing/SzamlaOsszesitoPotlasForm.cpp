/*
 * Makes new summary groups from existing print groups. A typed query yields group ids, ListGroups
 * turns them into list rows that carry the id, and the generating step copies each listed group
 * for the chosen user and payment mode. The list widget is the only link between the steps:
 * generating and exporting both work from its rows, not from the query. A failed group does not
 * stop the run; its id is collected and named at the end. The window is opened through the
 * function at the end, which first checks the user.
 */
#include "invoicing/SzamlaOsszesitoPotlasForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Codec.h"
#include "core/MessageBoxes.h"
#include "core/ProgramLogs.h"
#include "core/TextUtils.h"
#include "data/MySQLHandler.h"
#include "data/TypedIdQuery.h"
#include "invoicing/WidgetNames.h"
#include "ui/FileDialogs.h"

namespace ledvik {

namespace {

// Shared by the constructor and the query, so the label reads the same before and after a search.
QString CountText(int n) {
  return QStringLiteral("Megtalált számlaösszesítők: ") + QString::number(n) + QStringLiteral(" db");
}

}  // namespace

TSzamlaOsszesitoPotlasForm::TSzamlaOsszesitoPotlasForm(TMySQLHandler& handler, QWidget* parent)
    : QDialog(parent), FHandler(handler), FData(handler.NyomdaData()) {
  setObjectName(QStringLiteral("SzamlaOsszesitoPotlasForm"));
  setWindowTitle(QStringLiteral("Számlaösszesítők pótlása"));
  auto* root = new QVBoxLayout(this);
  auto* query = new QGroupBox(QStringLiteral("  Összesítők kigyűjtése (SQL)  "), this);
  auto* ql = new QVBoxLayout(query);
  ql->addWidget(new QLabel(QStringLiteral("Megjegyzés: TP_PRINT_ID-ket kell lekérdezni! (TP_PRINTS táblából)"), query));
  meSQL = Named(new QPlainTextEdit(query), "meSQL");
  // Starts the operator off with a sample query that can be run or edited.
  meSQL->setPlainText(SummaryGroupSampleQuery());
  ql->addWidget(meSQL);
  btnQuery = Named(new QPushButton(QStringLiteral("Lekérdezés"), query), "btnQuery");
  ql->addWidget(btnQuery, 0, Qt::AlignRight);
  root->addWidget(query);

  auto* found = new QGroupBox(QStringLiteral("   Számlaösszesítők   "), this);
  auto* fl = new QVBoxLayout(found);
  lbInvs = Named(new QListWidget(found), "lbInvs");
  fl->addWidget(lbInvs, 1);
  lCount = Named(new QLabel(CountText(0), found), "lCount");
  fl->addWidget(lCount);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(QStringLiteral("Összesítők fizetési módja:"), found));
  cbPayMode = Named(new QComboBox(found), "cbPayMode");
  // The order matters: btnStornoClick passes the index itself as the payment mode, so Átutalás is
  // 0 and Csekk is 1. Inserting or sorting entries would change what is stored.
  cbPayMode->addItems({QStringLiteral("Átutalás"), QStringLiteral("Csekk")});
  row->addWidget(cbPayMode);
  row->addWidget(new QLabel(QStringLiteral("Ehhez a felhasználóhoz:"), found));
  cbUser = Named(new QComboBox(found), "cbUser");
  row->addWidget(cbUser, 1);
  fl->addLayout(row);
  auto* actions = new QHBoxLayout();
  btnStorno = Named(new QPushButton(QStringLiteral("Új összesítők generálása!"), found), "btnStorno");
  btnExport = Named(new QPushButton(QStringLiteral("Lista mentése"), found), "btnExport");
  actions->addWidget(btnStorno);
  actions->addWidget(btnExport);
  actions->addStretch(1);
  fl->addLayout(actions);
  pbProgress = Named(new QProgressBar(found), "pbProgress");
  fl->addWidget(pbProgress);
  root->addWidget(found, 1);

  btnClose = Named(new QPushButton(QStringLiteral("Bezárás"), this), "btnClose");
  root->addWidget(btnClose, 0, Qt::AlignRight);
  connect(btnQuery, &QPushButton::clicked, this, &TSzamlaOsszesitoPotlasForm::btnQueryClick);
  connect(btnStorno, &QPushButton::clicked, this, &TSzamlaOsszesitoPotlasForm::btnStornoClick);
  connect(btnExport, &QPushButton::clicked, this, &TSzamlaOsszesitoPotlasForm::btnExportClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  resize(620, 560);
  // Called last, because it fills the combo boxes created above.
  FormShow();
}

void TSzamlaOsszesitoPotlasForm::FormShow() {
  cbUser->clear();
  // The user id is kept as the item's data, and btnStornoClick reads it from there; the shown text
  // plays no part in the copying.
  cbUser->addItem(QStringLiteral("Automatikus számlázó felhasználó"), kAutomaticInvoicingUserId);
  cbUser->setCurrentIndex(0);
  cbPayMode->setCurrentIndex(0);
}

// Runs the typed query and lists the groups it names. List, count and bar are reset before
// anything can fail, so after an error the window shows an empty result and not the previous one.
void TSzamlaOsszesitoPotlasForm::btnQueryClick() {
  lbInvs->clear();
  lCount->setText(CountText(0));
  pbProgress->setValue(0);
  QList<int> ids;
  QString error;
  if (!FHandler.TypedIdQuery().RunTypedIdQuery(meSQL->toPlainText(), ids, &error)) {
    ShowErrorLines({QStringLiteral("Hiba történt a lekérdezés futtatása során!"), error});
    return;
  }
  QList<TNyomdaGroupEntry> entries;
  if (!FData.ListGroups(ids, entries)) {
    // ListGroups has no error parameter, so the reason comes from the handler, while the typed
    // query above reports its own.
    ShowErrorLines({QStringLiteral("Hiba történt a lekérdezés futtatása során!"), FHandler.LastError()});
    return;
  }
  for (const TNyomdaGroupEntry& e : entries) {
    auto* item = new QListWidgetItem(e.text, lbInvs);
    item->setData(Qt::UserRole, e.groupId);
  }
  lCount->setText(CountText(lbInvs->count()));
  // The upper end is at least 1, because Qt draws a range of 0 to 0 as a busy indicator: 3 rows
  // give 0 to 3, no rows give 0 to 1.
  pbProgress->setRange(0, qMax(lbInvs->count(), 1));
}

// Copies the listed groups one after the other. Rows are not marked when done, so another click
// goes through the whole list again and asks for further copies.
void TSzamlaOsszesitoPotlasForm::btnStornoClick() {
  if (lbInvs->count() == 0) return;
  if (!AskYesNo(QStringLiteral("Biztosan új összesítőket szeretne a korábbiak mellé?"))) return;
  // User and payment mode are read once before the loop, so one run uses the same pair throughout,
  // even though events are processed between the groups.
  const int user = cbUser->currentData().toInt();
  const int payMode = cbPayMode->currentIndex();
  QStringList failed;
  for (int i = 0; i < lbInvs->count(); ++i) {
    const int group = lbInvs->item(i)->data(Qt::UserRole).toInt();
    // A negative result means the copy failed; the id is noted and the loop goes on.
    if (FData.CopyAsSummaryGroup(group, user, payMode) < 0) failed << QString::number(group);
    pbProgress->setValue(i + 1);
    // Lets the progress bar repaint during the run.
    QApplication::processEvents();
  }
  // Logs the successes only: 10 rows with 2 failures are logged as 8.
  AddAppLog(QStringLiteral("summary print groups regenerated: ") + QString::number(lbInvs->count() - failed.size()),
            2);
  if (failed.isEmpty())
    ShowInfoMessage(QStringLiteral("Az összesítők generálása kész."));
  else
    ShowErrorLines({QStringLiteral("Az összesítők generálása véget ért, de ezek a csoportok nem készültek el:"),
                    failed.join(QStringLiteral(", ")), FHandler.LastError()});
}

void TSzamlaOsszesitoPotlasForm::btnExportClick() {
  // A set FSaveChooser takes the place of the save dialog; an empty answer from either one ends
  // the export quietly.
  const QString path = FSaveChooser ? FSaveChooser()
                                    : ChooseSaveFileName(this, QStringLiteral("Számlaösszesítő lista exportálása"), QString(),
                                                         QStringLiteral(".CSV fájlok (*.csv)"));
  if (path.isEmpty()) return;
  QString target = path;
  // A path without a dot gets the extension: "lista" becomes "lista.csv", while "lista.txt" is
  // kept.
  if (!target.contains(u'.')) target += QStringLiteral(".csv");
  QFile file(target);
  // Truncate drops the old content as soon as the file opens, so a later write error does not
  // bring it back.
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  // The loop stops at the first failed write, as ok is part of its condition.
  for (int i = 0; ok && i < lbInvs->count(); ++i)
    ok = file.write(ToCp1250(SpreadsheetText(lbInvs->item(i)->text()) + QStringLiteral("\r\n"))) >= 0;
  // QFile buffers its writes, so a full disk may show only here; without the flush the success
  // message could come too early.
  ok = ok && file.flush();
  file.close();
  if (ok)
    ShowInfoMessage(QStringLiteral("A lista exportálása sikeres!"));
  else
    ShowErrorMessage(QStringLiteral("Hiba történt a mentés közben."));
}

// The support user check comes before the form is built, so other users get just the message. The
// form lives on the stack, and exec returns only after it is closed.
void ShowSzamlaOsszesitoPotlas(TMySQLHandler& handler, bool supportUser, QWidget* parent) {
  if (!supportUser) {
    ShowErrorMessage(QStringLiteral("Ez a funkció csak a gyártó felhasználójának érhető el!"));
    return;
  }
  TSzamlaOsszesitoPotlasForm form(handler, parent);
  form.exec();
}

}  // namespace ledvik
