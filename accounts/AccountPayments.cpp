/*
 * Drives the payment side of the accounts window: booking and rolling back payments on the
 * selected invoice, and paying out, spreading, cloning, editing or deleting the focused
 * overpayment. The constructor builds two context menus and two panel buttons and wires them,
 * together with the page's own buttons, to the handlers. A handler typically reads the selection
 * from the page, asks for confirmation, calls a service of the TMySQLHandler and ends in Booked,
 * which broadcasts the change and refreshes the page. Rows and invoices are borrowed from the
 * page, so values needed after a refresh have to be copied beforehand.
 */
#include "accounts/AccountPayments.h"

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>

#include "accounts/BefizTulfizbeForm.h"
#include "accounts/FolyoSzamlakForm.h"
#include "accounts/SZLABEFForm.h"
#include "accounts/TulfizEditForm.h"
#include "accounts/TulfizKifizForm.h"
#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/WaitWindows.h"
#include "core/db/RowAccess.h"
#include "data/AccountRepairs.h"
#include "data/Invoice.h"
#include "data/MySQLHandler.h"
#include "data/accounts/AccountPage.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/payments/Overpayments.h"
#include "data/payments/PaymentTransfers.h"
#include "data/payments/Payments.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/MainForm.h"
#include "ui/PrintFailures.h"
#include "ui/ReportPrinting.h"

namespace ledvik {

namespace {

namespace oc = overpayment_col;

const QString kBreak = QStringLiteral("\r\n");
const QString kDone = QStringLiteral("A művelet sikeres!");
const QString kFailed = QStringLiteral("Hiba történt a művelet közben!");
const QString kPickOverpayment = QStringLiteral("Válasszon ki egy túlfizetést!");
// Template name handed to PrintCashDocument for the voucher of a cash pay-out; a cash pay-in
// passes no name of its own.
const QString kVoucher = QStringLiteral("NYUGTA_KI");

// Zero-pads an id for the confirmation questions: Pad(123, 8) gives "00000123".
QString Pad(int value, int width) { return IntToStrPadLeft(value, width, u'0'); }

// The menu owns the action it returns. The object name lets the entry be looked up by name, so it
// has to stay the same as the member that holds it.
QAction* Entry(QMenu* menu, const char* name, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

// The object is a child of the form and dies with it. The page's lists, buttons and
// miPayInRollBack are used right here, so form.AccountPage must be built before this runs.
TAccountPayments::TAccountPayments(TFolyoSzamlakForm& form, TMySQLHandler& handler)
    : QObject(&form), FForm(form), FHandler(handler) {
  setObjectName(QStringLiteral("AccountPayments"));
  // The forms of this class run through this member, which answers true only for an accepted
  // dialog. Replacing it lets a caller answer without a user; the yes/no questions and message
  // boxes do not pass through it.
  FExecDialog = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };

  // The payments list's menu; its default entry is the roll-back.
  pmBefiz = new QMenu(form.AccountPage->vstBefizetes);
  pmBefiz->setObjectName(QStringLiteral("pmBefiz"));
  // This action belongs to the page and is only shown here as well; its handler is connected
  // further down, so triggering it from either place ends in miBefizClick.
  pmBefiz->addAction(form.AccountPage->miPayInRollBack);
  pmBefiz->setDefaultAction(form.AccountPage->miPayInRollBack);
  miTulfizbe = Entry(pmBefiz, "miTulfizbe", QStringLiteral("Túlfizetésbe..."));
  miForceRollBackPayIn =
      Entry(pmBefiz, "miForceRollBackPayIn", QStringLiteral("Erőltetett visszavonás (csak töröl)..."));
  miUjraszamitas = Entry(pmBefiz, "miUjraszamitas", QStringLiteral("Össz. befizetés újraszámítása..."));
  // Without this policy Qt does not emit customContextMenuRequested and the menu would not open.
  form.AccountPage->vstBefizetes->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the signal's point is in viewport coordinates, so it is mapped through the
  // viewport; mapping through the view itself would shift the menu by the header's height.
  connect(form.AccountPage->vstBefizetes, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmBefiz->popup(FForm.AccountPage->vstBefizetes->viewport()->mapToGlobal(at)); });

