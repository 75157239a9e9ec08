/*
 * Cancels or credits an issued invoice by writing a second document with reversed amounts, issued
 * at once or parked in inv_cache_web. StornoInvoiceOf loads and checks the invoice, then the
 * storno_cache setting picks CreateStornoInvoice or CreateStornoInCache; a parked document is
 * issued later by FinalizeStornoFromCache. Both ways of issuing meet in IssueStornoDocument, which
 * numbers, inserts and settles the document inside a payment unit its caller has opened. The
 * dialogs run before that unit opens, so the conditions are tested before them and again under the
 * lock.
 */
#include "data/invoices/Storno.h"

#include <algorithm>
#include <vector>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/DbInvoiceLookups.h"
#include "data/invoices/Finalisation.h"
#include "data/LineAmount.h"
#include "data/MoneyRules.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/payments/PayerLocks.h"
#include "data/payments/PaymentTransfers.h"
#include "data/payments/Payments.h"

namespace ledvik {

namespace {

// Borrowed, not owned: whoever installs a prompt must keep it alive until another, or null,
// replaces it. Both dialogs test it for null first.
TStornoPrompt* g_prompt = nullptr;


QString DialogDate(const QDate& d) { return d.toString(QStringLiteral("yyyy.MM.dd")); }

// Keeps an invalid QDate out of the INSERT statements: the date columns get DateZero() instead.
QDate ZeroIfUnset(const QDate& d) { return d.isValid() ? d : DateZero(); }

// The credit's performance and due dates, as the operator sets them (today's
// when the dialog is closed without OK or none is installed).
void AskCreditDates(TInvoice& inv, const QDate& today, const QDate& cancelledIssue, const QDate& cancelledFulfilment,
                    const QDate& cancelledDue) {
  TStornoDates dates;
  dates.issueLabel = DialogDate(cancelledIssue);
  dates.fulfilmentLabel = QStringLiteral("(eredeti számlán: ") + DialogDate(cancelledFulfilment) + u')';
  dates.dueLabel = QStringLiteral("(eredeti számlán: ") + DialogDate(cancelledDue) + u')';
  dates.fulfilment = dates.due = today;
  // The dialog edits the local copy only, so whatever was typed before a cancel is dropped and
  // both dates fall back to today.
  if (g_prompt && g_prompt->AskDates(dates)) {
    inv.FFulfilmentDate = dates.fulfilment;
    inv.FDueDate = dates.due;
  } else {
    inv.FFulfilmentDate = inv.FDueDate = today;
  }
}

// What the operator writes (prefilled); kept stays when the dialog is not
// ended with OK or none is installed.
QString AskComment(const TInvoice& inv, const QString& prefill, const QString& kept) {
  TStornoComment comment;
  comment.caption = inv.FCorrection ? QStringLiteral("Megjegyzés a jóváíró számlához")
                                    : QStringLiteral("Megjegyzés a stornó számlához");
  comment.text = prefill;
  if (g_prompt && g_prompt->AskComment(comment)) return comment.text;
  return kept;
}

}  // namespace

const QString kStornoTwice =
    QStringLiteral("A számlához már készült stornó vagy jóváíró számla, újabb nem készíthető!");
const QString kStornoPendingWaits =
    QStringLiteral("A számlához már vár egy stornó vagy jóváíró számla véglegesítésre az Előnézeti listában!");
const QString kStornoPendingGone =
    QStringLiteral("A függő stornó / jóváíró számlát időközben már kiállították vagy törölték.");

TStornoPrompt* SetStornoPrompt(TStornoPrompt* prompt) {
  TStornoPrompt* previous = g_prompt;
  g_prompt = prompt;
  return previous;
}

// Takes what stands before the first space: "3 db" gives 3. A text that is not a whole number
// there, such as "2,5 db" or an empty one, gives 0, which IssueStornoDocument takes as nothing to
// put back into stock.
int LeadingQuantity(const QString& quantityText) {
  bool ok = false;
  const int n = quantityText.section(u' ', 0, 0).toInt(&ok);
  return ok ? n : 0;
}

// Works on the text, so the formatting of the price survives: "1 200" becomes "-1 200" and "-500"
// becomes "500". Only a minus in the very first position counts as a sign.
QString NegatedPriceText(const QString& text) {
  return text.startsWith(u'-') ? text.mid(1) : QStringLiteral("-") + text;
}

// A failed read answers false as well, so false does not prove that the invoice is barred. This
// takes no lock; the binding test is RefusalFor, repeated inside the transaction.
bool TStorno::CanStorno(int invoiceId) {
  TSql sql = Sql("SELECT COUNT(*) FROM inv_main_header WHERE inv_id = %1 AND inv_type = 0 AND storno = 0 "
                 "AND stornozott = 0",
                 {invoiceId});
  // With the setting off, an invoice already handed to bookkeeping or exported does not qualify:
  // the zero timestamp and regram_export = 0 mark one that has not gone out yet.
  if (!Settings().GetSetting(QStringLiteral("storno_invoice_exported")).AsBoolean())
    sql += TSql(" AND konyvelesbe_feladva = '0000-00-00 00:00:00' AND regram_export = 0");
  TRowList rows;
  return QueryList(&rows, sql) && !rows.empty() && IntAt(rows.front().get(), kOnlyColumn) > 0;
}

// Searches the invoices of any company (-1). When two companies share the serial and year the
// answer is Ambiguous, and nothing is cancelled; newId then stays -1, as it does when the invoice
// is missing or unreadable.
bool TStorno::StornoInvoice(int serial, int year, int& newId, bool credit, const QString& comment) {
  newId = -1;
  int id = 0;
  return FIssuedInvoices.FindInvoiceId(serial, year, -1, id) == TIssuedInvoices::TInvoiceFind::Found &&
         StornoInvoiceOf(id, newId, credit, comment);
}

// True only when a document was made. On false, newId tells the cases apart: kStornoRefused when a
// rule forbids it and the reason was logged, kStornoFailed when the invoice could not be loaded or
// checked.
bool TStorno::StornoInvoiceOf(int id, int& newId, bool credit, const QString& comment) {
  newId = kStornoFailed;
  TInvoice invoice;
  if (id <= 0 || !FIssuedInvoices.LoadInvoice(invoice, id) || !FIssuedInvoices.LoadInvoiceItems(invoice))
    return false;
  const bool cache = Settings().GetSetting(QStringLiteral("storno_cache")).AsBoolean();
  // Refused before the operator is asked anything; asked again under the lock.
  QString refusal;
  // Passing cache as the pending argument means a waiting document blocks a new one only while
  // stornos go through the cache.
  if (!RefusalFor(id, false, cache, refusal)) return false;
  if (!refusal.isEmpty()) {
    newId = Refused(refusal);
    return false;
  }
  if (credit)
    invoice.FCorrection = true;
  else
    invoice.FStorno = 1;
  newId = cache ? CreateStornoInCache(invoice, comment) : CreateStornoInvoice(invoice, comment);
  return newId > 0;
}

// Two answers in one: the return value says whether the check could be made, refusal whether the
// document is forbidden. A caller may go on only with true and an empty refusal. A missing invoice
// counts as a failed check, not as a refusal. kind, when given, receives inv_type from the same
// row.
bool TStorno::RefusalFor(int invoiceId, bool lock, bool pending, QString& refusal, int* kind) {
  refusal.clear();
  TRowList rows;
  // The lock clause is added only when the caller asks for it and the connection reports
  // Locking(); otherwise %2 is filled with nothing and this is a plain read.
  if (!QueryList(&rows, Sql("SELECT stornozott, korrekciozott, inv_type FROM inv_main_header WHERE inv_id = %1%2",
                            {invoiceId, lock && Connection().Locking() ? TSql(" FOR UPDATE") : TSql()})))
    return false;
  if (rows.empty()) {
    Connection().NoteError(QStringLiteral("ERROR: no invoice to cancel: ") + QString::number(invoiceId));
    return false;
  }
  enum : int { kStornoed = 0, kCorrected, kInvoiceType, kCount };
  const TMySQLRow* row = rows.front().get();
  if (kind) *kind = IntAt(row, kInvoiceType);
  // One storno or credit per invoice: a second would cancel or credit it twice.
  if (IntAt(row, kStornoed) == 1 || IntAt(row, kCorrected) == 1) {
    refusal = kStornoTwice;
    return true;
  }
  if (!pending) return true;
  // Read after the lock: a document another copy made meanwhile is seen.
  int waiting = 0;
  if (!QueryInt(waiting, Sql("SELECT COUNT(*) FROM inv_cache_web WHERE original_stornozott_inv_id = %1", {invoiceId})))
    return false;
  if (waiting > 0) refusal = kStornoPendingWaits;
  return true;
}

// there is meaningful only when the return value is true; a failed read also leaves it false, so
// callers must test the result first or a database error would look like a document already
// issued.
bool TStorno::PendingThere(int webId, bool lock, bool& there) {
  there = false;
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT inv_id FROM inv_cache_web WHERE inv_id = %1%2",
                            {webId, lock && Connection().Locking() ? TSql(" FOR UPDATE") : TSql()})))
    return false;
  there = !rows.empty();
  return true;
}

