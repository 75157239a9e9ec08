/*
 * Books money received or paid out onto invoices, spreads what is too much over the payer's other
 * open invoices, and undoes it again. A payment finds its invoice by number or by row id, passes
 * through a dialog model, and is then written by BookPayment inside one TPaymentUnit, so payment
 * row, paid amount, overpayment, receipt and late fee are kept together or not at all. An excess
 * goes through AddOverpayment and UseOverpayment, which book each credit with RecordPaymentOn
 * again, so the booking is recursive. The fresh invoice and the known payers are held in memory in
 * place of reading their rows and must follow every change of a paid amount. Notices wait until
 * the outermost unit has committed, while RollBackOne walks the same chain the other way, credits
 * first.
 */
#include "data/payments/Payments.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Files.h"
#include "core/InterestFormula.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/WaitWindows.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/BillingSource.h"
#include "data/ErrorReport.h"
#include "data/Folyoszamla.h"
#include "data/Invoice.h"
#include "data/MoneyRules.h"
#include "data/admin/MailQueue.h"
#include "data/clients/RestrictionData.h"
#include "data/payments/CashReceipts.h"

namespace ledvik {

namespace {

const QString kFromOverpayment = QString::fromUtf8(kOverpaymentDeduction.text);
const QString kNotKept = QStringLiteral("A befizetés nem került rögzítésre, semmi nem változott!");

// The order of these columns is shared with PayInNames and with the row FreshInvoicePayIn builds,
// so a new column has to go to the same place in all three. The LEFT JOIN keeps an invoice without
// an extra row in the answer, with 0 as its paid amount.
TSql InvoicePayInSelect() {
  return TSql(
      "SELECT IFNULL(x.payed_in, 0), h.sum, h.befiz_azon, h.client_name, h.client_addr1, h.client_addr2, "
      "h.inv_nr, YEAR(h.keltdatum), h.korrekcios, h.inv_id, h.location_id, h.szamlaszam "
      "FROM inv_main_header h LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id ");
}

// 1 January of the invoice's year: how a payment row names its invoice's year.
QDate YearStart(int year) { return QDate(year, 1, 1); }

// A date counts as not given both when Qt calls it invalid and when it is DateZero, the value
// stored for an empty date.
bool IsDateSet(const QDate& date) { return date.isValid() && date > DateZero(); }

// Writes DateZero for a date that is not given, so that an invalid QDate never reaches the
// statement.
TSqlValue DateOrZero(const QDate& date) { return SqlDate(IsDateSet(date) ? date : DateZero()); }

// The comment an automatic payment gets when its caller gave none.
QString AutomaticComment(int payMode) {
  switch (payMode) {
    case 0: return QStringLiteral("Csoportos számlakiegyenlítés (átutalás)");
    case 1: return QStringLiteral("Csoportos számlakiegyenlítés (OC31)");
    case 3: return QStringLiteral("Csoportos beszedés");
    default: return QString();
  }
}

QString Number(int value) { return QString::number(value); }

// The names of InvoicePayInSelect's columns, for a row made without reading it.
const QStringList& PayInNames() {
  static const QStringList names = {QStringLiteral("PAYED_IN"),  QStringLiteral("SUM"),
                                    QStringLiteral("BEFIZ_AZON"), QStringLiteral("CLIENT_NAME"),
                                    QStringLiteral("CLIENT_ADDR1"), QStringLiteral("CLIENT_ADDR2"),
                                    QStringLiteral("INV_NR"),     QStringLiteral("YEAR"),
                                    QStringLiteral("KORREKCIOS"), QStringLiteral("INV_ID"),
                                    QStringLiteral("LOCATION_ID"), QStringLiteral("SZAMLASZAM")};
  return names;
}

}  // namespace

// Two rows are enough for LoadInvoicePayIn to tell a unique number from one that several invoices
// share, so the limit must not be lowered to 1.
TSql InvoicePayInSQL(int serial, int year) {
  return InvoicePayInSelect() + Sql("WHERE %1 ORDER BY h.inv_id LIMIT 2", {InvoiceOfNumber("h", serial, year)});
}

// Finds normal invoices only: the id of a row of another inv_type gives no row, which callers
// treat as no such invoice.
TSql InvoicePayInSQL(int invoiceId) {
  return InvoicePayInSelect() + Sql("WHERE h.inv_type = 0 AND h.inv_id = %1", {invoiceId});
}

// Fills the model for automatic payments too, since RecordPaymentOn takes amount, date and comment
// back out of it whether or not a dialog is shown.
void PreparePaymentDialog(const TInvoicePayIn& invoice, TPaymentDialogModel& dialog, const TPaymentCall& call,
                          bool pbtulfiz, const QDate& today) {
  const int total = invoice.InvoiceTotal();
  const int paid = invoice.PaidIn();
  if (call.cash) {
    dialog.SetTitle(QStringLiteral("Péztárbizonylatos be-/kifizetés"), kBlackColour, kPayOutColour);
  } else {
    dialog.SetTitle(QStringLiteral("Be-/kifizetés"), kBlackColour, kWindowFaceColour);
    dialog.ShowPayMode(true);
  }
  dialog.FOkCaption = QStringLiteral("Be-/kifizetés!");
  // Money in is positive and money out negative. A credit of -5000 with -2000 paid allows 2000 in,
  // which takes the pay-out back, and -3000 out, which finishes it. An invoice of 10000 with 4000
  // paid allows -4000 out, and for cash without the pbtulfiz setting at most 6000 in, so that no
  // overpayment arises.
  if (total < 0) {
    dialog.SetMaxPayIn(-paid);
    dialog.SetMaxPayOut(total - paid);
  } else {
    dialog.SetMaxPayIn(call.cash && !pbtulfiz ? total - paid : kNoPayInLimit);
    dialog.SetMaxPayOut(-paid);
  }
  dialog.FSumText = FormatMoney(total) + QStringLiteral(" Ft");
  dialog.FPaidText = FormatMoney(paid) + QStringLiteral(" Ft");
  if (call.automatic) {
    dialog.FAmountText = Number(call.amount);
    dialog.FDate = IsDateSet(call.paymentDate) ? call.paymentDate : today;
  } else {
    // Offers what settles the invoice: 10000 with 4000 paid gives 6000, and a credit of -5000 with
    // -2000 paid gives -3000, which is a pay-out.
    dialog.FAmountText = Number(total - paid);
    dialog.FDate = today;
  }
  // Reads the amount back from the text, so it has to stay behind the lines that set FAmountText.
  dialog.FDefaultAmount = dialog.Amount();
  dialog.FOpenDebt = total - paid;
  dialog.FLockDate = call.cash;
  dialog.FClientName = invoice.ClientName();
  dialog.FClientAddr1 = invoice.ClientAddress1();
  dialog.FClientAddr2 = invoice.ClientAddress2();
  dialog.FInvoiceNumberText = invoice.InvoiceNumberText();
  if (!call.comment.isEmpty())
    dialog.FComment = call.comment;
  else
    dialog.FComment = call.automatic ? AutomaticComment(call.payMode) : QString();
  // Replaces even a comment the caller gave, so it must stay after the choice above.
  if (invoice.IsCorrection() && total < 0) dialog.FComment = QStringLiteral("kifizetés");
  dialog.FKeepComment = invoice.IsCorrection();
}

// The sign of the amount is told in words and not in figures: -500 becomes "500 Ft kifizetést" and
// 500 becomes "500 Ft befizetést". The client's and the company's names are encoded because the
// text is put into HTML.
QString PaymentNoticeBody(const QString& skeleton, const QString& clientName, const QString& numberText,
                          const QDate& date, int amount, int remainingDebt, int overpayment, int balance,
                          const QString& companyName) {
  const QString amountText = Number(std::abs(amount)) + QStringLiteral(" Ft") +
                             (amount < 0 ? QStringLiteral(" kifizetést") : QStringLiteral(" befizetést"));
  return FillSkeleton(skeleton, {EncodeHtmlEntities(clientName), numberText, DateToDisplay(date), amountText,
                                 Number(remainingDebt), Number(overpayment), Number(balance),
                                 EncodeHtmlEntities(companyName)});
}

// ------------------------------------------------------------- the unit

TPayments::TPaymentUnit::TPaymentUnit(TPayments& payments)
    : FPayments(payments), FOutermost(payments.Connection().TransactionDepth() == 0),
      FTransaction(payments.Connection()) {
  // Only the outermost unit defers. A nested one adds its notices to the same waiting list, so the
  // notices of credits booked inside a payment also depend on the outer commit and are never sent
  // for work that is rolled back with it.
  if (FOutermost && FTransaction.Ok()) {
    FDeferring = true;
    ++FPayments.FNoticeDeferral;
  }
}

// Commit clears FDeferring, so this acts only on an outermost unit that is left without a commit,
// for instance by an early return.
TPayments::TPaymentUnit::~TPaymentUnit() {
  // Not committed: the notices of a payment that is not kept are dropped.
  if (FDeferring) {
    EndDeferral();
    FPayments.FWaitingNotices.clear();
  }
}

// Clearing the flag together with the counter makes a unit lower the counter once only, be it in
// Commit or in the destructor.
void TPayments::TPaymentUnit::EndDeferral() {
  FDeferring = false;
  --FPayments.FNoticeDeferral;
}

// The deferral ends before the notices are queued, otherwise Notify would still be holding them
// back for others. The list is moved out whatever the commit's result, so notices of a failed unit
// cannot slip into the next one. A nested unit returns early and leaves the list to the outermost.
bool TPayments::TPaymentUnit::Commit() {
  const bool kept = FTransaction.Commit();
  if (!FDeferring) return kept;
  EndDeferral();
  std::vector<TNotice> notices = std::exchange(FPayments.FWaitingNotices, {});
  if (kept) FPayments.QueuePaymentNotices(notices);
  return kept;
}

// Returns false in every case, so a method can note the reason and fail in one return statement.
bool TPayments::Refuse(const QString& reason) {
  Connection().NoteError(QStringLiteral("ERROR: ") + reason);
  Log(reason);
  return false;
}

// For callers that need only the two amounts. The total comes from the locked row and replaces
// whatever the caller had read before. The lock lasts as long as the transaction, so a unit has to
// be open already.
bool TPayments::LockPaidAmount(int invoiceId, int& paid, int& total) {
  int stornoed = 0;
  TLateFeeFacts facts;
  if (!LockInvoiceForPayment(invoiceId, paid, stornoed, facts)) return false;
  total = facts.total;
  return true;
}

bool TPayments::WriteExtraRow(TMySQLConnection& connection, int invoiceId, const TFreshExtra& extra, int paid) {
  return connection.ExecuteLater(Sql("INSERT INTO inv_main_extra (inv_main_id, print_count, print_max, "
                                     "print_copy_count, payed_in, user_id) VALUES (%1, %2, %3, 0, %4, %5)",
                                     {invoiceId, extra.printCount, extra.printMax, paid, extra.userId}));
}

// Writes the held extra row once, with the paid amount the payments have reached by now. While the
// row is held, BookPayment changes only FFresh.paid and leaves out its UPDATE, so without this
// call those payments would not show on the invoice. It answers true when there is nothing to
// write, and on failure the row stays held.
bool TPayments::WriteFreshExtra() {
  if (FFresh.invoiceId <= 0 || !FFreshExtraHeld) return true;
  if (!WriteExtraRow(Connection(), FFresh.invoiceId, FFreshExtra, FFresh.paid)) return false;
  FFreshExtraHeld = false;
  return true;
}

// Replaces whatever was known before and builds the index from overpayment id to payer. From here
// on these entries are used in place of locking reads, so the rows must already be locked by the
// caller's transaction, and the entries have to be forgotten when it ends.
void TPayments::KnowPayers(QHash<int, TKnownPayer> payers, QHash<int, TKnownInvoice> invoices) {
  FKnownPayers = std::move(payers);
  FKnownInvoices = std::move(invoices);
  FKnownOverpaymentPayer.clear();
  for (auto it = FKnownPayers.cbegin(); it != FKnownPayers.cend(); ++it)
    for (const TKnownOverpayment& o : it.value().overpayments) FKnownOverpaymentPayer.insert(o.id, it.key());
}

void TPayments::ForgetKnownPayers() {
  FKnownPayers.clear();
  FKnownInvoices.clear();
  FKnownOverpaymentPayer.clear();
}

// The payer's entry holds the lists of ids to remove from the other two tables, so it goes last;
// removing it first would leave the iterator pointing at nothing. A payer that is not known is
// left alone, so repeated calls do no harm.
void TPayments::ForgetKnownPayer(int payerId) {
  const auto payer = FKnownPayers.constFind(payerId);
  if (payer == FKnownPayers.cend()) return;
  for (int id : payer->invoices) FKnownInvoices.remove(id);
  for (const TKnownOverpayment& o : payer->overpayments) FKnownOverpaymentPayer.remove(o.id);
  FKnownPayers.remove(payerId);
}

// The pointer leads into the hash itself, so it must not be kept over a call that may forget the
// payer or replace the tables. The same holds for KnownInvoice.
const TPayments::TKnownPayer* TPayments::KnownPayer(int payerId) const {
  const auto it = FKnownPayers.constFind(payerId);
  return it == FKnownPayers.cend() ? nullptr : &it.value();
}

const TPayments::TKnownInvoice* TPayments::KnownInvoice(int invoiceId) const {
  const auto it = FKnownInvoices.constFind(invoiceId);
  return it == FKnownInvoices.cend() ? nullptr : &it.value();
}

// Gives the entry itself and not a copy, so that UseOverpayment can lower the unused amount in
// place. It goes by the index to the payer first and then through that payer's overpayments.
TPayments::TKnownOverpayment* TPayments::FindKnownOverpayment(int overpaymentId) {
  const auto payer = FKnownOverpaymentPayer.constFind(overpaymentId);
  if (payer == FKnownOverpaymentPayer.cend()) return nullptr;
  for (TKnownOverpayment& o : FKnownPayers[payer.value()].overpayments)
    if (o.id == overpaymentId) return &o;
  return nullptr;
}

// On false both output values keep what the caller had in them, so they may be read only after
// true.
bool TPayments::KnownOverpayment(int overpaymentId, int& payerId, int& unused) const {
  const auto payer = FKnownOverpaymentPayer.constFind(overpaymentId);
  if (payer == FKnownOverpaymentPayer.cend()) return false;
  for (const TKnownOverpayment& o : FKnownPayers.value(payer.value()).overpayments)
    if (o.id == overpaymentId) {
      payerId = payer.value();
      unused = o.unused;
      return true;
    }
  return false;
}

// Builds, without a read, the row that InvoicePayInSelect would give for the invoice just written.
// nullptr means the row cannot be made from memory: it is another invoice, a text would not fit
// its column, or the issue date has no year to give.
std::unique_ptr<TInvoicePayIn> TPayments::FreshInvoicePayIn(int invoiceId) const {
  const TFreshInvoice& f = FFresh;
  // Longer than its column: the stored text is not this one.
  constexpr int kTextColumn = 255, kNumberColumn = 20;
  if (invoiceId <= 0 || f.invoiceId != invoiceId || f.clientName.size() > kTextColumn ||
      f.clientAddress1.size() > kTextColumn || f.clientAddress2.size() > kTextColumn ||
      f.numberText.size() > kNumberColumn || !f.issued.isValid())
    return nullptr;
  // The values stand in the order of PayInNames; the correction flag is passed as 1 or 0, as the
  // column would hold it.
  return std::make_unique<TInvoicePayIn>(
      QStringList{Number(f.paid), Number(f.total), Number(f.payerId), f.clientName, f.clientAddress1,
                  f.clientAddress2, Number(f.serial), Number(f.issued.year()), Number(f.correction ? 1 : 0),
                  Number(f.invoiceId), Number(f.locationId), f.numberText},
      PayInNames());
}

// Reads the invoice and holds it until the transaction ends, so two copies paying the same invoice
// go one after the other and the second sees the first one's amount. facts.open is the amount
// before the payment; BookPayment replaces it once the new paid amount is known.
bool TPayments::LockInvoiceForPayment(int invoiceId, int& paid, int& stornoed, TLateFeeFacts& facts) {
  TRowList rows;
  // Without the lock (a race test's control run) two copies lose payments.
  const TSql lock = Connection().Locking() ? TSql(" FOR UPDATE") : TSql();
  if (!QueryList(&rows, Sql("SELECT x.payed_in, h.sum, h.stornozott, h.befiz_azon, h.fizhatdatum, h.keltdatum, "
                            "h.inv_nr FROM inv_main_header h "
                            "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE h.inv_id = %1 "
                            "ORDER BY x.id LIMIT 1%2",
                            {invoiceId, lock})))
    return false;
  // The plain JOIN gives no row when the extra row is missing. Going on would insert a payment
  // whose UPDATE of payed_in then changes nothing, so it is refused here.
  if (rows.empty()) return Refuse(QStringLiteral("the invoice has no paid amount row: ") + Number(invoiceId));
  const TMySQLRow* row = rows.front().get();
  // The columns of the locked invoice's row.
  enum : int { kPaid = 0, kTotal, kStornoed, kPayerId, kDue, kIssued, kSerial, kCount };
  paid = IntAt(row, kPaid);
  facts.total = IntAt(row, kTotal);
  facts.open = facts.total - paid;
  stornoed = IntAt(row, kStornoed);
  facts.payerId = IntAt(row, kPayerId);
  facts.due = DateAt(row, kDue);
  facts.issued = DateAt(row, kIssued);
  facts.serial = IntAt(row, kSerial);
  return true;
}

// ------------------------------------------------------------- RecordPayment

bool TPayments::RecordPayment(int serial, int year, int& paymentId, int amount, bool cash, bool automatic,
                              const QString& comment, const QString& uniqueId, const QDate& paymentDate,
                              const QDate& arrivalDate, const QString& documentNumber, int overpaymentId,
                              int payMode, bool returnId) {
  // Without returnId this value tells the outcome: -1 for an invoice that was not found or not
  // read, -3 for a cancelled dialog, and 0 for a payment that was booked or failed, which the
  // return value tells apart. With returnId it is the new row's id, and 0 whenever nothing was
  // booked.
  paymentId = -1;
  std::unique_ptr<TInvoicePayIn> invoice;
  if (!LoadInvoicePayIn(serial, year, invoice)) {
    if (returnId) paymentId = 0;
    return false;  // unread is not "not found": an import would take it for an unknown invoice
  }
  if (!invoice) {
    // An unknown invoice counts as success with nothing booked. Location 0 keeps the question
    // about lifting a restriction away, so only the repair of links can run here.
    AfterPayment(0, automatic, Connection().TransactionDepth() == 0);
    if (returnId) paymentId = 0;
    return true;
  }
  return RecordPaymentOn(*invoice, paymentId, amount, cash, automatic, comment, uniqueId, paymentDate, arrivalDate,
                         documentNumber, overpaymentId, payMode, returnId);
}

bool TPayments::RecordPaymentOf(int invoiceId, int& paymentId, int amount, bool cash, bool automatic,
                                const QString& comment, const QString& uniqueId, const QDate& paymentDate,
                                const QDate& arrivalDate, const QString& documentNumber, int overpaymentId,
                                int payMode, bool returnId) {
  // Gives the same answers as RecordPayment. A row id cannot be ambiguous, so this is the way to
  // pay an invoice whose number is shared by several.
  paymentId = -1;
  std::unique_ptr<TInvoicePayIn> invoice;
  if (!LoadInvoicePayInOf(invoiceId, invoice)) {
    if (returnId) paymentId = 0;
    return false;
  }
  if (!invoice) {
    AfterPayment(0, automatic, Connection().TransactionDepth() == 0);
    if (returnId) paymentId = 0;
    return true;
  }
  return RecordPaymentOn(*invoice, paymentId, amount, cash, automatic, comment, uniqueId, paymentDate,
                         arrivalDate, documentNumber, overpaymentId, payMode, returnId);
}

// There are three outcomes: false when the rows could not be read or the number is ambiguous, true
// with a null invoice when there is none, and true with the invoice. Callers must test the return
// value before the pointer.
bool TPayments::LoadInvoicePayIn(int serial, int year, std::unique_ptr<TInvoicePayIn>& invoice) {
  invoice.reset();
  std::vector<std::unique_ptr<TInvoicePayIn>> rows;
  if (!Connection().SelectObjectsOf(&rows, InvoicePayInSQL(serial, year))) return false;
  // Taking the first of two invoices could put the money on another customer's debt, so the
  // payment is refused and the message points to booking by id.
  if (rows.size() > 1)
    return Refuse(QStringLiteral("Több számla is ezzel a számmal: ") + YearSerialText(year, serial) +
                  QStringLiteral(" (a számla azonosítójával rögzíthető)"));
  if (!rows.empty()) invoice = std::move(rows.front());
  return true;
}

// Null together with true means that no normal invoice has this id.
bool TPayments::LoadInvoicePayInOf(int invoiceId, std::unique_ptr<TInvoicePayIn>& invoice) {
  invoice.reset();
  std::vector<std::unique_ptr<TInvoicePayIn>> rows;
  if (!Connection().SelectObjectsOf(&rows, InvoicePayInSQL(invoiceId))) return false;
  if (!rows.empty()) invoice = std::move(rows.front());
  return true;
}

bool TPayments::RecordPaymentOn(const TInvoicePayIn& invoice, int& paymentId, int amount, bool cash, bool automatic,
                                const QString& comment, const QString& uniqueId, const QDate& paymentDate,
                                const QDate& arrivalDate, const QString& documentNumber, int overpaymentId,
                                int payMode, bool returnId) {
  TSystemSettings& settings = Settings();
  // kp marks the payment row as cash and gives it the cash desk, while only the cash argument
  // makes a receipt. A call with kPayModeCash but without cash therefore gets a cash row and no
  // receipt.
  const bool kp = cash || payMode == kPayModeCash;
  const bool outermost = Connection().TransactionDepth() == 0;

  paymentId = -3;
  TPaymentDialogModel dialog;
  PreparePaymentDialog(invoice, dialog, {amount, cash, automatic, comment, paymentDate, payMode},
                       settings.GetSetting(QStringLiteral("pbtulfiz")).AsBoolean(), FContext.Today());
  if (!automatic) {
    TPaymentPrompt* prompt = CurrentPaymentPrompt();
    if (!prompt) Log(QStringLiteral("no payment dialog in this run: the payment counts as cancelled"));
    // Nothing is locked while the operator looks at the dialog: the paid
    // amount is read again under its lock once the entries are in.
    if (!prompt || !prompt->Ask(dialog)) {
      // A cancelled dialog is not an error: the answer is true and the checks after a payment
      // still run. Since no unit was opened, nothing has to be undone.
      AfterPayment(invoice.LocationId(), automatic, outermost);
      if (returnId) paymentId = 0;
      return true;
    }
  }

  paymentId = 0;
  TPaymentEntry entry;
  entry.amount = dialog.Amount();
  entry.cash = cash;
  entry.automatic = automatic;
  entry.kp = kp;
  entry.cashDesk = kp ? settings.FCashDeskCode : QString();
  entry.documentNumber = documentNumber;
  entry.payMode = payMode;
  // Only an operator's answer can replace the document number, pay mode and cash desk; an
  // automatic payment keeps those of its caller.
  if (dialog.FDocumentNumberTag > 0 && !automatic) {
    entry.documentNumber = dialog.FDocumentNumber;
    entry.payMode = PayModeOfListIndex(dialog.FPayModeIndex, payMode);
    if (dialog.FPayModeIndex == kListCash) entry.cashDesk = settings.FCashDeskCode;
  }
  // An empty or invalid date from the dialog becomes today, so the payment row and the late fee
  // have a real date to work with.
  entry.date = IsDateSet(dialog.FDate) ? dialog.FDate : FContext.Today();
  entry.comment = dialog.FComment;
  entry.uniqueId = uniqueId;
  entry.arrivalDate = arrivalDate;
  entry.overpaymentId = overpaymentId;
  const int savedReceipt = FLastCashReceiptId;
  TBooking booking;
  bool kept = false;
  {
    // The block ends the unit before any message box opens, so an outermost payment holds no row
    // locks while the operator reads. The && chain stops at the first failure, and a unit left
    // without Commit drops its notices.
    TPaymentUnit unit(*this);
    kept = unit.Ok() && BookPayment(invoice, entry, booking) && unit.Commit();
  }
  if (!kept) {
    // The receipt a rolled-back payment made does not exist.
    FLastCashReceiptId = savedReceipt;
    paymentId = 0;
    Log(QStringLiteral("payment not kept: ") + invoice.InvoiceNumberText() + QStringLiteral(": ") +
        Connection().LastError());
    if (!automatic)
      ShowErrorMessage(booking.receiptRefused
                           ? QStringLiteral("A pénztárbizonylat nem készíthető el (a bizonylatszámláló nem "
                                            "olvasható), ezért a befizetés nem került rögzítésre!")
                           : kNotKept);
    return false;
  }
  if (!automatic) ShowWaitMsgBox(booking.box, 3, false, QStringLiteral("Bezár"));
  AfterPayment(invoice.LocationId(), automatic, outermost);
  if (returnId) paymentId = booking.id;
  return true;
}

// Works in a fixed order: the facts of the invoice, the payment row, the paid amount or
// overpayment, the receipt, the notice, the late fee. The row comes first because the overpayment,
// receipt and fee all refer to its id. Any false leaves the caller's unit without a commit, which
// undoes the earlier steps. It must run inside an open unit, since the locks are taken here.
bool TPayments::BookPayment(const TInvoicePayIn& invoice, const TPaymentEntry& e, TBooking& booking) {
  TSystemSettings& settings = Settings();
  const int serial = invoice.InvoiceNumber();
  const int year = invoice.InvoiceYear();
  const int invoiceId = invoice.InvoiceId();
  // The late fee is decided on the facts read under the lock, with the open
  // amount this payment leaves, not on a second read of the same rows.
  int paid = 0, stornoed = 0;
  TLateFeeFacts facts;
  // The facts come from one of three places: the invoice this transaction has just written, an
  // entry of the batch's known invoices, or a locking read. The first two spare the read, because
  // nobody else can change those rows meanwhile. Whichever it was has to get the new paid amount
  // below, or the next payment in the batch would start from an old one.
  const bool fresh = invoiceId > 0 && FFresh.invoiceId == invoiceId;
  // An invoice a batch read and locked at its start (KnowPayers).
  const auto knownAt = fresh ? FKnownInvoices.end() : FKnownInvoices.find(invoiceId);
  TKnownInvoice* known = knownAt == FKnownInvoices.end() ? nullptr : &knownAt.value();
  if (fresh) {
    paid = FFresh.paid;
    facts = {FFresh.total - paid, FFresh.payerId, FFresh.total, FFresh.serial, FFresh.due, FFresh.issued};
  } else if (known) {
    paid = known->paid;
    stornoed = known->stornoed;
    facts = {known->total - paid, known->payerId, known->total, known->serial, known->due, known->issued};
  } else if (!LockInvoiceForPayment(invoiceId, paid, stornoed, facts)) {
    return false;
  }
  const int total = facts.total;
  const bool correction = invoice.IsCorrection();
  const int newPaid = paid + e.amount;
  // Inside a batch of finalisations the row's id was drawn ahead: it needs no answer.
  TBatchDraws* draws = FCashReceipts.BatchDraws();
  const int drawn = draws ? draws->paymentIds.Take() : 0;
  // In this table inv_id holds the invoice's serial and datum 1 January of its year; the real row
  // id goes into inv_id_primary_key. Client and location are written along, so RepairPaymentLinks
  // has nothing to fill in for this row.
  const TSql insert =
      Sql("INSERT INTO inv_main_befizetes (id, inv_id, datum, payed_in, payed_date, comment, kp, unique_id, user_id, "
          "beerkezett, bizonylatszam, konyvelve, tulfiz_id, paymode, fkkod, inv_id_primary_key, client_id, "
          "location_id) VALUES (%17, %1, %2, %3, %4, %5, %6, %7, %8, %9, %10, NOW(), %11, %12, %13, %14, %15, %16)",
          {serial, SqlDate(YearStart(year)), e.amount, SqlDate(e.date), SqlText(e.comment), BoolToInt(e.kp),
           SqlText(e.uniqueId), settings.UserId(), DateOrZero(e.arrivalDate), SqlText(e.documentNumber),
           e.overpaymentId, e.payMode, SqlText(e.cashDesk), invoiceId, invoice.ClientId(), invoice.LocationId(),
           drawn > 0 ? TSqlValue(drawn) : SqlNull()});
  // With an id drawn ahead the insert goes through ExecuteLater and the id is already known. A
  // batch without a drawn id lets its draws do the insert, and a single payment asks for the id
  // afterwards. Zero or less means the row is not there.
  booking.id = drawn > 0 ? (ExecuteLater(insert) ? drawn : -1)
               : draws   ? draws->paymentIds.Insert(Connection(), insert)
                         : InsertGetId(insert, TSql("SELECT MAX(id) FROM inv_main_befizetes"));
  if (booking.id <= 0) return false;
  // Logged once the row is in: a text the row cannot hold is refused by the row, naming its column.
  WriteAppLog(QStringLiteral("invoice payed in (szamla: ") + Number(year) + u'/' + Number(serial) +
                  QStringLiteral(", payedin: ") + Number(e.amount) + QStringLiteral(", auto: ") +
                  Number(BoolToInt(e.automatic)) + QStringLiteral(" kp: ") + Number(BoolToInt(e.cash)) +
                  QStringLiteral(", date: ") + DateToSQL(e.date) + QStringLiteral(", comment: ") + e.comment +
                  QStringLiteral(", kod: ") + e.uniqueId + QStringLiteral(", paymode: ") + Number(e.payMode) + u')',
              QStringLiteral("operation"));

  // What the payment brings beyond the open amount. A corrected invoice is an
  // ordinary one here: its correction was booked onto it as a payment, so
  // what the customer still owes is its open amount.
  int excess = 0;
  // An invoice of 10000 with 4000 paid that gets 7000 has newPaid 11000 and an excess of 1000. On
  // a stornoed invoice nothing is owed, so the whole amount is excess. On a credit of -5000 an
  // incoming 6000 leaves 1000, while a pay-out of -2000 gives -7000 and so no excess. A correction
  // invoice never makes an overpayment here.
  if (stornoed == 1)
    excess = e.amount;
  else if (correction)
    excess = 0;
  else if (total < 0)
    excess = total + newPaid;
  else
    excess = newPaid - total;

  if (excess <= 0) {
    // On a credit of -5000 a pay-out of -2000 is stored as -2000, while an incoming 3000 stores
    // -5000, which closes it. For a positive total the minimum matters only on a stornoed invoice,
    // where the excess was not measured against the total; elsewhere newPaid cannot be above the
    // total in this branch.
    int stored = newPaid;
    // A credit invoice's paid amount follows a pay-out exactly; money in on it
    // settles it (the credit itself is the caller's overpayment).
    if (!correction) stored = total < 0 ? (newPaid <= 0 ? newPaid : total) : std::min(newPaid, total);
    // A fresh invoice's row is written with it (WriteFreshExtra).
    if ((!fresh || !FFreshExtraHeld) &&
        !ExecuteLater(Sql("UPDATE inv_main_extra SET payed_in = %1 WHERE inv_main_id = %2", {stored, invoiceId})))
      return false;
    if (fresh) FFresh.paid = stored;
    if (known) known->paid = stored;
    // LateFeeFrom charges only an invoice that is settled, so it needs the open amount after this
    // payment and not the one read at the start.
    facts.open = total - stored;
    booking.box = correction ? QStringLiteral("Kifizetésre került ") + Number(std::abs(e.amount)) +
                                   QStringLiteral(" Ft, a számlával kapcsolatban kifizetésre vár: ") +
                                   Number(std::abs(total - stored)) + QStringLiteral(" Ft!")
                             : QStringLiteral("Be lett fizetve a számlához ") + Number(e.amount) +
                                   QStringLiteral(" Ft, a számlával kapcsolatos fennmaradt tartozás: ") +
                                   Number(total - stored) + QStringLiteral(" Ft!");
  } else {
    if ((!fresh || !FFreshExtraHeld) &&
        !ExecuteLater(Sql("UPDATE inv_main_extra SET payed_in = %1 WHERE inv_main_id = %2", {total, invoiceId})))
      return false;
    if (fresh) FFresh.paid = total;
    // Must come before AddOverpayment, which forgets the payer and with it the entry that known
    // points to.
    if (known) known->paid = total;
    facts.open = 0;
    QStringList credited;
    // Passing the invoice's own id keeps it out of the invoices the excess may pay. The credits
    // are booked inside this call, so their notices are put in the queue before the notice of this
    // payment.
    if (!AddOverpayment(invoice.ClientId(), serial, booking.id, YearStart(year), excess, &credited, e.payMode,
                        invoiceId))
      return false;
    WriteAppLog(QStringLiteral("tulfizetes saved"), QStringLiteral("operation"));
    booking.box = QStringLiteral("A számlához befizetés történt ") + Number(e.amount - excess) +
                  QStringLiteral(" Ft, valamint ") + Number(excess) +
                  QStringLiteral(" Ft túlfizetés került rögzítésre.");
    if (!credited.isEmpty())
      booking.box += QStringLiteral("\r\n\r\nA túlfizetés a következő számlákhoz lett jóváírva: \r\n") +
                     credited.join(QStringLiteral("\r\n"));
  }
  // The invoice this transaction wrote is its own row, not the first one of
  // its serial and year (two companies may share them): the receipt and the
  // notice take it as it was written.
  const TCashReceipts::TReceiptSource paidInvoice{invoice.ClientName(), invoice.ClientId(),
                                                  invoice.InvoiceNumberText()};
  if (e.cash && !FCashReceipts.CreateCashReceipt(serial, year, e.date, FLastCashReceiptId, e.amount, correction,
                                                 booking.id, fresh ? &paidInvoice : nullptr)) {
    // A cash payment is not kept without its receipt; the flag only lets RecordPaymentOn tell the
    // operator the real cause.
    booking.receiptRefused = true;
    return false;
  }
  // One signed number gives both fields of the notice: an excess of 1000 is 1000 overpaid and 0
  // still owed, an excess of -3000 is 0 overpaid and 3000 owed. The location -1 says that the
  // invoice is known only by its number, so the notice looks it up later by serial, year and
  // payer.
  Notify({invoice.ClientId(), serial, year, e.amount, std::max(0, excess), std::max(0, -excess),
          invoice.ClientName(), e.date, fresh ? invoice.LocationId() : -1,
          fresh ? invoice.InvoiceNumberText() : QString()});
  // A credit or an invoice of zero can be settled after its due date without any debt having been
  // late.
  if (total <= 0) return true;
  // paid still holds the amount from before this payment, so total - paid is what was open until
  // now.
  return LateFeeFrom(facts, e.date, total - paid, booking.id);
}

// ------------------------------------------------------------- late fee

bool TPayments::LateFeeFor(int invoiceId, const QDate& paymentDate, int openBefore, int paymentId) {
  // Reads the facts for a caller that has none at hand, so it has to be called after the payment's
  // paid amount is written: kOpen must already be the amount that is left. An invoice without an
  // extra row counts as wholly unpaid.
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT h.sum - IFNULL(x.payed_in, 0), h.befiz_azon, h.fizhatdatum, h.sum, h.keltdatum, "
                            "h.inv_nr FROM inv_main_header h LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
                            "WHERE h.inv_id = %1",
                            {invoiceId})))
    return false;
  // An invoice that is gone has no late fee, which is no failure.
  if (rows.empty()) return true;
  const TMySQLRow* invoice = rows.front().get();
  // The columns of the invoice's row.
  enum : int { kOpen = 0, kPayerId, kDue, kTotal, kIssued, kSerial, kCount };
  TLateFeeFacts facts;
  facts.open = IntAt(invoice, kOpen);
  facts.payerId = IntAt(invoice, kPayerId);
  facts.due = DateAt(invoice, kDue);
  facts.total = IntAt(invoice, kTotal);
  facts.issued = DateAt(invoice, kIssued);
  facts.serial = IntAt(invoice, kSerial);
  return LateFeeFrom(facts, paymentDate, openBefore, paymentId);
}