  pmTulfiz = new QMenu(form.AccountPage->vsTulfiz);
  pmTulfiz->setObjectName(QStringLiteral("pmTulfiz"));
  miTulfizKifizet = Entry(pmTulfiz, "miTulfizKifizet", QStringLiteral("Jóváírható összeg kifizetése a pénztárból..."));
  miTulfizKifizetBizonylat = Entry(pmTulfiz, "miTulfizKifizetBizonylat",
                                   QStringLiteral("Jóváírható összeg kifizetése külső bizonylattal..."));
  miTulfizKifizetAtutalas =
      Entry(pmTulfiz, "miTulfizKifizetAtutalas", QStringLiteral("Jóváírható összeg kifizetése átutalással..."));
  pmTulfiz->addSeparator();
  miTulfizClone = Entry(pmTulfiz, "miTulfizClone", QStringLiteral("Klónozás..."));
  miTulfizEdit = Entry(pmTulfiz, "miTulfizEdit", QStringLiteral("Szerkesztés..."));
  miTulfizDel = Entry(pmTulfiz, "miTulfizDel", QStringLiteral("Törlés..."));
  pmTulfiz->addSeparator();
  miSzetosztogatas =
      Entry(pmTulfiz, "miSzetosztogatas", QStringLiteral("Szétosztogatás a fennálló tartozások között..."));
  form.AccountPage->vsTulfiz->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(form.AccountPage->vsTulfiz, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmTulfiz->popup(FForm.AccountPage->vsTulfiz->viewport()->mapToGlobal(at)); });

  // Both buttons are children of pnlHack, which deletes them. They exist even when the panel has
  // no layout; then they are just not arranged by one.
  btnSaveInvExtraPayedIn = new QPushButton(QStringLiteral("Mentés"), form.AccountPage->pnlHack);
  btnSaveInvExtraPayedIn->setObjectName(QStringLiteral("btnSaveInvExtraPayedIn"));
  btnSZLABEF = new QPushButton(QStringLiteral("SZLA-BEF"), form.AccountPage->pnlHack);
  btnSZLABEF->setObjectName(QStringLiteral("btnSZLABEF"));
  if (QLayout* panel = form.AccountPage->pnlHack->layout()) {
    panel->addWidget(btnSaveInvExtraPayedIn);
    panel->addWidget(btnSZLABEF);
  }
  // Starts with the support entries hidden. It must come after both menus are filled, because it
  // dereferences their actions.
  ApplySupportUser(false);

  connect(form.AccountPage->btnPayIn, &QPushButton::clicked, this, &TAccountPayments::btnPayInClick);
  connect(form.AccountPage->btnKPPayIn, &QPushButton::clicked, this, &TAccountPayments::btnKPPayInClick);
  connect(form.AccountPage->btnKorrekcioJavitas, &QPushButton::clicked, this,
          &TAccountPayments::btnKorrekciozasJavitasClick);
  connect(form.AccountPage->miPayInRollBack, &QAction::triggered, this, &TAccountPayments::miBefizClick);
  connect(miTulfizbe, &QAction::triggered, this, &TAccountPayments::miTulfizbeClick);
  connect(miForceRollBackPayIn, &QAction::triggered, this, &TAccountPayments::miForceRollBackPayInClick);
  connect(miUjraszamitas, &QAction::triggered, this, &TAccountPayments::miUjraszamitasClick);
  connect(miTulfizKifizet, &QAction::triggered, this, &TAccountPayments::miTulfizKifizetClick);
  // The external-voucher and the bank-transfer entries share one handler; the flag picks the
  // wording and the kind that is stored.
  connect(miTulfizKifizetBizonylat, &QAction::triggered, this, [this] { miTulfizKifizetAtutalasClick(false); });
  connect(miTulfizKifizetAtutalas, &QAction::triggered, this, [this] { miTulfizKifizetAtutalasClick(true); });
  connect(miTulfizClone, &QAction::triggered, this, &TAccountPayments::miTulfizCloneClick);
  connect(miTulfizEdit, &QAction::triggered, this, &TAccountPayments::miTulfizEditClick);
  connect(miTulfizDel, &QAction::triggered, this, &TAccountPayments::miTulfizDelClick);
  connect(miSzetosztogatas, &QAction::triggered, this, &TAccountPayments::miSzetosztogatasClick);
  connect(btnSaveInvExtraPayedIn, &QPushButton::clicked, this, &TAccountPayments::btnSaveInvExtraPayedInClick);
  connect(btnSZLABEF, &QPushButton::clicked, this, &TAccountPayments::btnSZLABEFClick);
}

