/*
 * Three windows put widgets over TInvoiceRepairs, and the work runs in the button and selection
 * handlers. In the first, choosing a storno loads the candidate invoices for its payer and issue
 * date, choosing a candidate previews it, and the assign button links the two selected rows and
 * reloads. The second turns a typed query into list items that carry their invoice ids, then runs
 * the storno over them one by one and writes each result back into its item. The third checks two
 * typed rates and passes them on as one change. List rows and the loaded vectors share their
 * indexes, so both have to change together.
 */
#include "invoicing/InvoiceRepairForms.h"

#include "ui/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QFileDialog>
#include <QVBoxLayout>

#include "core/Codec.h"
#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "data/MySQLHandler.h"
#include "data/TypedIdQuery.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/invoices/Storno.h"
#include "platform_ui/report/ReportPreview.h"
#include "ui/IssuedDocumentReport.h"

namespace ledvik {

namespace {
QString NumberText(const TInvoice& invoice) { return YearSerialText(invoice.FIssueDate.year(), invoice.FSerial); }

// Row i of the widget shows element i of the vector. The selection handlers use currentRow()
// directly as an index, so sorting or filtering the widget alone would select the wrong invoice.
void FillList(QListWidget* list, const TInvoiceList& invoices) {
  list->clear();
  for (const auto& inv : invoices) list->addItem(NumberText(*inv));
}

// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// its member in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}
}  // namespace

// --- Storno repair ------------------------------------------------------------

TStornoKorrekcioForm::TStornoKorrekcioForm(TMySQLHandler& handler, QWidget* parent)
    : QDialog(parent), FHandler(handler), FRepairs(handler.DataContext(), handler.IssuedInvoices()) {
  setObjectName(QStringLiteral("StornoKorrekcioForm"));
  setWindowTitle(QStringLiteral("Storno korrekció"));
  btnAssign = Named(new QPushButton(QStringLiteral("ÖSSZERENDELÉS!"), this), "btnAssign");
  gbStorno = Named(new QGroupBox(QStringLiteral("   Sérült STORNO számlák   "), this), "gbStorno");
  lbStorno = Named(new QListWidget(gbStorno), "lbStorno");
  gbStornozott = Named(new QGroupBox(QStringLiteral("   Lehetséges STORNÓZOTT számlák   "), this), "gbStornozott");
  lbStornozott = Named(new QListWidget(gbStornozott), "lbStornozott");
  for (QGroupBox* g : {gbStorno, gbStornozott}) {
    // The layout is installed on the group box itself because ShowPreview later reaches it through
    // group->layout() and adds the preview beside the list. The fixed list width leaves the
    // remaining space to that preview.
    auto* l = new QHBoxLayout(g);
    l->addWidget(g == gbStorno ? lbStorno : lbStornozott);
    (g == gbStorno ? lbStorno : lbStornozott)->setFixedWidth(160);
  }
  auto* left = new QVBoxLayout;
  left->addWidget(gbStorno);
  left->addWidget(gbStornozott);
  auto* right = new QVBoxLayout;
  right->addWidget(btnAssign);
  right->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right);
  // currentRowChanged also fires when the arrow keys move the selection, not just on a mouse
  // click. It can deliver row -1 when a list loses its current item, which is why the handlers
  // test the range first.
  connect(lbStorno, &QListWidget::currentRowChanged, this, [this] { lbStornoClick(); });
  connect(lbStornozott, &QListWidget::currentRowChanged, this, [this] { lbStornozottClick(); });
  connect(btnAssign, &QPushButton::clicked, this, [this] { btnAssignClick(); });
  resize(1000, 760);
}

TStornoKorrekcioForm::~TStornoKorrekcioForm() = default;

// Each show event reloads from the database, so a selection made before the dialog was hidden does
// not survive.
void TStornoKorrekcioForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Refresh();
}

void TStornoKorrekcioForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Each group gets half the dialog height less 15 pixels, but at least 100. At a height of 760
  // that is 365; below 230 the minimum of 100 applies.
  const int h = std::max(100, height() / 2 - 15);
  gbStorno->setFixedHeight(h);
  gbStornozott->setFixedHeight(h);
}

void TStornoKorrekcioForm::HidePreviews() {
  // The loop runs over the addresses of both members, so each pointer is reset as well as deleted.
  // Deleting a null pointer does nothing, and a deleted widget leaves its layout by itself.
  for (auto** view : {&viewStorno, &viewStornozott}) {
    delete *view;
    *view = nullptr;
  }
}