// The refusal is logged here, and the callers write their own failure line only for kStornoFailed,
// so a refusal is not logged a second time as a database failure. NoteError lets the caller show
// the reason through the connection's last error.
int TStorno::Refused(const QString& refusal) {
  Log(refusal);
  Connection().NoteError(refusal);
  return kStornoRefused;
}

// Turns the loaded invoice into its own counter-document in place. The old dates and total are
// copied first because the fields holding them are overwritten below. Callers that still need the
// cancelled invoice's serial, issue date or total must save them before calling. FInvoiceId keeps
// the old id until the insert replaces it.
void TStorno::NegateForStorno(TInvoice& inv, const QString& comment) {
  const QDate cancelledIssue = inv.FIssueDate, cancelledFulfilment = inv.FFulfilmentDate,
              cancelledDue = inv.FDueDate;
  const int cancelledSum = inv.FTotal;
  inv.FOriginalStornoedId = inv.FInvoiceId;
  inv.FStornoCode = inv.FSerial;
  inv.FStornoDate = cancelledIssue;
  inv.FTotal = -cancelledSum;
  const QString minus = QString::fromUtf16(kMinuszPrefix);
  // The words must follow the sign. A total of 12000 becomes -12000 and its text gains the prefix;
  // a total of -5000 becomes 5000 and its text loses the prefix it had. A zero total changes
  // neither.
  if (cancelledSum < 0) {
    const qsizetype at = inv.FTotalText.indexOf(minus);
    if (at >= 0) inv.FTotalText.remove(at, minus.size());
  }
  if (inv.FTotal < 0) inv.FTotalText = minus + inv.FTotalText;
  inv.FRounding = -inv.FRounding;
  const QDate today = FContext.Today();
  inv.FIssueDate = today;
  // Cash is due on the day of issue, other pay modes SzolgFizHat days later: with 8 days, an issue
  // on the 1st is due on the 9th. For a credit, AskCreditDates replaces this value.
  inv.FDueDate = inv.FPayMode == kPayModeCash
                     ? today
                     : today.addDays(Settings().GetSetting(QStringLiteral("SzolgFizHat")).AsInteger());
  // Cancelling a credit note of the past is always a credit.
  if (cancelledSum < 0) {
    // Must come before the dialogs: it can turn a requested storno into a credit, and FCorrection
    // decides whether the dates are asked and which caption the comment dialog shows.
    inv.FCorrection = true;
    inv.FStorno = 0;
    inv.FOmit = 0;
  }
  if (inv.FCorrection) AskCreditDates(inv, today, cancelledIssue, cancelledFulfilment, cancelledDue);
  // A comment handed in skips the dialog. Otherwise the invoice's own comment is offered as a
  // start, and leaving the dialog without OK gives an empty comment, not the old one.
  inv.FComment = comment.isEmpty() ? AskComment(inv, inv.FComment, comment) : comment;
  inv.FEInvoiceSync = inv.FEInvoice == 2 ? 1 : 0;
  // The sign goes on the unit price and the amounts, while the quantity stays as it was: 2 at 1000
  // is 2000, its reversal 2 at -1000 is -2000. IssueStornoDocument relies on this when it adds the
  // quantity back to stock.
  for (auto& it : inv.FItems) {
    it->FUnitPriceText = NegatedPriceText(it->FUnitPriceText);
    it->FNet = -it->FNet;
    it->FVat = -it->FVat;
    it->FGross = -it->FGross;
  }
}