TAccountPayments::~TAccountPayments() = default;

// Shows or hides the support user's menu entries and can be called again whenever the user
// changes. The pay-out entries, the spreading entry, the ordinary roll-back and the two panel
// buttons are not touched here.
void TAccountPayments::ApplySupportUser(bool support) {
  // The payments menu's entries are disabled as well as hidden; the overpayment entries below are
  // only hidden.
  for (QAction* a : {miTulfizbe, miForceRollBackPayIn, miUjraszamitas}) {
    a->setVisible(support);
    a->setEnabled(support);
  }
  for (QAction* a : {miTulfizEdit, miTulfizClone, miTulfizDel}) a->setVisible(support);
}

void TAccountPayments::Broadcast() { FForm.BroadcastUpdate(0, 0); }

// Common ending of a booking that has just one yes/no outcome. The page is refreshed after a
// failure too, so that it shows what is really stored and not what the user expected.
void TAccountPayments::Done(bool ok) {
  if (ok)
    ShowInfoMessage(kDone);
  else
    ShowErrorMessage(kFailed);
  Booked();
}

// The focused overpayment, or null after a warning, so callers simply return on null. The row
// still belongs to the page's FOverpayments.
const TMySQLRow* TAccountPayments::PickedOverpayment() const {
  const TMySQLRow* o = FocusedOverpayment();
  if (!o) ShowWarningMessage(kPickOverpayment);
  return o;
}

// Like PickedOverpayment, but also requires something left to pay out. The remainder is set only
// when a row is focused, so callers start it at 0 and may rely on it only when a row comes back.
const TMySQLRow* TAccountPayments::OverpaymentToPayOut(int& remainder) const {
  const TMySQLRow* o = FocusedOverpayment();
  if (!o) {
    ShowWarningMessage(QStringLiteral("Túlfizetés pénzári kifizetéséhez előbb válasszon ki egy túlfizetést!"));
    return nullptr;
  }
  // Value less the part already used: 5000 with 1200 used leaves 3800 and the row is returned,
  // while 5000 with 5000 used leaves 0 and is refused with a warning.
  remainder = IntAt(o, oc::kValue) - IntAt(o, oc::kUsed);
  if (remainder > 0) return o;
  ShowWarningMessage(QStringLiteral("A túlfizetéshez már nem tartozik jóváírható összeg (mind jóváírásra került "
                                    "korábban)!"));
  return nullptr;
}

// Closing step of a change: the broadcast first, then this page's own refresh. Pointers taken from
// the page before this call should not be used after it.
void TAccountPayments::Booked() {
  Broadcast();
  FForm.AccountPage->tsDataShow();
}

// Finds the row by the id stored in the tree and not by its position, so the order in which the
// list is displayed does not matter. Null when nothing is focused or the id is not among the
// loaded rows.
const TMySQLRow* TAccountPayments::FocusedOverpayment() const {
  const QModelIndex node = FForm.AccountPage->vsTulfiz->currentIndex();
  if (!node.isValid()) return nullptr;
  // The id sits in column 0 under Qt::UserRole, while the current index may be in whichever column
  // was clicked.
  const int id = node.siblingAtColumn(0).data(Qt::UserRole).toInt();
  for (const auto& r : FForm.AccountPage->FOverpayments)
    if (IntAt(r.get(), oc::kId) == id) return r.get();
  return nullptr;
}