// Charges a fee once, with the payment that closes the invoice; part payments made late bring none
// by themselves. The fee row carries the payment's id, so a roll-back can delete it as long as no
// invoice has billed it.
bool TPayments::LateFeeFrom(const TLateFeeFacts& invoice, const QDate& paymentDate, int openBefore, int paymentId) {
  TSystemSettings& settings = Settings();
  const QDate due = invoice.due;
  QDate from = QDate::fromString(settings.GetSetting(QStringLiteral("KesedelmiKamatDatum")).AsString(),
                                 QStringLiteral("yyyy-MM-dd"));
  // A missing or unreadable start date becomes DateZero, so the fee then applies to invoices of
  // every real due date.
  if (!from.isValid()) from = DateZero();
  // The payment must have brought the open amount from above 0 to exactly 0, be dated after the
  // due date, and the due date must lie after the start date. A payment on the due date itself is
  // in time. With a due date of 10 March and a payment on 15 March the formula below gets 5 days.
  if (invoice.open != 0 || openBefore <= 0 || !(paymentDate > due) || !(due > from)) return true;
  const double fee = EvaluateInterestFormula(
      invoice.total, settings.GetSetting(QStringLiteral("SzolgKamatSzorzo")).AsInteger(),
      settings.GetSetting(QStringLiteral("SzolgKesedelmiNap")).AsInteger(),
      settings.GetSetting(QStringLiteral("SzolgKamatKeplet")).AsString(), int(due.daysTo(paymentDate)),
      settings.GetSetting(QStringLiteral("SzolgKesedelmiKamat")).AsAmount());
  // Written as a negation so that a formula result that is not a number is turned away as well.
  if (!(fee > 0)) return true;
  // A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  const qint64 rounded = RoundHalfEven(fee);
  Log(QStringLiteral("Kesedelmi dijat szamoltunk fel ehhez: ") + YearSerialText(invoice.issued.year(), invoice.serial) +
      QStringLiteral(" - ") + QString::number(rounded));
  // keltdatum stays 0 until an invoice run bills the fee.
  return ExecuteLater(Sql("INSERT INTO inv_kesedelmi_dijak (client_id, inv_nr, keltdatum, osszeg, keso_inv_nr, "
                          "keso_keltdatum, befiz_id) VALUES (%1, 0, '0000-00-00', %2, %3, %4, %5)",
                          {invoice.payerId, SqlAmount(double(rounded)), invoice.serial, SqlDate(invoice.issued),
                           paymentId}));
}