// Writes head and lines to the cache tables or to the real ones; the column lists are shared, so
// both table pairs must have every column named here. It opens no transaction itself: a failure at
// a later line leaves the head and earlier lines inserted, and the caller must then not commit.
int TStorno::InsertStornoDocument(TInvoice& inv, bool pending) {
  TMySQLConnection& conn = Connection();
  DbInvoiceLookups lookups(conn);
  // Holds lookups by reference, so it must not outlive this function's local object; both number
  // texts are built while it exists.
  const CompanyPrefixLookup prefixOf = [&lookups](int companyId) { return lookups.CompanyPrefix(companyId); };
  inv.FKind = kInvoiceNormal;
  inv.FYear = inv.FIssueDate.year();
  inv.FNumberText = inv.GetFullNumber(false, prefixOf);
  inv.FShortNumberText = inv.GetFullNumber(true, prefixOf);
  const int user = Settings().UserId();
  const TSql headerTable = pending ? TSql("inv_cache_web") : TSql("inv_main_header");
  const TSql itemTable = pending ? TSql("inv_cache_items_web") : TSql("inv_header_items");
  const TSql header = Sql(
      "INSERT INTO %1 SET client_name = %2, client_addr1 = %3, client_addr2 = %4, client_postname = %5, "
      "client_postaddr1 = %6, client_postaddr2 = %7, paymode = %8, keltdatum = %9, szolgdatum = %10, "
      "fizhatdatum = %11, inv_nr = %12, serv_name = %13, serv_addr1 = %14, serv_addr2 = %15, serv_phone = %16, "
      "serv_bank = %17, serv_bankszamla = %18, serv_taxnr = %19, sum = %20, sumtext = %21, befiz_azon = %22, "
      "szolg_start = %23, szolg_finish = %24, balance = %25, storno = %26, storno_code = %27, storno_datum = %28, "
      "lejart = %29, korrekcios = %30, user_id = %31, einvoice = %32, einvoice_sync = %33, location_id = %34, "
      "kerekites = %35, creation_time = NOW(), company_id = %36, szamlaszam = %37, szamlaszam_rovid = %38, "
      "inv_year_nr = %39, comment = %40, original_stornozott_inv_id = %41, adoszam = %42, inv_type = 0",
      {headerTable, SqlText(inv.FClientName), SqlText(inv.FClientAddress1), SqlText(inv.FClientAddress2),
       SqlText(inv.FPostalName), SqlText(inv.FPostalAddress1), SqlText(inv.FPostalAddress2), inv.FPayMode,
       SqlDate(inv.FIssueDate), SqlDate(ZeroIfUnset(inv.FFulfilmentDate)), SqlDate(ZeroIfUnset(inv.FDueDate)),
       inv.FSerial, SqlText(inv.FProviderName), SqlText(inv.FProviderAddress1), SqlText(inv.FProviderAddress2),
       SqlText(inv.FProviderPhone), SqlText(inv.FProviderBank), SqlText(inv.FProviderAccount),
       SqlText(inv.FProviderTaxNumber), inv.FTotal, SqlText(inv.FTotalText), inv.FPayerId,
       SqlDate(ZeroIfUnset(inv.FPeriodStart)), SqlDate(ZeroIfUnset(inv.FPeriodEnd)), inv.FBalance, inv.FStorno,
       inv.FStornoCode, SqlDate(ZeroIfUnset(inv.FStornoDate)), inv.FOverdue, inv.FCorrection ? 1 : 0, user,
       inv.FEInvoice, inv.FEInvoiceSync, inv.FLocationId, SqlAmount(inv.FRounding), inv.FCompanyId,
       SqlText(inv.FNumberText), SqlText(inv.FShortNumberText), inv.FYear, SqlText(inv.FComment),
       inv.FOriginalStornoedId, SqlText(inv.FTaxNumber)});
  const int id = conn.InsertGetId(header, TSql());
  if (id <= 0) return -1;
  // From here inv carries the new document's id. FinalizeStornoFromCache puts the pending id back
  // when the issue does not succeed.
  inv.FInvoiceId = id;
  for (const auto& it : inv.FItems) {
    if (!Execute(Sql("INSERT INTO %1 (inv_id, szj, nev, mennyiseg, egysegar, kedvezmeny, netto, afakulcs, afaosszeg, "
                     "brutto, ctrnr, loginname, item_start, item_end, special_text, user_id, menny_ertek, "
                     "menny_mertek, package_id, tetel_id) VALUES (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, "
                     "%13, %14, %15, %16, %17, %18, %19, %20, %21)",
                     {itemTable, id, SqlText(it->FCode), SqlText(it->FName), SqlText(it->FQuantityText),
                      SqlText(it->FUnitPriceText), SqlText(it->FDiscountText), SqlAmount(it->FNet), it->FVatRate,
                      SqlAmount(it->FVat), SqlAmount(it->FGross), SqlText(it->FContractNumber),
                      SqlText(it->FLoginName), SqlDate(ZeroIfUnset(it->FStartDate)),
                      SqlDate(ZeroIfUnset(it->FEndDate)), SqlText(it->FSpecialText), user,
                      SqlText(it->FQuantityValue), SqlText(it->FQuantityUnit), it->FPackageId,
                      it->FCatalogueItemId})))
      return -1;
  }
  return id;
}