// Amount of the selected payment looked up in the page's loaded rows, cut to a whole number; 0
// when no row has the selected id. It only fills a label of the overpayment dialog.
int TAccountPayments::FocusedPaymentAmount() const {
  const int id = FForm.AccountPage->SelectedPaymentId();
  for (const auto& r : FForm.AccountPage->FPayments)
    if (IntAt(r.get(), invoice_payment_col::kId) == id) return int(MoneyAt(r.get(), invoice_payment_col::kAmount));
  return 0;
}

// --- pay-in and pay-out ---------------------------------------------------------------

void TAccountPayments::btnPayInClick() {
  // Quietly does nothing without an invoice, unlike the cash button below, which shows an error.
  // Both have to check, because PayIn dereferences the selection.
  if (!FForm.AccountPage->SelectedInvoice()) return;
  PayIn(false);
}

void TAccountPayments::btnKPPayInClick() {
  if (!FForm.AccountPage->SelectedInvoice()) {
    ShowErrorMessage(QStringLiteral("Nem választott ki számlát!"));
    return;
  }
  PayIn(true);
}

// Books a payment of the selected invoice, in cash or not, and prints the receipt of a cash
// booking. The caller guarantees that an invoice is selected.
void TAccountPayments::PayIn(bool cash) {
  const TInvoice* v = FForm.AccountPage->SelectedInvoice();
  // Copied now because the error text needs them after the booking and the broadcast, when the
  // selected invoice may no longer be the same object.
  const int serial = v->FSerial, year = v->FIssueDate.year();
  FForm.AccountPage->FCurrentInvoice = nullptr;
  // Cleared before the booking so that a receipt id left by an earlier one cannot be taken for
  // this booking's and printed again.
  FHandler.Payments().FLastCashReceiptId = 0;
  int result = 0;
  // By the invoice's id: another company's invoice may share its number.
  const bool ok = FHandler.Payments().RecordPaymentOf(v->FInvoiceId, result, 0, cash, false, QString(), QString(),
                                                      QDate(), QDate(), QString(), 0, 0, false);
  // A booking that was not kept answers false: no document of it exists.
  if (cash && ok && result == 0 && FHandler.Payments().FLastCashReceiptId > 0) {
    PrintCashDocument(FHandler.Payments().FLastCashReceiptId, QString());
  }
  // Cleared again once printed, so that no later step picks up this receipt.
  FHandler.Payments().FLastCashReceiptId = 0;
  // Sent whatever the outcome, before the error box appears.
  Broadcast();
  if (!ok || result == -1)
    ShowWaitMsgBox(QStringLiteral("HIBA: ") + kBreak + QStringLiteral("Sikertelen a számla kifizetése! (") +
                       YearSerialText(year, serial) + u')',
                   5, false, QStringLiteral("Bezár"));
  // Result -3 leaves the page as it is; the other results refresh it, including -1, which has just
  // shown the error.
  if (result != -3) FForm.AccountPage->tsDataShow();
}

bool TAccountPayments::PrintCashDocument(int documentId, const QString& templateName) {
  // The namespace is needed: unqualified, the name would find this two-argument member instead of
  // the free function, and the call would not compile.
  return ledvik::PrintCashDocument(FHandler, documentId, templateName);
}

// --- the focused payment ----------------------------------------------------------------