void TStornoKorrekcioForm::Refresh() {
  HidePreviews();
  // The selection handlers must stay quiet while the widgets and the vectors are out of step. The
  // blockers last until the function returns, so they also cover the error message and the refill.
  const QSignalBlocker a(lbStorno), b(lbStornozott);
  lbStorno->clear();
  lbStornozott->clear();
  // Candidates belong to a selected storno. None is selected after a refresh, so this list stays
  // empty until lbStornoClick fills it.
  FStornozottList.clear();
  if (!FRepairs.LoadStornoInvoicesWithoutCode(FStornoList)) {
    // Whatever a failed load left behind is dropped, so that the vector agrees with the empty list
    // widget.
    FStornoList.clear();
    ShowErrorMessage(QStringLiteral("Sikertelen a STORNO szamlak betoltese!"));
    return;
  }
  FillList(lbStorno, FStornoList);
}

// The view parameter is a reference to the member pointer, so the new preview lands directly in
// viewStorno or viewStornozott. The old one is deleted before the report is prepared; if that
// fails, the place stays empty instead of showing the previous invoice.
void TStornoKorrekcioForm::ShowPreview(QGroupBox* group, report::ReportPreviewWindow*& view, TInvoice& invoice,
                                       int buttons) {
  delete view;
  view = nullptr;
  auto report = IssuedDocumentReport(invoice, IssuedDocumentTemplateName(invoice, true), FHandler,
                                     {FProfileIndex, FShiftMode});
  if (!report || !report->prepare()) return;
  // The group becomes the parent and frees the preview with itself, unless HidePreviews or a later
  // selection deletes it earlier.
  view = new report::ReportPreviewWindow(report->prepared(), NumberText(invoice), buttons, group);
  view->setObjectName(group == gbStorno ? QStringLiteral("viewStorno") : QStringLiteral("viewStornozott"));
  // Qt::Widget makes the preview window an ordinary child that can sit in the group's layout.
  // Changing the window flags hides a widget, so show() has to come afterwards.
  view->setWindowFlags(Qt::Widget);
  view->setZoom(0.75);
  group->layout()->addWidget(view);
  view->show();
}

void TStornoKorrekcioForm::lbStornoClick() {
  const int row = lbStorno->currentRow();
  if (row < 0 || row >= int(FStornoList.size())) return;
  // This reference stays usable through the reload below, because only FStornozottList is replaced
  // there.
  TInvoice& storno = *FStornoList[row];
  {
    // Filling the candidate list must not run lbStornozottClick. The inner block ends the blocking
    // before the storno's own preview is built.
    const QSignalBlocker block(lbStornozott);
    lbStornozott->clear();
    // The candidate preview belonged to the previously selected storno, so it goes together with
    // the old candidates.
    delete viewStornozott;
    viewStornozott = nullptr;
    if (!FRepairs.LoadStornoedInvoicesOfClient(FStornozottList, storno.FPayerId, storno.FIssueDate)) {
      FStornozottList.clear();
      ShowErrorMessage(QStringLiteral("Sikertelen a lehetseges stornozott szamlak betoltese!"));
    }
    FillList(lbStornozott, FStornozottList);
  }
  // Runs even when the candidates could not be loaded, so the user still sees the selected storno.
  ShowPreview(gbStorno, viewStorno, storno, report::ReportPreviewWindow::Zoom);
}

void TStornoKorrekcioForm::lbStornozottClick() {
  const int row = lbStornozott->currentRow();
  if (row < 0 || row >= int(FStornozottList.size())) return;
  ShowPreview(gbStornozott, viewStornozott, *FStornozottList[row], report::ReportPreviewWindow::Zoom);
}

void TStornoKorrekcioForm::btnAssignClick() {
  const int s = lbStorno->currentRow(), c = lbStornozott->currentRow();
  // Both lists need a selected row within their vectors; otherwise the click does nothing and
  // shows no message.
  if (s < 0 || c < 0 || s >= int(FStornoList.size()) || c >= int(FStornozottList.size())) return;
  const TInvoice& cancelled = *FStornozottList[c];
  // The cancelled invoice is handed over by issue date and serial, not by id. These are the values
  // NumberText builds its number from. After a failure both selections remain, so the user can try
  // again.
  if (!FRepairs.SetStornoDate(FStornoList[s]->FInvoiceId, cancelled.FIssueDate, cancelled.FSerial)) {
    ShowErrorMessage(QStringLiteral("Sikertelen a STORNO es STORNOZOTT szamla kapcsolatanak felepitese"));
    return;
  }
  // Refresh empties both vectors, so the reference named cancelled must not be used after this
  // call.
  Refresh();
  lbStorno->setFocus();
}

// --- Group storno ---------------------------------------------------------------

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
  // With a range of 0 to 0 Qt draws a moving busy bar. Raising the maximum to 1 turns it into an
  // empty, idle one.
  pbProgress->setRange(0, 0);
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
  // The default asks through the save dialog. Whoever replaces the function has to return a path,
  // or an empty string for cancel.
  FChooseFile = [this] {
    return ChooseSaveFileName(this, QStringLiteral("Számla lista exportálása"), QString(),
                              QStringLiteral(".CSV fájlok (*.csv)"));
  };
}