int TStorno::IssueStornoDocument(TInvoice& inv, const QDate& cancelledIssueDate, int cancelledSerial,
                                 int cancelledSum) {
  // The cancelled invoice is locked and read again: it is cancelled or
  // credited once, and its payments are those recorded up to this moment.
  int paid = 0, total = 0, kind = 0;
  QString refusal;
  // The waiting document is not looked for here (pending is false): when a pending storno is being
  // issued, its own row was deleted just before in the same unit. paid is passed on to
  // FinishStornoInvoice for the overpayment.
  if (!FPayments.LockPaidAmount(inv.FOriginalStornoedId, paid, total) ||
      !RefusalFor(inv.FOriginalStornoedId, true, false, refusal, &kind))
    return kStornoFailed;
  if (!refusal.isEmpty()) return Refused(refusal);
  // Drawn only after the refusal check, so a refused document takes no number. It must also
  // precede the insert, which builds the number texts and stores inv_nr.
  inv.FSerial = FFinalisation.NextInvoiceNumber(inv.FCompanyId);
  if (inv.FSerial < 0) return kStornoFailed;
  const int id = InsertStornoDocument(inv, false);
  if (id <= 0) return kStornoFailed;
  // Returns the goods to stock: a line of "3 db" adds 3 to darab. Lines without a catalogue item
  // or without a readable whole quantity are passed over, and an item that the tipus and flag
  // conditions exclude is simply not updated, which is no failure.
  for (const auto& it : inv.FItems) {
    const int quantity = LeadingQuantity(it->FQuantityText);
    if (it->FCatalogueItemId >= 1 && quantity != 0 &&
        !Execute(Sql("UPDATE inv_cache_extra_items SET darab = darab + %1 WHERE id = %2 AND tipus = 0 AND flag = 0",
                     {quantity, it->FCatalogueItemId})))
      return kStornoFailed;
  }
  // The print bookkeeping row of the new invoice starts with nothing printed and nothing paid in;
  // its print limit comes from SzolgCount.
  if (!Execute(Sql("INSERT INTO inv_main_extra (inv_main_id, print_count, print_max, print_copy_count, payed_in, "
                   "user_id) VALUES (%1, 0, %2, 0, 0, %3)",
                   {id, Settings().GetSetting(QStringLiteral("SzolgCount")).AsInteger(), Settings().UserId()})))
    return kStornoFailed;
  if (!FinishStornoInvoice(kind, cancelledSerial, cancelledIssueDate, inv.FOriginalStornoedId, inv.FCorrection,
                           inv.FIssueDate, inv.FSerial, inv.FPayerId, id, paid, inv.FNumberText, cancelledSum,
                           inv.FLocationId))
    return kStornoFailed;
  return id;
}