void TAccountPayments::miBefizClick() {
  const int id = FForm.AccountPage->SelectedPaymentId();
  if (id <= 0) {
    ShowErrorMessage(QStringLiteral("Válasszon ki egy visszavonandó befizetést!"));
    return;
  }
  // Asked before the confirmation, so a payment that cannot be rolled back is refused without
  // bothering the user with the question.
  if (!FHandler.Payments().CanRollBackPayment(id)) {
    ShowErrorMessage(QStringLiteral("Könyvelésre átadott, túlfizetésből származó vagy pénztárbizonylatos befizetés "
                                    "nem vonható vissza!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztosan visszavonja a befizetést? (") + Pad(id, 8) + u')')) return;
  if (FHandler.Payments().RollBackPayment(id)) {
    ShowInfoMessage(QStringLiteral("Sikeresen megtörtént a befizetés visszavonása!"));
    // Logged only when the roll-back succeeded; a failure shows its box and leaves no log entry
    // here.
    AddAppLog(QStringLiteral("invoice pay rolled back"), 2);
  } else {
    ShowErrorMessage(QStringLiteral("Hiba történt a befizetés visszavonása során!"));
  }
  Booked();
}

// Unlike miBefizClick this does not ask CanRollBackPayment; the confirmation is the only step
// between the click and the deletion.
void TAccountPayments::miForceRollBackPayInClick() {
  const int id = FForm.AccountPage->SelectedPaymentId();
  if (id <= 0) {
    ShowErrorMessage(QStringLiteral("Nincs kiválasztva befizetés!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztos, hogy törlöd ezt a befizetést? (") + Pad(id, 8) + u')')) return;
  Done(FHandler.Payments().ForceRollBackPayment(id));
}

// Moves part of the selected payment into credit. It needs both an invoice, for the number shown
// in the dialog, and a payment, whose id is what gets booked.
void TAccountPayments::miTulfizbeClick() {
  const TInvoice* v = FForm.AccountPage->SelectedInvoice();
  if (!v) {
    ShowErrorMessage(QStringLiteral("Nincs kiválasztva számla!"));
    return;
  }
  const int id = FForm.AccountPage->SelectedPaymentId();
  if (id <= 0) {
    ShowErrorMessage(QStringLiteral("Nincs kiválasztva befizetés!"));
    return;
  }
  TBefizTulfizbeForm dialog(&FForm);
  dialog.lSzamla->setText(v->GetNumberText());
  dialog.lBefizTeljes->setText(QString::number(FocusedPaymentAmount()));
  dialog.edTulfiz->setText(QStringLiteral("0"));
  if (!FExecDialog(dialog)) return;
  // Text that is not a whole number counts as 0, the same value the field starts with.
  const int amount = StrToIntDef(dialog.edTulfiz->text().trimmed(), 0);
  Done(FHandler.Overpayments().CreditPaymentToInvoices(id, amount));
}

void TAccountPayments::miUjraszamitasClick() {
  const TInvoice* v = FForm.AccountPage->SelectedInvoice();
  if (!v) {
    ShowWarningMessage(QStringLiteral("Válasszon ki számlát!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztosan újraszámolod?"))) return;
  // A failure ends here without a refresh; only a successful recalculation reaches Booked.
  if (!FHandler.Payments().RecalcInvoicePaidAmount(v->FInvoiceId)) {
    ShowErrorMessage(kFailed);
    return;
  }
  ShowInfoMessage(QStringLiteral("Az újraszámolás megtörtént!"));
  Booked();
}

// --- the focused overpayment --------------------------------------------------------------

void TAccountPayments::miTulfizKifizetClick() {
  int remainder = 0;
  const TMySQLRow* o = OverpaymentToPayOut(remainder);
  if (!o) return;
  // The voucher is issued for the invoice the overpayment came from, so the question names that
  // invoice by the year of its date and its serial.
  const int serial = IntAt(o, oc::kSourceNumber);
  const int year = DateAt(o, oc::kSourceDate).year();
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy a túlfizetés kapcsán ") + QString::number(remainder) +
                QStringLiteral(" Ft összeget ki szeretne fizetni a pénztárból? (pénztárbizonylattal)") + kBreak +
                QStringLiteral("A kiadási pénztárbizonylat a(z) ") + YearSerialText(year, serial) +
                QStringLiteral(" sz. számlához lesz kiállítva.")))
    return;
  // Filled in by the pay-out; it starts at 0 so that a pay-out that yields no voucher prints
  // nothing.
  int voucher = 0;
  if (!FHandler.Overpayments().PayOutOverpaymentCash(IntAt(o, oc::kId), voucher, remainder)) {
    ShowErrorMessage(QStringLiteral("Hiba lépet fel a túlfizetés kifizetésének rögzítése közben!"));
    return;
  }
  if (voucher > 0) PrintCashDocument(voucher, kVoucher);
  Booked();
}

