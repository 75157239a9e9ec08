/*
 * Connects the account page's menu entries and the invoice tree's drops to the data handler's
 * bookings. Each action takes the selected payment or invoice, checks and asks, lets the handler
 * book, then has the page reload. Storno and credit note share Cancel, which issues through
 * IssueStorno and, unless the document went to the preview list, prints it through PrintIssued.
 * Cancel and PrintIssued pass the invoice in hand through the page's FCurrentInvoice, which has to
 * be null again once the action is over.
 */
#include "accounts/AccountInvoiceActions.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include "accounts/AccountPayments.h"
#include "accounts/AtvezetesFelvetelForm.h"
#include "accounts/AtvezetesekForm.h"
#include "accounts/FolyoSzamlakForm.h"
#include "core/Basics.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/Invoice.h"
#include "data/MySQLHandler.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/InvoiceCache.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/invoices/Storno.h"
#include "data/payments/PaymentTransfers.h"
#include "data/payments/Payments.h"
#include "invoicing/StornoDialogs.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/MainForm.h"
#include "ui/PrintFailures.h"
#include "ui/ReportPrinting.h"

namespace ledvik {

namespace {

const QString kFailed = QStringLiteral("Hiba történt a művelet során!");
const QString kMovedInFull = QStringLiteral("A befizetés már teljes összegében át lett vezetve!");
// client_logs: an invoice printed.
enum : int { kLogInvoice = 0, kLogPrinted = 2 };

// Accepts the transfer drags over the invoice tree and hands their drops on.
class TTransferDropFilter : public QObject {
 public:
  // The filter is a child of the actions object and lives as long as it does. The viewport pointer
  // is taken once, here, and later used just for comparing.
  TTransferDropFilter(TAccountInvoiceActions& actions, QTreeView& tree)
      : QObject(&actions), FActions(actions), FTree(tree), FViewport(tree.viewport()) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The viewport as installed: the tree may be half destroyed when its
    // viewport's last events come.
    if (watched != FViewport) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // Qt derives the enter and move events from QDropEvent, so one cast serves both.
        auto* e = static_cast<QDropEvent*>(event);
        const auto payload = TAtvezetesDragObject::FromMimeData(e->mimeData());
        const QModelIndex node = FTree.indexAt(e->position().toPoint());
        // Entering needs no more than a readable payload, since Qt sends no moves to a widget that
        // refused the enter. The row is judged on each move: a drag that enters over blank space
        // is accepted, refused while it moves there, and accepted again over an invoice.
        if (payload && (event->type() == QEvent::DragEnter || TAccountInvoiceActions::AcceptsDrop(&*payload, node)))
          e->acceptProposedAction();
        else
          e->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const auto payload = TAtvezetesDragObject::FromMimeData(e->mimeData());
        const QModelIndex node = FTree.indexAt(e->position().toPoint());
        // Accepted before the booking, which opens message boxes; the drag source therefore does
        // not learn whether the payment was booked. An unreadable payload is passed on as null and
        // reported there.
        e->acceptProposedAction();
        FActions.tvInvoicesDragDrop(payload ? &*payload : nullptr, node);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  TAccountInvoiceActions& FActions;
  QTreeView& FTree;
  const QObject* FViewport;
};

// The running flag of the storno and credit actions and the disabled tree,
// undone whatever happens.
class TRunningAction {
 public:
  explicit TRunningAction(TFolyoSzamlakForm& form) : FForm(form) {
    FForm.AccountPage->miStorno->setData(1);
    FForm.AccountPage->tvInvoices->setEnabled(false);
  }
  // Runs on each way out of Cancel, early returns included. It also clears FCurrentInvoice, which
  // Cancel sets and does not reset itself.
  ~TRunningAction() {
    FForm.AccountPage->FCurrentInvoice = nullptr;
    FForm.AccountPage->tvInvoices->setEnabled(true);
    FForm.AccountPage->miStorno->setData(0);
  }
  // A copy would undo the state a second time, possibly while the action is still running.
  TRunningAction(const TRunningAction&) = delete;
  TRunningAction& operator=(const TRunningAction&) = delete;