// ------------------------------------------------------------- notice

void TPayments::SendPaymentNotice(int payerId, int serial, int year, int amount, int overpayment, int remainingDebt,
                                  const QString& clientName, const QDate& date) {
  // The caller has no location to give, so -1 makes the notice find addresses, contract and number
  // text by serial and year.
  Notify({payerId, serial, year, amount, overpayment, remainingDebt, clientName, date, -1, QString()});
}

void TPayments::Notify(const TNotice& notice) {
  // Mode 0 writes to the customer and the administrators, 1 to the customer only and 2 to the
  // administrators only; any other value turns notices off. QueuePaymentNotice reads the mode
  // again when it gathers the addresses.
  const int mode = Settings().GetSetting(QStringLiteral("SendMailMode")).AsInteger();
  if (mode < 0 || mode > 2) return;
  // A notice tells of a kept payment: inside a payment's own unit it waits for the commit.
  if (FNoticeDeferral > 0) {
    FWaitingNotices.push_back(notice);
    return;
  }
  QueuePaymentNotice(notice);
}

// Either call drops the list read before, so switching it on starts with a fresh read and
// switching it off leaves no old addresses behind.
void TPayments::KeepAdminRecipients(bool on) {
  FKeepAdminRecipients = on;
  FAdminRecipients.reset();
}