// Records a payout made outside the cash desk: by bank transfer when the flag is set, otherwise on
// an external voucher. Nothing is printed; the voucher number, booking date and comment come from
// the dialog.
void TAccountPayments::miTulfizKifizetAtutalasClick(bool transfer) {
  int remainder = 0;
  const TMySQLRow* o = OverpaymentToPayOut(remainder);
  if (!o) return;
  const QString way = transfer ? QStringLiteral("átutalással") : QStringLiteral("külső pénztári bizonylattal");
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy a túlfizetés kapcsán ") + QString::number(remainder) +
                QStringLiteral(" Ft összeget ki szeretne fizetni ") + way + u'?'))
    return;
  // Taken before the dialog opens, so the row pointer is not needed once the user has finished
  // with it.
  const int id = IntAt(o, oc::kId);
  TTulfizKifizForm dialog(&FForm);
  if (!FExecDialog(dialog)) return;
  // This text is stored as the payout's kind, unlike the accented wording above, which is only for
  // display; changing it changes the data.
  const QString kind = transfer ? QStringLiteral("atutalas") : QStringLiteral("bizonylat");
  if (!FHandler.Overpayments().RecordOverpaymentPayout(id, remainder, kind, dialog.edBizonylatszam->text(),
                                        dialog.dtpKonyveles->date(), dialog.meComment->toPlainText())) {
    // Not in the design's steps: a payout that was not kept must not read as recorded.
    ShowErrorMessage(QStringLiteral("Hiba lépet fel a túlfizetés kifizetésének rögzítése közben!"));
    // Refreshes only this page. The broadcast is left to Booked, which runs when the payout was
    // recorded.
    FForm.AccountPage->tsDataShow();
    return;
  }
  ShowInfoMessage(QStringLiteral("Az túlfizetések visszautalási listájába feljegyzésre kerültek az adatok!"));
  Booked();
}

// Spreads what is left of the overpayment over the client's open invoices. The remainder is worked
// out after the confirmation, so an overpayment with nothing left still gets the question first
// and then the warning.
void TAccountPayments::miSzetosztogatasClick() {
  const TMySQLRow* o = PickedOverpayment();
  if (!o) return;
  if (!AskYesNo(QStringLiteral("Biztosan szétosztogatod a jóváírható részt a túlfizetésből?"))) return;
  const int remainder = IntAt(o, oc::kValue) - IntAt(o, oc::kUsed);
  if (remainder <= 0) {
    ShowWarningMessage(QStringLiteral("A túlfizetésből már nincs mit jóváírni!"));
    return;
  }
  // Filled by the distribution with the invoices that received money. An empty list on success
  // means that no open invoice was found, and gets its own message.
  QStringList lines;
  if (!FHandler.Overpayments().DistributeOverpayment(IntAt(o, oc::kId), remainder, lines, IntAt(o, oc::kPaymentPayMode),
                                      DateAt(o, oc::kRecorded)))
    ShowErrorMessage(kFailed);  // a failure is no "nothing open": nothing of it was kept
  else if (lines.isEmpty())
    ShowWarningMessage(QStringLiteral("Az ügyfélnek már nincs kiegyenlítetlen számlája!"));
  else
    ShowInfoMessage(QStringLiteral("A következő számlákra történt befizetés: ") + kBreak + lines.join(u','));
  Booked();
}