int TStorno::CreateStornoInvoice(TInvoice& inv, const QString& comment) {
  // Saved before NegateForStorno replaces the issue date and the total, and before
  // IssueStornoDocument gives inv a new serial. They are needed later to find the fees and name
  // the cancelled invoice in the log.
  const QDate cancelledIssue = inv.FIssueDate;
  const int cancelledSerial = inv.FSerial, cancelledSum = inv.FTotal;
  // The dialogs come before the transaction: nothing is held while the operator decides.
  NegateForStorno(inv, comment);
  int id = kStornoFailed;
  {
    TPayments::TPaymentUnit unit(FPayments);
    // The payer's lock first, as every booking of the payer's money takes it.
    if (unit.Ok() && FPayerLocks.LockPayer(inv.FPayerId))
      id = IssueStornoDocument(inv, cancelledIssue, cancelledSerial, cancelledSum);
    // An id counts only once the unit is committed; a failed commit must not hand the caller the
    // id of a row that was not kept.
    if (id > 0 && !unit.Commit()) id = kStornoFailed;
  }
  if (id == kStornoFailed)
    Log(QStringLiteral("A stornó számla nem készült el (") + QString::number(inv.FOriginalStornoedId) +
        QStringLiteral("): ") + Connection().LastError());
  return id;
}