void TStornoInvsForm::btnQueryClick() {
  lbInvs->clear();
  QList<int> ids;
  QString error;
  std::vector<TStornoCandidate> found;
  // The candidates are loaded only when the typed query has succeeded, since || stops at the first
  // failure. Either failure leads to the same message.
  if (!RunTypedIdQuery(FHandler.Connection(), meSQL->toPlainText(), ids, &error) ||
      !FRepairs.LoadStornoCandidates(ids, found)) {
    // The query's own error text comes first. LoadStornoCandidates returns no text, so for its
    // failures the connection's last error is used.
    if (error.isEmpty()) error = FHandler.Connection().LastError();
    ShowErrorLines({QStringLiteral("Hiba történt a lekérdezés futtatása során!"), error});
  }
  // This part also runs after a failure, so that the count and the progress bar match the list
  // that was just cleared.
  for (const TStornoCandidate& c : found) {
    auto* item = new QListWidgetItem(c.numberText, lbInvs);
    // UserRole holds the invoice id that the storno run reads back. The next role, UserRole + 1,
    // is set there to mark a row as already cancelled.
    item->setData(Qt::UserRole, c.id);
  }
  lCount->setText(QStringLiteral("Megtalált számlák: ") + QString::number(found.size()) + QStringLiteral(" db"));
  // The maximum never drops below 1, because 0 would bring back the busy bar: 40 invoices give 40,
  // none gives 1.
  pbProgress->setMaximum(std::max<int>(1, int(found.size())));
  pbProgress->setValue(0);
}

void TStornoInvsForm::btnStornoClick() {
  if (lbInvs->count() == 0) return;
  if (!AskYesNo(QStringLiteral("Biztosan stornózni szeretné a legyűjtött számlákat?"))) return;
  // Read once before the loop, so all rows of a run are labelled alike. Here it decides only the
  // text added to a row.
  const bool toCache = FHandler.Settings().GetSetting(QStringLiteral("storno_cache")).AsBoolean();
  // One comment for all: no dialog per invoice.
  TStornoPrompt* prompt = SetStornoPrompt(nullptr);
  QStringList failures;
  for (int i = 0; i < lbInvs->count(); ++i) {
    QListWidgetItem* item = lbInvs->item(i);
    const int id = item->data(Qt::UserRole).toInt();
    // Failed rows carry no mark, so pressing the button again retries just those. Without this
    // test a second run would ask for a storno of the same invoice again.
    if (item->data(Qt::UserRole + 1).toBool()) continue;  // cancelled by an earlier run
    TInvoice invoice;
    // Starts at -1 so that a call which reports success without setting an id still counts as a
    // failure below.
    int newId = -1;
    // The loaded invoice is not used further; this only tests that it can be read. The storno
    // itself works from the id.
    if (!FHandler.IssuedInvoices().LoadInvoice(invoice, id)) {
      failures << item->text() + QStringLiteral(": nem olvasható be");
    } else if (!FHandler.Storno().StornoInvoiceOf(id, newId, false, edComment->text()) ||
               newId <= 0) {
      // The last error is read straight after the failed call, before another database call can
      // replace it. If it is empty, the failure line is just the row's text.
      const QString reason = FHandler.Connection().LastError();
      failures << item->text() + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    } else {
      // With storno_cache on, the row gets a fixed text saying it is in the preview, and no number
      // is looked up.
      const QString number = toCache ? QStringLiteral("előnézetben") : FRepairs.InvoiceNumberText(newId);
      item->setText(item->text() + QStringLiteral(" - ") + number);
      item->setData(Qt::UserRole + 1, true);
    }
    pbProgress->setValue(i + 1);
    QApplication::processEvents();
  }
  // The prompt taken out before the loop is put back here. A return added in between would leave
  // later stornos without it.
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
  // The rows are exported as displayed, so after a storno run they include the text that was
  // appended to them.
  for (int i = 0; i < lbInvs->count(); ++i) lines << SpreadsheetText(lbInvs->item(i)->text());
  // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed open
  // or write therefore leaves an existing file as it was.
  QSaveFile file(path);
  QByteArray bytes;
  for (const QString& l : lines) bytes += ToCp1250(l) + "\r\n";
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    ShowErrorMessage(QStringLiteral("Hiba történt a mentés közben."));
    return;
  }
  ShowInfoMessage(QStringLiteral("A lista exportálása sikeres!"));
}

// --- VAT change -------------------------------------------------------------------