void TAccountPayments::miTulfizCloneClick() {
  const TMySQLRow* o = PickedOverpayment();
  if (!o) return;
  if (!AskYesNo(QStringLiteral("Biztosan klónozza a túlfizetést?"))) return;
  if (!FHandler.Overpayments().CloneOverpayment(IntAt(o, oc::kId))) ShowErrorMessage(kFailed);
  Booked();
}

// Lets the support user overwrite an overpayment's value, creditable part and payment id.
void TAccountPayments::miTulfizEditClick() {
  const TMySQLRow* o = PickedOverpayment();
  if (!o) return;
  const int id = IntAt(o, oc::kId);
  int value = IntAt(o, oc::kValue);
  // The dialog shows the part still creditable and not the part used: a value of 5000 with 1200
  // used appears as 3800, and UpdateOverpayment is given the creditable figure too.
  int creditable = value - IntAt(o, oc::kUsed);
  int payment = IntAt(o, oc::kPaymentId);
  TTulfizEditForm dialog(&FForm);
  dialog.edTulfizValue->setText(QString::number(value));
  dialog.edTulfizDec->setText(QString::number(creditable));
  dialog.edBefizID->setText(QString::number(payment));
  if (!FExecDialog(dialog)) return;
  // Input that is not a number falls back to the figure loaded before: with 3800 shown, typing
  // "abc" in the second field keeps 3800. The three fields are read independently of each other.
  value = StrToIntDef(dialog.edTulfizValue->text().trimmed(), value);
  creditable = StrToIntDef(dialog.edTulfizDec->text().trimmed(), creditable);
  payment = StrToIntDef(dialog.edBefizID->text().trimmed(), payment);
  if (!FHandler.Overpayments().UpdateOverpayment(id, value, creditable, payment)) ShowErrorMessage(kFailed);
  Booked();
}

void TAccountPayments::miTulfizDelClick() {
  const TMySQLRow* o = PickedOverpayment();
  if (!o) return;
  if (!AskYesNo(QStringLiteral("Biztosan törli a túlfizetést?"))) return;
  // answers true whatever happened; the page shows what is stored
  (void)FHandler.Overpayments().DeleteOverpayment(IntAt(o, oc::kId));
  Booked();
}

// --- the support user's panel ---------------------------------------------------------------

void TAccountPayments::btnSaveInvExtraPayedInClick() {
  // Pairs each edit with its own error text and, after parsing, its number. The order of the
  // entries matters, because SaveInvoiceRawFields is given the values by index.
  struct Field {
    QLineEdit* edit;
    const char* error;
    int value = 0;
  } fields[] = {{FForm.AccountPage->edInvExtraPayedIn, "Nem jó szám van megadva a PAYED_IN mezőben!"},
                {FForm.AccountPage->edPURendezendo, "Nem jó szám van megadva a PU_RENDEZENDO mezőben!"},
                {FForm.AccountPage->edPrintCount, "Nem jó szám van a PRINT_COUNT mezőben!"},
                {FForm.AccountPage->edPayMode, "Nem jó szám van a PAYMODE mezőben!"}};
  // All four texts must parse before anything is asked or written; the first bad one shows its
  // message and stops, so a half-valid form changes nothing.
  for (Field& f : fields)
    if (!TryStrToInt(f.edit->text().trimmed(), f.value)) {
      ShowErrorMessage(QString::fromUtf8(f.error));
      return;
    }
  const TInvoice* v = FForm.AccountPage->SelectedInvoice();
  if (!v) {
    ShowWarningMessage(QStringLiteral("Nem választottál ki számlát!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztos, hogy a ") + YearSerialText(v->FIssueDate.year(), v->FSerial) +
                QStringLiteral(" számú számla adatait módosítja?")))
    return;
  if (!FHandler.AccountRepairs().SaveInvoiceRawFields(v->FInvoiceId, fields[0].value, fields[1].value, fields[2].value,
                                     fields[3].value))
    ShowErrorMessage(kFailed);
  Booked();
}