int TStorno::CreateStornoInCache(TInvoice& inv, const QString& comment) {
  NegateForStorno(inv, comment);
  // Only after NegateForStorno, which copies the old serial into FStornoCode. The parked document
  // has no number of its own yet; one is drawn when it is issued.
  inv.FSerial = 0;
  int id = kStornoFailed;
  {
    // The invoice's header row is locked first: of two copies, the second
    // finds the first one's pending document.
    TTransaction transaction(Connection());
    QString refusal;
    if (transaction.Ok() && RefusalFor(inv.FOriginalStornoedId, true, true, refusal))
      id = refusal.isEmpty() ? InsertStornoDocument(inv, true) : Refused(refusal);
    if (id > 0 && !transaction.Commit()) id = kStornoFailed;
  }
  if (id == kStornoFailed)
    Log(QStringLiteral("A stornó számla nem került az előnézetbe (") + QString::number(inv.FOriginalStornoedId) +
        QStringLiteral("): ") + Connection().LastError());
  return id;
}

// Appends to list without clearing it. With storno_cache off it succeeds and adds nothing. If the
// lines of one document cannot be read it returns false, and the documents read before it stay in
// the list.
bool TStorno::LoadPendingStornoInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int webCacheId) {
  if (!Settings().GetSetting(QStringLiteral("storno_cache")).AsBoolean()) return true;
  TRowList headers;
  const int payMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  if (!QueryList(&headers, PendingStornoHeaderSQL(payMode, webCacheId))) return false;
  const bool byClientId = Settings().GetSetting(QStringLiteral("csop_besz_client_id")).AsBoolean();
  for (const auto& h : headers) {
    auto inv = std::make_unique<TInvoice>();
    ReadInvoiceHeader(*inv, *h, byClientId);
    TRowList items;
    // For these headers FInvoiceId is the inv_id of the cache table, so it selects lines from
    // inv_cache_items_web, not those of an issued invoice.
    if (!QueryList(&items, PendingStornoItemsSQL(inv->FInvoiceId))) return false;
    for (const auto& r : items) ReadInvoiceItem(*inv, *r);
    inv->SortItems();
    list.push_back(std::move(inv));
  }
  return true;
}

// For discarding a document that will not be issued. FinalizeStornoFromCache runs the same two
// deletes itself, because there they must be committed together with the new invoice.
bool TStorno::DeletePendingStorno(int webId) {
  TTransaction transaction(Connection());
  return transaction.Ok() && Execute(Sql("DELETE FROM inv_cache_web WHERE inv_id = %1", {webId})) &&
         Execute(Sql("DELETE FROM inv_cache_items_web WHERE inv_id = %1", {webId})) && transaction.Commit();
}

bool TStorno::StorePendingStornoHead(int webId, qint64 sum, const QString& sumText, double rounding) {
  return Execute(Sql("UPDATE inv_cache_web SET sum = %1, pu_rendezendo = %2, sumtext = %3, "
                     "kerekites = %4 WHERE inv_id = %5",
                     {int(sum), int(sum), SqlText(sumText), SqlAmount(rounding), webId}));
}