void TPayments::QueuePaymentNotices(const std::vector<TNotice>& notices) {
  // Several notices of one unit (a batch of finalisations): the recipients of
  // those on invoices known by their row are read in one statement.
  const int mode = Settings().GetSetting(QStringLiteral("SendMailMode")).AsInteger();
  QList<QPair<int, int>> known;
  // Mode 2 needs no customer addresses, so nothing is read ahead for it.
  if (mode == 0 || mode == 1)
    for (const TNotice& n : notices)
      if (n.locationId >= 0) known.append({n.payerId, n.locationId});
  QHash<QPair<int, int>, QStringList> lists;
  // Not read: each notice reads its own.
  FNoticeRecipients = known.size() > 1 && FMailQueue.LoadInvoiceEmailsOfMany(known, lists) ? &lists : nullptr;
  for (const TNotice& n : notices) QueuePaymentNotice(n);
  FNoticeRecipients = nullptr;
}

void TPayments::QueuePaymentNotice(const TNotice& n) {
  const int mode = Settings().GetSetting(QStringLiteral("SendMailMode")).AsInteger();
  // A list that cannot be read leaves its addresses out: the notice is a courtesy, not a booking.
  QStringList recipients, addresses;
  const bool knownInvoice = n.locationId >= 0;
  // Without a joint read this is an empty iterator, so it may be compared or followed only after
  // FNoticeRecipients has been tested, as the condition below does.
  const auto read = knownInvoice && FNoticeRecipients ? FNoticeRecipients->constFind({n.payerId, n.locationId})
                                                      : QHash<QPair<int, int>, QStringList>::const_iterator();
  if (mode == 0 || mode == 1) {
    // A pair of payer and location that the joint read did not bring falls through to a read of
    // its own.
    if (knownInvoice && FNoticeRecipients && read != FNoticeRecipients->cend())
      recipients << read.value();
    else if (knownInvoice ? FMailQueue.LoadInvoiceEmailsOf(n.payerId, n.locationId, addresses)
                          : FMailQueue.LoadInvoiceEmails(n.payerId, n.serial, n.year, addresses))
      recipients << addresses;
  }
  if (mode == 0 || mode == 2) {
    // The kept list spares one read per notice in a long run, and it is filled only while
    // KeepAdminRecipients is on.
    if (FAdminRecipients) {
      recipients << *FAdminRecipients;
    } else if (FMailQueue.LoadAdminEmails(addresses)) {
      recipients << addresses;
      if (FKeepAdminRecipients) FAdminRecipients = addresses;
    }
  }
  QString to = recipients.join(u',');
  to.remove(u'"');
  // Without any address there is nobody to write to, and leaving here also spares the reads of
  // balance and contract.
  if (to.isEmpty()) return;
  int balance = 0;
  // A notice with a balance that could not be read would tell the customer 0 Ft.
  if (!Folyoszamlak::ReadBalance(Connection(), n.payerId, balance)) {
    Log(QStringLiteral("HIBA: a befizetési értesítő nem készült el, az egyenleg nem olvasható (") +
        QString::number(n.payerId) + u')');
    return;
  }
  // The paid invoice's contract; of an invoice known by its row, read by its own location.
  TRowList rows;
  // The two statements differ in their last column: only the lookup by number returns szamlaszam,
  // because a notice with a known row brings its number text along. That is why kNumberText may be
  // read only when knownInvoice is false.
  if (!QueryList(&rows, knownInvoice ? Sql("SELECT IFNULL(username, 'n/a'), location_id, IFNULL(ctr_nr, 'n/a') "
                                           "FROM locations WHERE location_id = %1",
                                           {n.locationId})
                                     : Sql("SELECT IFNULL(l.username, 'n/a'), IFNULL(l.location_id, 0), "
                                           "IFNULL(l.ctr_nr, 'n/a'), h.szamlaszam FROM inv_main_header h "
                                           "LEFT JOIN locations l ON l.location_id = h.location_id "
                                           "WHERE %1 AND h.befiz_azon = %2 ORDER BY h.inv_id LIMIT 1",
                                           {InvoiceOfNumber("h", n.serial, n.year), n.payerId})))
    return;
  const TMySQLRow* row = rows.empty() ? nullptr : rows.front().get();
  // The columns of both statements; only the second gives the number text.
  enum : int { kLogin = 0, kLocationId, kContract, kNumberText, kCount };
  const QString login = row ? TextAt(row, kLogin) : QStringLiteral("n/a");
  const int locationId = IntAt(row, kLocationId);
  const QString contract = row ? TextAt(row, kContract) : QStringLiteral("n/a");
  const QString stored = knownInvoice ? n.numberText : TextAt(row, kNumberText);
  // An invoice without a stored number text is named by its year and serial.
  const QString numberText = stored.isEmpty() ? YearSerialText(n.year, n.serial) : stored;
  const TSettingElement* company = Settings().GetCompanyValue(QStringLiteral("CompanyName"));
  const QString& own = FContext.Program().befizEmailSkeleton;
  // The installation's own text goes first, and the built-in resource is used only when that one
  // is empty. Both are filled with the same values in the same order.
  const QString skeleton = own.isEmpty() ? ResourceToString(QStringLiteral("BEFIZEMAILSKELETON")) : own;
  TErrorReport mail;
  (void)FMailQueue.GetDefaultSender(mail.FSender);  // an unread setting gives the installation's sender
  mail.FSubject = QStringLiteral("Értesítés befizetésr&#337;l");
  mail.FRecipients = to;
  mail.FType = QStringLiteral("payin");
  mail.FBody = PaymentNoticeBody(skeleton, n.clientName, numberText, n.date, n.amount, n.remainingDebt,
                                 n.overpayment, balance, company ? company->AsString() : QString());
  // The operator's log line further down is written only for a mail that was queued. A failure of
  // either is logged and leaves the payment as it is, which is committed by now when the notice
  // had waited for its unit.
  if (!FMailQueue.QueueMail(mail)) {
    Log(QStringLiteral("payment notice not queued: ") + numberText);
    return;
  }
  const TSettingElement* user = Settings().GetSessionValue(QStringLiteral("UserName"));
  if (!FRestrictionData.WriteSystemLog(QStringLiteral(" ") + login + QStringLiteral(" ügyfél ") + numberText +
                          QStringLiteral(" számú számlájához befizetés lett rögzítve (") + Number(n.amount) +
                          QStringLiteral(" Ft, szerz. szám: ") + contract + QStringLiteral("), rögzítette: ") +
                          (user ? user->AsString() : QString()),
                      locationId, QStringLiteral("notice")))
    Log(QStringLiteral("the operator log row of the payment notice was not written"));
}