// Books the payment that ties a correction invoice to the invoice it corrects. Without a selection
// it does nothing; an invoice that is not a correction is refused.
void TAccountPayments::btnKorrekciozasJavitasClick() {
  const TInvoice* v = FForm.AccountPage->SelectedInvoice();
  if (!v) return;
  if (!v->FCorrection) {
    ShowErrorMessage(QStringLiteral("Korrekciós számlát kell kijelölni!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztosan korrekciós javítást akarsz? (Virtuális befizetés felvétele + szükséges "
                               "túlfizetések felkönyvelése)")))
    return;
  const int correctionId = v->FInvoiceId;
  // The correction names the invoice it corrects; an older one only its
  // number, read in the correction's own company.
  int corrected = v->FOriginalStornoedId;
  // A stored id above 0 is used as it is and the lookup is skipped. Otherwise the lookup must both
  // succeed and deliver an id above 0; a successful search that found nothing counts as a failure
  // too.
  if (corrected <= 0 && (!FHandler.AccountRepairs().FindCorrectedInvoiceId(v->FStornoCode, v->FStornoDate.year(),
                                                                           v->FCompanyId, corrected) ||
                         corrected <= 0)) {
    ShowErrorMessage(kFailed);
    return;
  }
  if (!FHandler.PaymentTransfers().BookCorrectionPayment(corrected, correctionId)) ShowErrorMessage(kFailed);
  Booked();
}

// Shows the client's invoices beside the payments booked on them, with totals. It only reads, so
// there is no Booked at the end.
void TAccountPayments::btnSZLABEFClick() {
  std::vector<std::unique_ptr<TInvoice>> invoices;
  // Payment sum by invoice id.
  QHash<int, int> paid;
  if (!FHandler.IssuedInvoices().LoadClientInvoices(invoices, FForm.FSelectedId, 0) ||
      !FHandler.AccountRepairs().LoadCrossCheckPaymentSums(FForm.FSelectedId, paid)) {
    // A grid over a failed read would show debts that are not there.
    ShowErrorMessage(kFailed);
    return;
  }
  // Parented to the main window when there is one, otherwise to this form.
  TSZLABEFForm grid(MainForm() ? static_cast<QWidget*>(MainForm()) : &FForm);
  QTableWidget* g = grid.sgData;
  // One row for the headings, one for each loaded invoice and one for the totals: three invoices
  // give five rows, with the invoices in rows 1 to 3 and the totals in row 4.
  g->setRowCount(int(invoices.size()) + 2);
  const auto cell = [g](int row, int column, const QString& text) {
    // The table takes ownership of the item, so nothing has to be deleted here.
    g->setItem(row, column, new QTableWidgetItem(text));
  };
  cell(0, 0, QStringLiteral("Számlaszám"));
  cell(0, 1, QStringLiteral("Követelés"));
  cell(0, 2, QStringLiteral("Befizetés"));
  // 64-bit, because a sum over many invoices can exceed the int range even when each amount fits.
  qint64 totals = 0, payments = 0;
  for (int i = 0; i < int(invoices.size()); ++i) {
    const TInvoice& x = *invoices[size_t(i)];
    // Only normal invoices with none of the three flags set are listed and summed. The row number
    // follows the loop index, so a skipped invoice leaves its row empty.
    if (x.FKind != kInvoiceNormal || x.FStorno != 0 || x.FOmit != 0 || x.FStornoed != 0) continue;
    // An invoice without an entry has no payments and counts as 0.
    const int sum = paid.value(x.FInvoiceId, 0);
    cell(i + 1, 0, x.GetNumberText());
    cell(i + 1, 1, FormatThousands(x.FTotal));
    cell(i + 1, 2, FormatThousands(sum));
    totals += x.FTotal;
    payments += sum;
  }
  const int last = int(invoices.size()) + 1;
  cell(last, 0, QStringLiteral("Összesen"));
  cell(last, 1, FormatThousands(totals));
  cell(last, 2, FormatThousands(payments));
  (void)FExecDialog(grid);
}

}  // namespace ledvik