// Issues a parked document. Its amounts were reversed when it was parked and must not be negated
// again; only dates, references and comment are brought up to date here. Returns the new invoice's
// id, kStornoRefused or kStornoFailed.
int TStorno::FinalizeStornoFromCache(TInvoice& pending) {
  const int webId = pending.FInvoiceId;
  // A document issued or deleted meanwhile, or an invoice cancelled since,
  // is refused before the operator is asked anything.
  bool there = false;
  QString refusal;
  TInvoice cancelled;
  // The order matters: a document that is gone skips the other reads and is no failure, and the
  // cancelled invoice is loaded only when nothing refuses the issue. The branch is therefore
  // entered only on a failed read.
  if (!PendingThere(webId, false, there) ||
      (there && !RefusalFor(pending.FOriginalStornoedId, false, false, refusal)) ||
      (there && refusal.isEmpty() && !FIssuedInvoices.LoadInvoice(cancelled, pending.FOriginalStornoedId))) {
    Log(QStringLiteral("A stornózandó számla nem olvasható (") + QString::number(pending.FOriginalStornoedId) +
        QStringLiteral("): ") + Connection().LastError());
    return kStornoFailed;
  }
  if (!there) return Refused(kStornoPendingGone);
  if (!refusal.isEmpty()) return Refused(refusal);
  const QDate today = FContext.Today();
  // The document may have waited for days, so it is dated on the day of issue. A cash document
  // becomes due that day too; another keeps the due date stored with it, unless it is a credit,
  // whose dates are asked below.
  pending.FIssueDate = today;
  if (pending.FPayMode == kPayModeCash) pending.FDueDate = today;
  pending.FEInvoiceSync = pending.FEInvoice == 2 && pending.FPayMode != kPayModeCash ? 1 : 0;
  pending.FStornoDate = cancelled.FIssueDate;
  pending.FStornoCode = cancelled.FSerial;
  if (pending.FCorrection)
    AskCreditDates(pending, today, cancelled.FIssueDate, cancelled.FFulfilmentDate, cancelled.FDueDate);
  // Prefill and fallback are the same text, so leaving this dialog without OK keeps the comment
  // stored with the pending document.
  pending.FComment = AskComment(pending, pending.FComment, pending.FComment);
  int id = kStornoFailed;
  {
    TPayments::TPaymentUnit unit(FPayments);
    // The pending row is locked first, and goes with the issue: of two copies
    // the second finds it gone, and a document issued once is pending no more.
    if (unit.Ok() && FPayerLocks.LockPayer(pending.FPayerId) && PendingThere(webId, true, there)) {
      if (!there) {
        id = Refused(kStornoPendingGone);
      } else if (Execute(Sql("DELETE FROM inv_cache_web WHERE inv_id = %1", {webId}))) {
        // A second guard besides the row lock, which PendingThere takes only when the connection
        // reports Locking(). Whoever deletes the row issues the document; a copy that deletes none
        // is refused.
        if (Connection().AffectedRows() != 1)
          id = Refused(kStornoPendingGone);
        else if (Execute(Sql("DELETE FROM inv_cache_items_web WHERE inv_id = %1", {webId})))
          id = IssueStornoDocument(pending, cancelled.FIssueDate, cancelled.FSerial, cancelled.FTotal);
      }
    }
    if (id > 0 && !unit.Commit()) id = kStornoFailed;
  }
  // The insert may already have put the new invoice's id into pending, though nothing was
  // committed. Restoring webId lets the caller go on treating it as the parked document, for
  // instance to try again.
  if (id <= 0) {
    pending.FInvoiceId = webId;
    if (id == kStornoFailed)
      Log(QStringLiteral("A függő stornó számla nem véglegesíthető (") + QString::number(webId) +
          QStringLiteral("): ") + Connection().LastError());
  }
  return id;
}