bool ParseVatRate(const QString& text, int& rate) {
  bool ok = false;
  // Spaces around the number are accepted: " 27 " gives 27, while "27%" and "27.5" fail. The rate
  // is written even on failure, as 0 for text that is no number or as the value itself for 100, so
  // callers must check the result first.
  rate = text.trimmed().toInt(&ok, 10);
  return ok && rate >= 0 && rate <= 99;
}

TAFAValtasForm::TAFAValtasForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("AFAValtasForm"), parent), FHandler(handler), FRepairs(handler.DataContext(), handler.IssuedInvoices()) {
  setWindowTitle(QStringLiteral("ÁFA váltás"));
  auto* body = new QWidget(this);
  this->layout()->addWidget(body);
  auto* layout = new QVBoxLayout(body);
  for (const char* text :
       {"Ezzel a funkcióval a programban szereplő adott ÁFA kulcsot megváltoztathatja, így a későbbiekben a program "
        "a megváltozott ÁFA kulccsal tud számlázni.",
        "Az ÁFA kulcsok megváltoztatásához adja meg a módosítandó és az új ÁFA kulcsot az alábbi mezőkben, majd "
        "nyomja meg az ÁFA VÁLTÁS gombot.",
        "FIGYELEM! A művelet nem visszavonható! Ugyanakkor az ÁFA kulcsot bármikor megváltoztathatja a kívánt "
        "értékre, akár a korábbira is. A már legenerált/kibocsátott számlákra NEM vonatkozik a váltás!"}) {
    // The texts are narrow string literals, so their accented letters come out right only if the
    // compiler stores them as UTF-8.
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  edAFAOld = Named(new QLineEdit(this), "edAFAOld");
  edAFANew = Named(new QLineEdit(this), "edAFANew");
  for (QLineEdit* e : {edAFAOld, edAFANew}) e->setFixedWidth(50);
  auto* rates = new QHBoxLayout;
  rates->addWidget(new QLabel(QStringLiteral("Módosítandó ÁFA kulcs:"), this));
  rates->addWidget(edAFAOld);
  rates->addWidget(new QLabel(QStringLiteral("%"), this));
  rates->addWidget(new QLabel(QStringLiteral("---->"), this));
  rates->addWidget(new QLabel(QStringLiteral("Új ÁFA kulcs:"), this));
  rates->addWidget(edAFANew);
  rates->addWidget(new QLabel(QStringLiteral("%"), this));
  rates->addStretch();
  layout->addLayout(rates);
  btnAFAValtas = Named(new QPushButton(QStringLiteral("ÁFA VÁLTÁS"), this), "btnAFAValtas");
  btnCancel = Named(new QPushButton(QStringLiteral("Mégsem (bezárás)"), this), "btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnAFAValtas);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnAFAValtas, &QPushButton::clicked, this, [this] { btnAFAValtasClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
  resize(520, 260);
}

void TAFAValtasForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TAncientNormalForm::keyPressEvent(event);
}

void TAFAValtasForm::btnAFAValtasClick() {
  int newRate = 0, oldRate = 0;
  // Both rates are checked before anything is asked or changed, the new one first. Each failure
  // puts the focus on the field concerned.
  if (!ParseVatRate(edAFANew->text(), newRate)) {
    ShowErrorMessage(QStringLiteral("Helytelen értéket adott meg az új ÁFA kulcsnak!"));
    edAFANew->setFocus();
    return;
  }
  if (!ParseVatRate(edAFAOld->text(), oldRate)) {
    ShowErrorMessage(QStringLiteral("Helytelen értéket adott meg a módosítandó ÁFA kulcsnak!"));
    edAFAOld->setFocus();
    return;
  }
  // Equal rates stop here, before the question, since the change would have no effect.
  if (oldRate == newRate) {
    ShowWarningMessage(QStringLiteral("A megadott ÁFA kulcsok egyeznek, nincs mit módosítani!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy módosítani szeretné az ÁFA kulcsokat? (") +
                QString::number(oldRate) + QStringLiteral("%-ról ") + QString::number(newRate) +
                QStringLiteral("%-ra)")))
    return;
  // Keeps a second click from starting another change while this one runs. Both outcomes below
  // enable the button again.
  btnAFAValtas->setEnabled(false);
  if (FRepairs.ChangeVatRate(oldRate, newRate)) {
    ShowInfoMessage(QStringLiteral("A kulcsok átírása megtörtént!"));
    FHandler.WriteAppLog(QStringLiteral("afa kulcs valtas tortent"), QStringLiteral("operation"));
    // close() may merely hide the window, so the button is made usable again before it.
    btnAFAValtas->setEnabled(true);
    close();
    return;
  }
  ShowErrorMessage(QStringLiteral("A kulcsok átírása közben hiba lépett fel!"));
  btnAFAValtas->setEnabled(true);
}

}  // namespace ledvik