// ------------------------------------------------------------- after a payment

void TPayments::AfterPayment(int locationId, bool automatic, bool outermost) {
  TSystemSettings& settings = Settings();
  // Only an operator's payment on a known location asks the question; an automatic run must not
  // stop at a dialog.
  if (!automatic && locationId > 0 && settings.GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0) {
    TRowList rows;
    if (QueryList(&rows, Sql("SELECT l.status, l.ctr_nr, (SELECT COUNT(*) FROM location_tartozas_lejart t "
                             "WHERE t.location_id = l.location_id) FROM locations l WHERE l.location_id = %1",
                             {locationId})) &&
        !rows.empty()) {
      const TMySQLRow* row = rows.front().get();
      // The columns of the contract's row.
      enum : int { kStatus = 0, kContract, kOverdue, kCount };
      const QString status = TextAt(row, kStatus);
      // The order of the conditions matters: the question appears only for a restricted or warned
      // contract without overdue debt, the restriction is lifted only after a yes, and the error
      // is shown only when lifting it was tried and failed.
      if ((status == u"notice2" || status == u"notice" || status == u"disabled") && IntAt(row, kOverdue) == 0 &&
          AskYesNo(QStringLiteral("Az ügyfél korlátozva/fizetési felszólításban van, azonban tartozását már "
                                  "kiegyenlítette. Kívánja megszűntetni a korlátozást/fizetési felszólítást?")) &&
          !FRestrictionData.ReactivateLocations({TextAt(row, kContract)}))
        ShowErrorMessage(QStringLiteral("A korlátozás megszüntetése nem sikerült!"));
    }
  }
  // A table-wide repair inside a caller's transaction would hold row locks
  // over every payment until that caller commits; rows written here carry
  // their links anyway.
  if (outermost && !RepairPaymentLinks()) Log(QStringLiteral("payment links not repaired"));
}