 private:
  TFolyoSzamlakForm& FForm;
};

}  // namespace

// Reads form.FPaymentActions and form.AccountPage at once, so the form must have created both
// before it creates this object.
TAccountInvoiceActions::TAccountInvoiceActions(TFolyoSzamlakForm& form, TMySQLHandler& handler)
    : QObject(&form), FForm(form), FHandler(handler) {
  setObjectName(QStringLiteral("AccountInvoiceActions"));
  // The default runs the real dialog and counts Accepted as OK. FStornoDialogRunner gets no
  // default here and is handed to TStornoDialogs as it stands.
  FExecDialog = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  // Looked up on each call, so a later change of the main window's flag counts; without a main
  // window the rules apply.
  FNoRules = [] { return MainForm() && MainForm()->FNoRules; };

  TAccountPayments& payments = *form.FPaymentActions;
  QAction* miAtvezetes = payments.pmBefiz->addAction(QStringLiteral("LedVIK átvezetés..."));
  miAtvezetes->setObjectName(QStringLiteral("miAtvezetes"));
  connect(miAtvezetes, &QAction::triggered, this, &TAccountInvoiceActions::miAtvezetesClick);

  form.AccountPage->miKlonozas->setText(QStringLiteral("Klónozás (előnézeti listába)..."));
  form.AccountPage->miKlonozas->setEnabled(true);
  connect(form.AccountPage->miStorno, &QAction::triggered, this, &TAccountInvoiceActions::miStornoClick);
  connect(form.AccountPage->miJovairo, &QAction::triggered, this, &TAccountInvoiceActions::miJovairoClick);
  connect(form.AccountPage->miKlonozas, &QAction::triggered, this, &TAccountInvoiceActions::miCloneClick);

  // In a Qt scroll area the viewport receives the drag events, so both the drop flag and the
  // filter go there and not on the tree itself.
  form.AccountPage->tvInvoices->viewport()->setAcceptDrops(true);
  form.AccountPage->tvInvoices->viewport()->installEventFilter(
      new TTransferDropFilter(*this, *form.AccountPage->tvInvoices));
}

TAccountInvoiceActions::~TAccountInvoiceActions() = default;

// Called after refused and failed bookings too, so that the screens show what the database holds
// now. The page is refilled here, so do not use an invoice pointer taken before this call after
// it.
void TAccountInvoiceActions::Booked() {
  FForm.BroadcastUpdate(0, 0);
  FForm.AccountPage->tsDataShow();
  if (TAtvezetesekForm* transfers = AtvezetesekForm()) transfers->LoadList();
}

// --- a payment into the transfers list ----------------------------------------------------

void TAccountInvoiceActions::miAtvezetesClick() {
  const int paymentId = FForm.AccountPage->SelectedPaymentId();
  if (paymentId <= 0) {
    ShowErrorMessage(QStringLiteral("Válasszon ki egy befizetést, amit át szeretne vezetni!"));
    return;
  }
  // The amount serves as a first check; the limit for the transfer is the rest read below.
  const int amount = FForm.FPaymentActions->FocusedPaymentAmount();
  if (amount <= 0 || !FHandler.PaymentTransfers().IsPaymentTransferable(paymentId)) {
    ShowErrorMessage(QStringLiteral("A befizetést nem lehet átvezetni!"));
    return;
  }
  // What earlier transfers left of it, not its amount, is what may move.
  int rest = 0;
  if (!FHandler.PaymentTransfers().TransferableRest(paymentId, rest)) {
    ShowErrorLines({kFailed, FHandler.LastError()});
    return;
  }
  if (rest <= 0) {
    ShowErrorMessage(kMovedInFull);
    return;
  }
  const TInvoice* v = FForm.AccountPage->SelectedInvoice();
  // Kept as a number, so that the recalculation after the dialog does not depend on the pointer or
  // on the selection. It is 0 when no invoice is selected, and the recalculation is then skipped.
  const int invoiceId = v ? v->FInvoiceId : 0;
  TAtvezetesFelvetelForm dialog(&FForm);
  // The dialog gets the remaining sum, not the payment's amount: of a payment of 10000 with 4000
  // already moved, 6000 is the maximum.
  dialog.FMaximum = rest;
  dialog.Prepare();
  if (!FExecDialog(dialog)) return;
  // Text that is not a whole number becomes 0. What is then shown depends on the result code of
  // TransferPayment, which has the last word on the amount.
  const int transferred = StrToIntDef(dialog.edSum->text().trimmed(), 0);
  // No branch returns, so Booked() below runs for refusals and errors as well.
  switch (FHandler.PaymentTransfers().TransferPayment(paymentId, transferred, dialog.meComment->toPlainText())) {
    case kTransferDone:
      // The payment has become smaller, so the invoice's stored paid amount must be worked out
      // again. The result is dropped: the transfer itself is already booked.
      if (invoiceId > 0) (void)FHandler.Payments().RecalcInvoicePaidAmount(invoiceId);
      ShowInfoMessage(QStringLiteral("A befizetés erről a számláról le lett vonva, és a LedVIK átvezetések listába "
                                     "bekerült!"));
      AddAppLog(QStringLiteral("invoice payin atvezetes (") + QString::number(paymentId) + QStringLiteral(", ") +
                    QString::number(transferred) + u')',
                2);
      break;
    // The rest is read again for the message. Had it been 5000 when the dialog opened and 3000
    // been moved elsewhere meanwhile, a request for 4000 ends here and the box names 2000 as the
    // limit.
    case kTransferBeyondRest:
      // Another copy may have moved some of it since the dialog opened.
      if (FHandler.PaymentTransfers().TransferableRest(paymentId, rest) && rest <= 0)
        ShowErrorMessage(kMovedInFull);
      else
        ShowErrorMessage(QStringLiteral("A befizetésből legfeljebb ") + FormatThousands(rest) +
                         QStringLiteral(" Ft vezethető át, a megadott összeg ennél több!"));
      break;
    case kTransferRefused:
      ShowErrorMessage(QStringLiteral("A befizetés túlfizetése tovább lett görgetve más számlára, ezért ez a befizetés "
                                      "már nem vezethető át a LedVIK-vel! Kérem, keresse fel a gyártói "
                                      "ügyfélszolgálatot!"));
      break;
    default:
      ShowErrorMessage(kFailed);
      break;
  }
  Booked();
}

// --- a transfer dropped onto an invoice ------------------------------------------------------

bool TAccountInvoiceActions::AcceptsDrop(const TAtvezetesDragObject* payload, const QModelIndex& node) {
  return payload && node.isValid();
}

bool TAccountInvoiceActions::tvInvoicesDragDrop(const TAtvezetesDragObject* payload, const QModelIndex& node) {
  // The row under the drop becomes the selection first, because SelectedInvoice() is what gives
  // the invoice.
  if (node.isValid()) {
    FForm.AccountPage->tvInvoices->setCurrentIndex(node);
    FForm.AccountPage->RefreshInvoiceDetails();
  }
  // A drop beside the rows gives null here, so it is not booked on the invoice that happened to be
  // selected before.
  const TInvoice* v = node.isValid() ? FForm.AccountPage->SelectedInvoice() : nullptr;
  // Takes ordinary invoices alone: corrections, documents with a storno mark and other kinds such
  // as cash receipts are refused before anything is read or asked.
  if (!v || !payload || v->FCorrection || v->FStorno != 0 || v->FKind != kInvoiceNormal) {
    ShowErrorMessage(QStringLiteral("Nem adott meg számlát, vagy a megadott számlára nem lehet elkönyvelni a "
                                    "befizetést!"));
    return false;
  }
  // The source payment must be there: its facts go onto the new payment.
  if (!FHandler.PaymentTransfers().PaymentExists(payload->FPaymentId)) {
    ShowErrorMessage(QStringLiteral("Adatbázis hiba (1)!"));
    return false;
  }
  if (!AskYesNo(QStringLiteral("Biztosan ide szeretné befizetni a(z) ") + FormatThousands(payload->FAmount) +
                QStringLiteral(" Ft összeget a ") + v->GetNumberText() + QStringLiteral(" számú számlára átvezetésként?")))
    return false;
  int paymentId = 0;
  const bool booked = FHandler.PaymentTransfers().BookWaitingTransfer(payload->FTransferId, v->FInvoiceId, paymentId);
  if (!booked) {
    // Nothing of it was kept; say whether someone else was first.
    int usedBy = 0;
    // Both parts are needed: when the query itself fails, nothing is known about another user and
    // the general error is shown.
    const bool used = FHandler.PaymentTransfers().TransferUsedBy(payload->FTransferId, usedBy) && usedBy != 0;
    if (used)
      ShowErrorMessage(QStringLiteral("Ezt az átvezetést időközben már felhasználták, a befizetés nem lett "
                                      "rögzítve!"));
    else
      ShowErrorMessage(kFailed);
  } else {
    AddAppLog(QStringLiteral("invoice payin from atvezetes (") + QString::number(payload->FTransferId) +
                  QStringLiteral(", ") + QString::number(paymentId) + u')',
              2);
  }
  // Reached for both outcomes, so a transfer used by somebody else meanwhile is also reloaded. A
  // refusal or a "no" above returns earlier and reloads nothing.
  Booked();
  return booked;
}

// --- storno, credit note and copy -------------------------------------------------------------

void TAccountInvoiceActions::miStornoClick() { Cancel(false); }

void TAccountInvoiceActions::miJovairoClick() { Cancel(true); }

void TAccountInvoiceActions::Cancel(bool credit) {
  // Declared before the first return, so that each path re-enables the tree. While it is disabled,
  // the selection cannot be changed in it by mouse or keyboard during the dialogs that follow.
  TRunningAction running(FForm);
  TInvoice* v = FForm.AccountPage->SelectedInvoice();
  FForm.AccountPage->FCurrentInvoice = v;
  // With this setting on, the new document goes to the preview list instead of being issued, so it
  // is neither printed nor subject to the issue right.
  const bool cache = FHandler.Settings().GetSetting(QStringLiteral("storno_cache")).AsBoolean();
  // The right for a credit note is checked here, the one for a storno inside IssueStorno, after
  // its other checks.
  if (credit && !cache && IssueRightLevel() != 2) {
    ShowWarningMessage(QStringLiteral("Önnek nincs jogosultsága számla jóváíró készítéséhez!"));
    return;
  }
  const int newId = v ? IssueStorno(*v, credit) : 0;
  // IssueStorno has already told the operator about a refusal or an error, so nothing is shown
  // here.
  if (newId <= 0) return;
  if (cache) {
    ShowInfoMessage(credit ? QStringLiteral("A jóváíró számla bekerült az Előnézeti listába!")
                           : QStringLiteral("A stornó számla bekerült az Előnézeti listába!"));
    FForm.AccountPage->tsDataShow();
    return;
  }
  // Other windows are told before the print, because the document exists whether or not printing
  // succeeds. The page is refilled last, after PrintIssued has given up its own invoice.
  FForm.BroadcastUpdate(0, 0);
  PrintIssued(newId);
  FForm.AccountPage->tsDataShow();
}

int TAccountInvoiceActions::IssueStorno(const TInvoice& v, bool credit) {
  // Copied before the storno is issued; the log lines afterwards use these values.
  const int serial = v.FSerial, year = v.FIssueDate.year(), payer = v.FPayerId;
  TSystemSettings& settings = FHandler.Settings();
  const bool cache = settings.GetSetting(QStringLiteral("storno_cache")).AsBoolean();
  // A credit note needs a "yes" and the partner's tax number. A storno goes through more checks
  // and asks last, so the operator is not asked about something that would be refused anyway.
  if (credit) {
    if (!AskYesNo(QStringLiteral("Biztos benne, hogy jóváíró számlát szeretne a kiválasztott számla alapján "
                                 "kiállítani? (") +
                  YearSerialText(year, serial) + u')'))
      return 0;
    if (!FHandler.Finalisation().CheckTaxNumber(payer)) {
      ShowWarningMessage(QStringLiteral("A jóváíró számla véglegesítéséhez ki kell tölteni a partner adószámát!"));
      return 0;
    }
  } else {
    // By the invoice's id: its serial and year may also be another company's.
    const std::optional<int> daysRead = FHandler.IssuedInvoices().GetDaysSinceServiceDate(v.FInvoiceId);
    // An empty result means the age could not be read. It stops the storno, as the limit could not
    // be applied.
    if (!daysRead) {
      ShowErrorMessage(kFailed);
      return 0;
    }
    const int days = *daysRead;
    const int limit = settings.GetSetting(QStringLiteral("storno_days")).AsInteger();
    const QString limitText = QString::number(limit);
    if (!FHandler.Storno().CanStorno(v.FInvoiceId)) {
      ShowWarningMessage(QStringLiteral("Stornó számla, pénztárbizonylat, vagy könyvelésbe már átadott számla nem "
                                        "stornózható!"));
      return 0;
    }
    if (!FHandler.Finalisation().CheckTaxNumber(payer)) {
      ShowWarningMessage(QStringLiteral("A stornó számla véglegesítéséhez ki kell tölteni a partner adószámát!"));
      return 0;
    }
    // With a limit of 30, an invoice 30 days old passes and one of 31 days is refused. In no-rules
    // mode the older one goes on, and the question below names the exceeded limit.
    if (limit < days && !FNoRules()) {
      ShowWarningMessage(QStringLiteral("A számla már ") + limitText +
                         QStringLiteral(" napnál régebbi teljesítésű, így nem stornózható!"));
      return 0;
    }
    if (!cache && IssueRightLevel() != 2) {
      ShowWarningMessage(QStringLiteral("Önnek nincs jogosultsága számla stornózáshoz!"));
      return 0;
    }
    const bool yes = limit < days ? AskYesNoLines({QStringLiteral("A számla régebbi ") + limitText +
                                                   QStringLiteral(" napnál. Biztosan stornózni szeretné?")})
                                  : AskYesNo(QStringLiteral("Biztos, hogy stornózni kívánja ezt a számlát?"));
    if (!yes) return 0;
  }
  // The comment and a credit's dates are asked for on the way.
  TStornoDialogs dialogs(&FForm, FStornoDialogRunner);
  // Counts as issued only when the call succeeds and this is positive. After a failure it may hold
  // kStornoRefused, in which case LastError() is the text meant for the operator.
  int newId = 0;
  if (!FHandler.Storno().StornoInvoiceOf(v.FInvoiceId, newId, credit, QString()) || newId <= 0) {
    Log(QStringLiteral("The storno of ") + YearSerialText(year, serial) +
        QStringLiteral(" was not issued: ") + FHandler.LastError());
    // A refusal names its reason (a storno, credit or pending one there already).
    if (newId == kStornoRefused)
      ShowErrorMessage(FHandler.LastError());
    else
      ShowErrorMessage(credit ? QStringLiteral("A jóváíró számla nem készült el!")
                              : QStringLiteral("A stornó számla nem készült el!"));
    return 0;
  }
  // For document 812 made from serial 15 of 2024 this logs "invoice storno (2024/15, 812)".
  AddAppLog((credit ? QStringLiteral("invoice credit (") : QStringLiteral("invoice storno (")) +
                QString::number(year) + u'/' + QString::number(serial) + QStringLiteral(", ") +
                QString::number(newId) + u')',
            2);
  return newId;
}

// Works on its own freshly loaded invoice, since the page still holds the one that was cancelled.
// Nothing in here undoes the new document: a failed load or print ends with a message at most.
void TAccountInvoiceActions::PrintIssued(int invoiceId) {
  FIssued = std::make_unique<TInvoice>();
  if (!FHandler.IssuedInvoices().LoadInvoice(*FIssued, invoiceId) ||
      !FHandler.IssuedInvoices().LoadInvoiceItems(*FIssued)) {
    FIssued.reset();
    ShowPrintFailure(print::status::Error, QStringLiteral("the new invoice cannot be loaded: ") +
                                               QString::number(invoiceId));
    return;
  }
  FForm.AccountPage->FCurrentInvoice = FIssued.get();
  int profile = -1;
  bool shifts = false;
  auto report = IssuedDocumentReport(*FIssued, QStringLiteral("NORMALSZAMLA"), FHandler, {profile, shifts});
  // Evaluated from left to right: the print dialog opens just when the report was prepared and has
  // at least one page. If any part is false, nothing is printed, counted or logged.
  if (report && LoadAndPrepareReport(*report) && report->prepared().pageCount() >= 1 && ExecutePrintDialog()) {
    const int printer = FHandler.Settings().GetSetting(QStringLiteral("SzolgNormal")).AsInteger();
    const int code = PrintReportWithRetry(*report, printer, false, QString());
    if (IsPrintError(code)) {
      AddAppLog(QStringLiteral("invoice print error (") + QString::number(code) + u')', 2);
      ShowErrorMessage(QStringLiteral("A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra "
                                      "a nyomtatást!"));
    } else {
      // Count and client log follow a print that reported no error. The paper is out by then, so a
      // count that cannot be stored is logged and not shown.
      if (!FHandler.IssuedInvoices().IncrementInvoicePrintCount(*FIssued))
        Log(QStringLiteral("The print count of ") + FIssued->GetNumberText() + QStringLiteral(" was not stored: ") +
            FHandler.LastError());
      (void)FHandler.AddClientLog(FIssued->FPayerId, FIssued->FLocationId, FIssued->FSerial, kLogInvoice,
                                  kLogPrinted, DateToDayNumber(FIssued->FIssueDate));
    }
  }
  // The report was built on *FIssued, so it goes first, then the page's pointer, and the invoice
  // itself last.
  report.reset();
  FForm.AccountPage->FCurrentInvoice = nullptr;
  FIssued.reset();
}

void TAccountInvoiceActions::miCloneClick() {
  const TInvoice* v = FForm.AccountPage->SelectedInvoice();
  if (!v) return;
  if (!AskYesNoLines({QStringLiteral("Biztos benne, hogy a kiválasztott számla alapján egy másikat szeretne "
                                     "kiállítani?"),
                      QString(), QStringLiteral("A számla az előnézeti listába kerül be, ott szerkesztheti.")}))
    return;
  // Starts at 0, so a call that reports success without giving an id still ends in the error
  // message.
  int cacheId = 0;
  if (FHandler.InvoiceCache().CopyInvoiceToCache(v->FInvoiceId, cacheId) && cacheId > 0)
    ShowInfoMessage(QStringLiteral("A számla bekerült az előnézeti listába!"));
  else
    ShowErrorMessage(kFailed);
}

}  // namespace ledvik