// Settles what hung on the cancelled invoice: late fees, one-off services, its mark and its
// payments. serial and issueDate belong to the cancelled invoice, newSerial and newIssueDate to
// the new one. A fee is matched by text such as "(2024/000123)" in a line's name; GREATEST keeps a
// serial longer than six digits whole, since LPAD would cut it.
bool TStorno::FinishStornoInvoice(int kind, int serial, const QDate& issueDate, int cancelledId, bool credit,
                                  const QDate& newIssueDate, int newSerial, int payerId, int newId, int paidAmount,
                                  const QString& numberText, int cancelledSum, int locationId) {
  (void)cancelledSum;  // what is undone follows the payments themselves
  // IssueStornoDocument calls this with a unit already open on the same FPayments, so this one is
  // nested, and the caller's own Commit still has to follow.
  TPayments::TPaymentUnit unit(FPayments);
  if (!unit.Ok()) return false;
  // A fee row names the invoice that billed it by number, day and payer
  // only. When the payer holds another live invoice of that number and day
  // (another company's counter), the fee is this invoice's when one of its
  // late-fee lines names the late invoice the fee was charged for.
  if (kind == kInvoiceNormal &&
      // The columns hold no NULL: 0 and the zero date, which every reader of
      // open fees takes for "not invoiced" alike.
      !Execute(Sql("UPDATE inv_kesedelmi_dijak k SET k.inv_nr = 0, k.keltdatum = '0000-00-00', k.flag = 0 "
                   "WHERE k.inv_nr = %1 AND k.keltdatum = %2 AND k.client_id = %3 AND (NOT EXISTS (SELECT 1 "
                   "FROM inv_main_header o WHERE %4 AND o.keltdatum = %2 AND o.befiz_azon = %3 AND o.inv_id <> %5 "
                   "AND o.storno = 0 AND o.stornozott = 0) OR EXISTS (SELECT 1 FROM inv_header_items i "
                   "WHERE i.inv_id = %5 AND i.package_id = %6 AND LOCATE(CONCAT('(', YEAR(k.keso_keltdatum), '/', "
                   "LPAD(k.keso_inv_nr, GREATEST(6, LENGTH(k.keso_inv_nr)), '0'), ')'), i.nev) > 0))",
                   {serial, SqlDate(issueDate), payerId, InvoiceOfNumber("o", serial, issueDate.year()), cancelledId,
                    int(kPackageLateInterest)})))
    return false;
  // Cuts the link to the cancelled invoice, so these one-off services no longer count as billed by
  // it.
  if (!Execute(Sql("UPDATE inv_services_once SET inv_cache_id = 0, inv_id = 0 WHERE inv_id = %1", {cancelledId})))
    return false;
  // RefusalFor reads exactly these two marks, so setting one in the same unit as the insert is
  // what stops a second storno or credit of this invoice.
  if (!(credit ? MarkCorrected(cancelledId) : MarkStornoed(cancelledId))) return false;
  WriteOperatorLog(Connection(), Settings(),
                   (credit ? QStringLiteral("Számla korrekciózva (") : QStringLiteral("Számla stornózva (")) +
                       QString::number(newIssueDate.year()) + QStringLiteral(" / ") +
                       IntToStrPadLeft(newSerial, 6, u'0') + QStringLiteral(", eredeti számla: ") +
                       YearSerialText(issueDate.year(), serial) + u')',
                   QStringLiteral("chng_invoice"), locationId, payerId);
  // A credit leaves the money to BookCorrectionPayment. For a storno with nothing paid there is
  // nothing to turn into an overpayment, and the branch is skipped.
  if (credit) {
    if (!FPaymentTransfers.BookCorrectionPayment(cancelledId, newId)) return false;
  } else if (paidAmount > 0) {
    // What is paid on the cancelled invoice becomes the payer's credit: its
    // paid amount, read under its lock, no more and no less. It goes to the
    // payments still on it, newest first, each at most what of it is neither
    // an overpayment already nor taken back off this invoice by a transfer
    // (whose money the transfer parked); what is left goes to the newest.
    TRowList payments;
    // What is still on the invoice, per payment: 10000 paid in, 3000 of it already an overpayment
    // and a transfer row of -2000 leave 5000. IFNULL is needed because SUM over no rows is NULL
    // and would make the whole result NULL.
    if (!QueryList(&payments, Sql("SELECT b.id, b.payed_in - IFNULL((SELECT SUM(t.tulfiz_value) FROM "
                                  "inv_main_tulfizetes t WHERE t.befiz_id = b.id), 0) + IFNULL((SELECT "
                                  "SUM(w.payed_in) FROM inv_main_befizetes w WHERE w.original_trans_befiz_id = b.id "
                                  "AND w.inv_id_primary_key = b.inv_id_primary_key AND w.paymode = 8), 0), b.paymode "
                                  "FROM inv_main_befizetes b WHERE b.inv_id_primary_key = %1 AND b.payed_in > 0 "
                                  "ORDER BY b.id DESC",
                                  {cancelledId})))
      return false;
    enum { PaymentId = 0, StillOnInvoice, PayMode, Count };
    std::vector<int> shares(payments.size(), 0);
    int left = paidAmount;
    // Example: payments still holding 4000, 3000 and 5000, newest first. With 10000 paid the
    // shares are 4000, 3000 and 3000. With 15000 they are 4000, 3000 and 5000, and the remaining
    // 3000 is added to the newest, making it 7000.
    for (size_t i = 0; i < payments.size() && left > 0; ++i) {
      // The lower bound turns a negative remainder into no share. The loop condition keeps left
      // above 0, which clamp needs for its bounds to be in order.
      shares[i] = std::clamp(IntAt(payments[i].get(), StillOnInvoice), 0, left);
      left -= shares[i];
    }
    if (!payments.empty()) shares.front() += left;
    // One overpayment per payment with a share, tied to that payment's id and pay mode, so a later
    // run of the query above sees it as already taken.
    for (size_t i = 0; i < payments.size(); ++i)
      if (shares[i] > 0 && !FPayments.AddOverpayment(payerId, serial, IntAt(payments[i].get(), PaymentId), issueDate,
                                                     shares[i], nullptr, IntAt(payments[i].get(), PayMode)))
        return false;
  }
  WriteAppLog((credit ? QStringLiteral("jovairo invoice created (") : QStringLiteral("storno invoice created (")) +
                  numberText + u')',
              QStringLiteral("operation"));
  return unit.Commit();
}

bool TStorno::MarkStornoed(int invoiceId) {
  return Execute(Sql("UPDATE inv_main_header SET stornozott = 1 WHERE inv_id = %1", {invoiceId}));
}

bool TStorno::MarkCorrected(int invoiceId) {
  return Execute(Sql("UPDATE inv_main_header SET korrekciozott = 1 WHERE inv_id = %1", {invoiceId}));
}

}  // namespace ledvik