bool TPayments::RepairPaymentLinks() {
  if (!Connection().Connected()) return false;
  // Every payment runs this: a plain read finds whether any row needs it, so
  // the locking update (whose scan would hold other copies' payments up) runs
  // only then.
  const TSql tables = TSql("inv_main_befizetes b ") + PaymentInvoiceJoin() + TSql("AND h.inv_type = 0 ");
  // The second half requires that a link really differs from the invoice. A payment whose invoice
  // itself has location 0 would otherwise match after every repair, and the locking update would
  // then run with each payment.
  const TSql broken(
      "WHERE (b.client_id = 0 OR b.inv_id_primary_key = 0 OR b.location_id = 0) AND "
      "(b.client_id <> h.befiz_azon OR b.inv_id_primary_key <> h.inv_id OR b.location_id <> h.location_id)");
  int count = 0;
  if (!QueryInt(count, "SELECT COUNT(*) FROM " + tables + broken)) return false;
  return count == 0 ||
         Execute("UPDATE " + tables +
                 "SET b.client_id = h.befiz_azon, b.inv_id_primary_key = h.inv_id, b.location_id = h.location_id " +
                 broken);
}

// ------------------------------------------------------------- overpayments

bool TPayments::AddOverpayment(int clientId, int serial, int paymentId, const QDate& invoiceDate, int amount,
                               QStringList* credited, int payMode, int exceptInvoiceId) {
  // Stores the excess as an overpayment row and at once spends it on the payer's other open
  // invoices, lowest row id first. What finds no invoice stays on the row as tulfiz_value less
  // tulfiz_dec. The credits are ordinary payments that point back to this row by tulfiz_id, which
  // is how a roll-back finds them.
  if (credited) credited->clear();
  // A credit pays at most an invoice's open amount as read under its lock,
  // so it makes no further overpayment; a chain of them means the open
  // amounts were not what they seemed, and it stops here instead of going on.
  constexpr int kMaxDepth = 3;
  // The depth is a member because the nested call comes back through RecordPaymentOn. Three calls
  // may be open at a time; the fourth is refused, and the false travels up and keeps the whole
  // payment from being committed.
  if (FOverpaymentDepth >= kMaxDepth)
    return Refuse(QStringLiteral("a túlfizetés jóváírása újabb túlfizetést hozott létre (") + Number(clientId) + u')');
  // A destructor lowers the depth on each of the many returns below; a plain decrement at the end
  // would be skipped by an error and block later overpayments.
  struct TDepth {
    int& depth;
    explicit TDepth(int& d) : depth(d) { ++depth; }
    ~TDepth() { --depth; }
  } depth(FOverpaymentDepth);
  TPaymentUnit unit(*this);
  if (!unit.Ok()) return false;
  // The payer's credit is now more than a batch read of it.
  ForgetKnownPayer(clientId);
  const int id =
      InsertGetId(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, "
                      "tulfiz_dec, datum, idopont) VALUES (%1, %2, %3, %4, %5, 0, %6, NOW())",
                      {clientId, serial, DateOrZero(invoiceDate), paymentId, amount, SqlDate(FContext.Today())}),
                  TSql("SELECT MAX(id) FROM inv_main_tulfizetes"));
  if (id <= 0) return false;
  // Credits take the date and unique id of the payment the money came from, so a late fee on a
  // credited invoice is counted to the day the customer paid. An overpayment without a payment
  // uses today and an empty unique id.
  QDate date = FContext.Today();
  QString uniqueId;
  if (paymentId > 0) {
    TRowList rows;
    if (!QueryList(&rows, Sql("SELECT payed_date, IFNULL(unique_id, '') FROM inv_main_befizetes WHERE id = %1",
                              {paymentId})))
      return false;
    if (!rows.empty()) {
      enum : int { kPaymentDate = 0, kUniqueId, kCount };
      date = DateAt(rows.front().get(), kPaymentDate);
      uniqueId = TextAt(rows.front().get(), kUniqueId);
    }
  }
  TBefizetniValoSzamlaList open;
  if (!LoadOpenInvoicesOfPayer(clientId, open, exceptInvoiceId)) return false;
  int remaining = amount;
  QStringList lines;
  // With 1000 to spend on open amounts of 600 and 700 the first invoice gets 600 and the second
  // 400, and the loop ends with 300 still open on the second. UseOverpayment lowers remaining
  // itself; an invoice it may not pay leaves remaining and the text as they were.
  for (auto& invoice : open) {
    if (remaining <= 0) break;
    QString text;
    if (!UseOverpayment(*invoice, id, text, payMode, uniqueId, date, remaining)) return false;
    if (!text.isEmpty()) lines << text;
  }
  if (!unit.Commit()) return false;
  // The caller's list is filled only after the commit, so after a failure it is empty and names no
  // credit that was not kept.
  if (credited) *credited = lines;
  return true;
}

bool TPayments::OverpaymentMayPay(int overpaymentId, int targetInvoiceId, bool& mayPay) {
  // The return value says only whether the question could be answered; the answer is in mayPay,
  // which must not be used after false.
  mayPay = true;
  if (Settings().GetSetting(QStringLiteral("tulfiz_mas_vallalat")).AsBoolean()) return true;
  const TKnownOverpayment* knownSource = FindKnownOverpayment(overpaymentId);
  const TKnownInvoice* knownTarget = KnownInvoice(targetInvoiceId);
  // Memory answers only when both sides are known; with one of them missing both are read together
  // from the database.
  if (knownSource && knownTarget) {
    // An overpayment whose source invoice or company cannot be named may pay any invoice;
    // otherwise the two companies must be the same.
    mayPay = knownSource->sourceCompany.isEmpty() || knownSource->sourceCompany == knownTarget->company;
    return true;
  }
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT (SELECT %3 FROM inv_main_tulfizetes t WHERE t.id = %1), "
                            "(SELECT company_id FROM inv_main_header WHERE inv_id = %2)",
                            {overpaymentId, targetInvoiceId, OverpaymentSourceCompany()})) ||
      rows.empty())
    return false;
  enum : int { kSourceCompany = 0, kTargetCompany, kCount };
  const QString source = TextAt(rows.front().get(), kSourceCompany);
  const QString target = TextAt(rows.front().get(), kTargetCompany);
  mayPay = source.isEmpty() || source == target;
  return true;
}

// Books one credit. True with an empty text means that nothing was booked and the caller may go on
// to the next invoice; false means that the whole operation has failed. The target and remaining
// are changed only after this unit's commit.
bool TPayments::UseOverpayment(TBefizetniValoSzamla& target, int overpaymentId, QString& text, int payMode,
                               const QString& uniqueId, const QDate& paymentDate, int& remaining) {
  text.clear();
  bool mayPay = false;
  if (!OverpaymentMayPay(overpaymentId, target.FInvoiceId, mayPay)) return false;
  // The smaller of debt and money left: with 700 open and 400 left the credit is 400. It can never
  // exceed the open amount, so a credit makes no excess of its own.
  const int part = std::min(target.FOpenAmount, remaining);
  if (!mayPay || part <= 0) return true;
  std::vector<std::unique_ptr<TInvoicePayIn>> rows;
  // The kept row is as the batch first read it, so its paid amount is replaced by the one that
  // later payments have reached.
  if (const TKnownInvoice* known = KnownInvoice(target.FInvoiceId)) {
    QStringList row = known->payInRow;
    row[pay_in_col::kPaidIn] = Number(known->paid);
    rows.push_back(std::make_unique<TInvoicePayIn>(row, PayInNames()));
  } else if (!Connection().SelectObjectsOf(&rows, InvoicePayInSQL(target.FInvoiceId))) {
    return false;
  }
  if (rows.empty()) return true;
  TPaymentUnit unit(*this);
  int paymentId = 0;
  // The credit is booked as automatic and not cash, so it opens no dialog and makes no receipt.
  // The used part is added to tulfiz_dec by the database itself and in the same unit, so the
  // payment and the use of the overpayment cannot come apart.
  if (!unit.Ok() ||
      !RecordPaymentOn(*rows.front(), paymentId, part, false, true, kFromOverpayment, uniqueId, paymentDate, QDate(),
                       QString(), overpaymentId, payMode, false) ||
      !ExecuteLater(
          Sql("UPDATE inv_main_tulfizetes SET tulfiz_dec = tulfiz_dec + %1 WHERE id = %2", {part, overpaymentId})) ||
      !unit.Commit())
    return false;
  // Looked up only now and not before the booking, because booking may forget the payer and with
  // it the entry.
  if (TKnownOverpayment* used = FindKnownOverpayment(overpaymentId)) used->unused -= part;
  remaining -= part;
  target.FOpenAmount -= part;
  const QString stored = TextAt(rows.front().get(), pay_in_col::kNumberText);
  text = stored.isEmpty() ? YearSerialText(target.FIssueDate.year(), target.FInvoiceNumber) +
                                QStringLiteral(" számlára ") + Number(part) + QStringLiteral(" Ft befizetés történt.")
                          : stored;
  return true;
}

// A fragment for use inside a statement in which inv_main_tulfizetes has the alias t. Without a
// matching invoice it gives NULL, which OverpaymentMayPay takes as free to pay any company's
// invoice.
TSql OverpaymentSourceCompany() {
  // The overpaying payer's invoice of that number: another payer's invoice
  // of another company may carry the same one.
  return Sql("(SELECT h.company_id FROM inv_main_header h WHERE %1 AND h.befiz_azon = t.client_id "
             "ORDER BY h.inv_id LIMIT 1)",
             {InvoiceOfNumber("h", TSql("t.inv_nr"), TSql("YEAR(t.keltdatum)"))});
}

// Expects the aliases h for the invoice header and x for its extra row in the statement around it.
// Stornoed, storno and omitted invoices are left out, as are correction invoices that are not
// positive, since money must not be credited to them.
TSql OpenInvoiceCondition(const TSql& payerCondition) {
  return Sql("h.inv_type = 0 AND %1 AND h.storno = 0 AND h.stornozott = 0 AND h.omit = 0 "
             "AND (IFNULL(h.korrekcios, 0) <> 1 OR h.sum > 0) AND h.sum - x.payed_in > 0",
             {payerCondition});
}

bool TPayments::LoadOpenInvoicesOfPayer(int payerId, TBefizetniValoSzamlaList& list, int exceptInvoiceId) {
  list.clear();
  // Locked by the batch that read them: open as its payments left them.
  if (const TKnownPayer* known = KnownPayer(payerId)) {
    // Every id in a payer's list must have its entry in FKnownInvoices, as the lookup by index
    // would add an empty one for a missing id. ForgetKnownPayer keeps to this by removing both
    // together.
    for (int id : known->invoices) {
      const TKnownInvoice& i = FKnownInvoices[id];
      if (id != exceptInvoiceId && i.total - i.paid > 0)
        list.push_back(std::make_unique<TBefizetniValoSzamla>(id, i.issued, i.serial, i.total - i.paid));
    }
    return true;
  }
  TRowList rows;
  // A locking read answers what is committed now, not the transaction's
  // snapshot, in which an invoice another copy has just paid is still open.
  if (!QueryList(&rows, ManyContractsRead(Sql("SELECT h.inv_id, h.keltdatum, h.inv_nr, h.sum - x.payed_in FROM inv_main_header h "
                            "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE %1 AND h.inv_id <> %2 "
                            "ORDER BY h.inv_id FOR UPDATE",
                            {OpenInvoiceCondition(Sql("h.befiz_azon = %1", {payerId})), exceptInvoiceId}))))
    return false;
  enum : int { kInvoiceId = 0, kIssued, kSerial, kOpen, kCount };
  for (const auto& r : rows)
    list.push_back(std::make_unique<TBefizetniValoSzamla>(IntAt(r.get(), kInvoiceId), DateAt(r.get(), kIssued),
                                                          IntAt(r.get(), kSerial), IntAt(r.get(), kOpen)));
  return true;
}

// False also stands for a failed read, so the answer proves only that an invoice is stornoed and
// never that it is not.
bool TPayments::IsInvoiceStornoed(int invoiceId) {
  int n = 0;
  return QueryInt(n, Sql("SELECT COUNT(*) FROM inv_main_header WHERE inv_id = %1 AND inv_type = 0 AND stornozott = 1",
                         {invoiceId})) &&
         n == 1;
}

// ------------------------------------------------------------- paid amount

bool TPayments::RecalcInvoicePaidAmount(int invoiceId) {
  // An issued invoice's total never changes: a negative one is refused
  // before anything is locked, so a caller's unit is not failed by it.
  int total = 0;
  // An invoice that is gone reads as -1 and is refused in the same way as a negative total.
  if (!QueryInt(total, Sql("SELECT IFNULL((SELECT sum FROM inv_main_header WHERE inv_id = %1), -1)", {invoiceId})))
    return false;
  if (total < 0) return Refuse(QStringLiteral("no paid amount is computed for a negative total: ") + Number(invoiceId));
  TPaymentUnit unit(*this);
  int paid = 0;
  // Replaces the total read above by the one from the locked row, so sum and limit belong to the
  // same state.
  if (!unit.Ok() || !LockPaidAmount(invoiceId, paid, total)) return false;
  // Each overpayment is subtracted once from the payment that produced it,
  // unless it was moved on by a transfer (the withdrawal row carries that);
  // a cash payout row of an overpayment is its overpayment going, not the invoice's money.
  int sum = 0;
  // For an invoice of 10000 with payments of 4000 and 7000, the second of which made an
  // overpayment of 1000, this gives 4000 + 6000 = 10000.
  if (!QueryInt(sum, Sql("SELECT IFNULL(SUM(b.payed_in - IFNULL((SELECT SUM(t.tulfiz_value) FROM inv_main_tulfizetes t "
                         "WHERE t.befiz_id = b.id AND NOT EXISTS (SELECT 1 FROM tulfiz_jovairas j "
                         "WHERE j.tulfiz_id = t.id AND j.kind = 'atvezetes')), 0)), 0) FROM inv_main_befizetes b "
                         "WHERE b.inv_id_primary_key = %1 AND NOT (b.tulfiz_id > 0 AND b.kp = 1)",
                         {invoiceId})))
    return false;
  // The result is kept between 0 and the total. std::clamp needs a lower bound that is not above
  // the upper one, which is a further reason for refusing negative totals before.
  const int recomputed = std::clamp(sum, 0, total);
  // The paid amount held in memory would no longer agree with the row, so later payments have to
  // read it again.
  ForgetFreshInvoice();
  return Execute(Sql("UPDATE inv_main_extra SET payed_in = %1 WHERE inv_main_id = %2", {recomputed, invoiceId})) &&
         unit.Commit();
}

bool TPayments::RecalcPaidAmountIfPositive(int invoiceId) {
  int total = 0;
  // The default here is 0, so a missing invoice is not passed over as a negative one but goes on
  // to RecalcInvoicePaidAmount, which refuses it.
  if (!QueryInt(total, Sql("SELECT IFNULL((SELECT sum FROM inv_main_header WHERE inv_id = %1), 0)", {invoiceId})))
    return false;
  return total < 0 || RecalcInvoicePaidAmount(invoiceId);
}

// ------------------------------------------------------------- roll-back

bool TPayments::PaymentMoneyMovedOn(int paymentId, bool& moved) {
  // Goes down level by level: from the payment to the credits its overpayment paid, and on to the
  // credits those made. If payment 10 was credited on as payments 11 and 12, the first round asks
  // about 10 and the second about 11 and 12. Withdrawals, transfers, corrections, overpayment
  // payouts and cash payouts on any level count as moved on.
  moved = false;
  QList<int> level{paymentId};
  // Credits made from credits: a chain is short, and a cycle cannot be written.
  for (int depth = 0; !level.isEmpty() && depth < 64; ++depth) {
    int n = 0;
    if (!QueryInt(n,
                  Sql("SELECT (SELECT COUNT(*) FROM inv_main_befizetes w WHERE w.original_trans_befiz_id IN (%1) "
                      "OR (w.id IN (%1) AND (w.original_trans_befiz_id > 0 OR w.korrekcios_inv_id > 0))) "
                      "+ (SELECT COUNT(*) FROM inv_main_trans r WHERE r.befiz_id IN (%1)) "
                      "+ (SELECT COUNT(*) FROM tulfiz_jovairas j JOIN inv_main_tulfizetes t ON t.id = j.tulfiz_id "
                      "WHERE t.befiz_id IN (%1)) "
                      "+ (SELECT COUNT(*) FROM inv_main_befizetes c JOIN inv_main_tulfizetes t ON t.id = c.tulfiz_id "
                      "WHERE t.befiz_id IN (%1) AND c.kp = 1)",
                      {SqlIntList(level)})))
      return false;
    // One such row is enough, because undoing the payment would then take back money that is no
    // longer where the booking put it.
    if (n > 0) {
      moved = true;
      return true;
    }
    TRowList rows;
    if (!QueryList(&rows, Sql("SELECT c.id FROM inv_main_befizetes c JOIN inv_main_tulfizetes t ON t.id = c.tulfiz_id "
                              "WHERE t.befiz_id IN (%1)",
                              {SqlIntList(level)})))
      return false;
    level.clear();
    for (const auto& r : rows) level << IntAt(r.get(), kOnlyColumn);
  }
  return true;
}

bool TPayments::CanRollBackPayment(int paymentId) {
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT tulfiz_id, kp, regram_export, konyvelesbe_feladva FROM inv_main_befizetes "
                            "WHERE id = %1",
                            {paymentId})) ||
      rows.empty())
    return false;
  const TMySQLRow* row = rows.front().get();
  enum : int { kOverpaymentId = 0, kCash, kLedgerExported, kBooked, kCount };
  // A credit from an overpayment is undone together with the payment it came from and not alone,
  // and a cash payment has a receipt that a deletion would leave behind.
  if (IntAt(row, kOverpaymentId) != 0 || IntAt(row, kCash) != 0) return false;
  // Rows that were exported or handed to bookkeeping stay, unless the setting allows their
  // roll-back; the zero timestamp means not handed over yet.
  if (!Settings().GetSetting(QStringLiteral("rollback_payments_exported")).AsBoolean() &&
      (IntAt(row, kLedgerExported) != 0 || TextAt(row, kBooked) != u"0000-00-00 00:00:00"))
    return false;
  // Starts as true, so a check that fails to answer cannot look like permission.
  bool moved = true;
  return PaymentMoneyMovedOn(paymentId, moved) && !moved;
}

bool TPayments::RollBackPayment(int paymentId) {
  bool moved = true;
  // Only the check for moved money is repeated here. The conditions on cash, credits and export
  // belong to CanRollBackPayment, so a caller that needs them has to ask it first.
  if (!PaymentMoneyMovedOn(paymentId, moved)) return false;
  if (moved)
    return Refuse(QStringLiteral("money of the payment was paid out, transferred or booked as a correction since: ") +
                  Number(paymentId));
  TPaymentUnit unit(*this);
  return unit.Ok() && RollBackOne(paymentId) && unit.Commit();
}

// Undoes one payment and, by calling itself, the credits its overpayment paid on other invoices.
// It opens no unit of its own, so it relies on RollBackPayment having one: a failure halfway must
// take back the deletions already made.
bool TPayments::RollBackOne(int paymentId) {
  TRowList rows;
  if (!QueryList(&rows,
                 Sql("SELECT b.payed_in, %2, "
                     "IFNULL((SELECT SUM(t.tulfiz_value) FROM inv_main_tulfizetes t WHERE t.befiz_id = b.id), 0), "
                     "b.tulfiz_id, b.kp FROM inv_main_befizetes b WHERE b.id = %1",
                     {paymentId, PaymentInvoiceId()})))
    return false;
  const TMySQLRow* row = rows.empty() ? nullptr : rows.front().get();
  enum : int { kAmount = 0, kInvoiceId, kOverpaid, kSource, kCash, kCount };
  if (!row || IntAt(row, kInvoiceId) <= 0)
    return Refuse(QStringLiteral("no payment or invoice to roll back: ") + Number(paymentId));
  const int amount = IntAt(row, kAmount);
  const int invoiceId = IntAt(row, kInvoiceId);
  const int overpaid = IntAt(row, kOverpaid);
  const int source = IntAt(row, kSource);
  const bool cash = IntAt(row, kCash) == 1;
  int paid = 0, total = 0;
  if (!LockPaidAmount(invoiceId, paid, total)) return false;
  TRowList credits;
  if (!QueryList(&credits, Sql("SELECT c.id FROM inv_main_befizetes c JOIN inv_main_tulfizetes t ON t.id = c.tulfiz_id "
                               "WHERE t.befiz_id = %1 ORDER BY c.id",
                               {paymentId})))
    return false;
  // The credits are found through the overpayment row, so they have to go before that row is
  // deleted below; otherwise they would stay on their invoices without a source.
  for (const auto& c : credits)
    if (!RollBackOne(IntAt(c.get(), kOnlyColumn))) return false;
  // A credit invoice's paid amount is negative: it goes back exactly, as the
  // recomputation (which refuses negative totals) will not mend it.
  const int restored = paid + overpaid - amount;
  ForgetFreshInvoice();
  if (!Execute(Sql("DELETE FROM inv_main_befizetes WHERE id = %1", {paymentId})) ||
      !Execute(Sql("UPDATE inv_main_extra SET payed_in = %1 WHERE inv_main_id = %2",
                   {total < 0 ? restored : std::max(0, restored), invoiceId})))
    return false;
  // A credit taken from an overpayment goes back to it.
  if (source > 0 && !cash && amount > 0 &&
      !Execute(Sql("UPDATE inv_main_tulfizetes SET tulfiz_dec = GREATEST(0, tulfiz_dec - %1) WHERE id = %2",
                   {amount, source})))
    return false;
  // The fee goes only while inv_nr is 0, which means no invoice has billed it yet; a billed one
  // stays with its invoice.
  if (!Execute(Sql("DELETE FROM inv_main_tulfizetes WHERE befiz_id = %1", {paymentId})) ||
      !Execute(Sql("DELETE FROM inv_kesedelmi_dijak WHERE befiz_id = %1 AND IFNULL(inv_nr, 0) = 0", {paymentId})))
    return false;
  // Runs last, because it sums the payment rows that are left. For a negative total it does
  // nothing, and the amount restored above stands.
  return RecalcPaidAmountIfPositive(invoiceId);
}

// Deletes only the payment row and its unbilled late fee. Unlike RollBackPayment it does not ask
// whether the money has moved on, and it leaves the invoice's paid amount, the overpayment and its
// credits untouched, so a caller has to bring those in order itself.
bool TPayments::ForceRollBackPayment(int paymentId) {
  TPaymentUnit unit(*this);
  return unit.Ok() && Execute(Sql("DELETE FROM inv_main_befizetes WHERE id = %1", {paymentId})) &&
         Execute(Sql("DELETE FROM inv_kesedelmi_dijak WHERE befiz_id = %1 AND IFNULL(inv_nr, 0) = 0", {paymentId})) &&
         unit.Commit();
}

}  // namespace ledvik
