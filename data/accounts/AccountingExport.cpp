/*
 * Reads invoices, VAT sums and payments of a date range for the ledger export, and keeps track of
 * which records have gone out. The lasting state is the regram_export column of invoices and
 * payments, plus the two claim tables that reserve records while a file is being written. Claim
 * locks and checks the records and stores the reservation; SetClaimWritten then notes that the
 * file exists. FinishClaim and ReleaseClaim both run through EndClaim, which takes the claim's
 * row, sets the marks if asked and deletes the claim. The marking methods that take rows or ids
 * can also be used without a claim.
 */
#include "data/accounts/AccountingExport.h"

#include <QSet>
#include <QSysInfo>

#include <algorithm>

#include "core/Codec.h"
#include "core/Dates.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MoneyRules.h"
#include "data/Invoice.h"
#include "data/accounts/Receivables.h"

namespace ledvik {

namespace {

// The label of the issuing companies other than the provider itself.
QString OtherCompanyLabel(const InstallConfig& config) {
  const QString label = config.SecondCompanyLabel();
  return label.isEmpty() ? QStringLiteral("Második cég") : label;
}

// These words are stored in the kind columns of both claim tables and compared again by
// TakeClaimRow, so changing one would cut open claims off from their kind.
QString KindText(TExportKind kind) {
  return kind == TExportKind::Invoices ? QStringLiteral("invoices") : QStringLiteral("payments");
}

TSql MarkUpdate(TExportKind kind) {
  return kind == TExportKind::Invoices ? TSql("UPDATE inv_main_header SET regram_export = 1 WHERE inv_id IN ")
                                       : TSql("UPDATE inv_main_befizetes SET regram_export = 1 WHERE id IN ");
}

// A file name as the session (Latin-2) can store it: "%" and every
// character Latin-2 lacks as the %XX of its UTF-8 bytes; and back.
QString StoredFileName(const QString& name) {
  QString out;
  // Going by whole code points keeps a character outside the 16-bit range in one piece; its two
  // surrogate halves could not be turned into UTF-8 separately.
  for (const char32_t c : name.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    // The percent sign is escaped too, or a name that really contains "%41" would come back as
    // "A". So "a%b" is stored as "a%25b", and a euro sign, which Latin-2 lacks, as "%E2%82%AC".
    if (c != U'%' && CanEncode(CodePage::Latin2, one)) {
      out += one;
      continue;
    }
    // The cast to unsigned matters where char is signed: byte E2 would otherwise be formatted as a
    // negative number. The padding gives each byte its two digits.
    for (const char byte : one.toUtf8())
      out += u'%' + QString::number(static_cast<unsigned char>(byte), 16).rightJustified(2, u'0').toUpper();
  }
  return out;
}
QString FileNameFromStored(const QString& stored) {
  // Characters stored literally become UTF-8 bytes first, so they and the decoded %XX bytes form
  // one UTF-8 sequence that is converted in a single step.
  return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toUtf8()));
}

// The columns of LoadClaims.
namespace claim_col {
enum : int { Id = 0, Month, FileName, Digest, Workstation, UserName, ClaimedAt, Written, Live, Records, ColumnCount };
}

}  // namespace

void SetCashReceiptNumber(TRegramBefiz& payment, const TRowList& receipts) {
  // The receipt carries the paid invoice's number as text, so the payment's year and serial are
  // put into the same form once, before the loop compares them.
  const QString numberText = YearSerialText(payment.InvoiceYear(), payment.InvoiceNumber());
  const QDate day = DateAt(&payment, regram_col::kPaymentDate);
  for (const auto& r : receipts) {
    if (IntAt(r.get(), receipt_col::Sum) == payment.Amount() && DateAt(r.get(), receipt_col::IssueDate) == day &&
        TextAt(r.get(), receipt_col::InvoiceCode) == numberText) {
      payment.FCashReceiptNumber =
          QStringLiteral("P") + YearSerialText(IntAt(r.get(), receipt_col::Year), IntAt(r.get(), receipt_col::Serial));
      return;
    }
  }
}

bool TAccountingExport::LoadActiveClientPids(TRowList* list) {
  return QueryList(list, "SELECT id, pid FROM clients WHERE client_status = 'active' AND pid <> 0 ORDER BY id");
}

// The open amount is the total less what was paid: 10000 with 4000 paid gives 6000. The last
// payment date is filled when the paid sum reaches the total and is NULL otherwise. An invoice
// without an inv_main_extra row is left out by the inner join. Exported invoices come back too,
// with their mark in the last column, so the caller has to look at it.
bool TAccountingExport::LoadInvoicesForExport(TRowList* list, const QDate& start, const QDate& end) {
  const int systemPayMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  return QueryList(
      list,
      Sql("SELECT h.inv_id, h.sum - x.payed_in, h.client_name, h.client_addr1, h.client_addr2, h.client_postname, "
          "h.client_postaddr1, h.client_postaddr2, h.fizhatdatum, h.inv_nr, h.befiz_azon, h.storno, "
          "IF(h.paymode < 0, %1, h.paymode), "
          "IFNULL((SELECT ROUND(SUM(i.netto), 2) FROM inv_header_items i WHERE i.inv_id = h.inv_id), 0), "
          "h.keltdatum, h.szolgdatum, h.sum, h.inv_type, h.nyugta_szla_kod, "
          "IF(x.payed_in >= h.sum, (SELECT MAX(b.payed_date) FROM inv_main_befizetes b WHERE b.inv_id = h.inv_nr "
          "AND YEAR(b.datum) = YEAR(h.keltdatum)), NULL), l.ctr_nr, h.stornozott, h.storno_code, h.storno_datum, "
          "IFNULL((SELECT ROUND(SUM(i.afaosszeg), 2) FROM inv_header_items i WHERE i.inv_id = h.inv_id), 0), "
          "c.client_type, h.korrekcios, h.nyugta_bejovo, h.comment, h.regram_export "
          "FROM inv_main_extra x JOIN inv_main_header h ON h.inv_id = x.inv_main_id "
          "LEFT JOIN locations l ON l.location_id = h.location_id LEFT JOIN clients c ON c.id = h.befiz_azon "
          "WHERE h.inv_type = 0 AND h.korrekcios = 0 AND %2 ORDER BY h.inv_id",
          {systemPayMode, DaysBetween("h.szolgdatum", start, end)}));
}

bool TAccountingExport::LoadVatSummary(TRowList* list, const QDate& start, const QDate& end) {
  // Company 0 and the unset -1 are both the provider's own invoices.
  return QueryList(list, Sql("SELECT IF(h.company_id < 1, 'Saját', %1), i.afakulcs, ROUND(SUM(i.netto), 2), "
                             "ROUND(SUM(i.afaosszeg), 2), ROUND(SUM(i.brutto), 2) FROM inv_header_items i "
                             "JOIN inv_main_header h ON h.inv_id = i.inv_id WHERE h.inv_type = 0 AND %2 "
                             "GROUP BY GREATEST(h.company_id, 0), i.afakulcs ORDER BY GREATEST(h.company_id, 0), "
                             "i.afakulcs",
                             {SqlText(OtherCompanyLabel(FContext.Config())), DaysBetween("h.szolgdatum", start, end)}));
}

// The arrival date lets a payment in only when it was not paid from an overpayment and its comment
// does not name an overpayment deduction; the payment date has no such condition. A payment made
// from an overpayment shows the document number of the payment that overpayment came from. The
// regram_export mark is read but not filtered on.
bool TAccountingExport::LoadPaymentsForLedgerExport(TRegramBefizList& list, const QDate& start, const QDate& end) {
  // One invoice per payment, its own (by its link, else the first issued of
  // its serial and year): a join on serial and year alone would export the
  // payment twice, or with another company's invoice.
  TSql sql = Sql(
      "SELECT b.id, b.inv_id, YEAR(b.datum), b.payed_date, c.name, b.payed_in, h.befiz_azon, b.unique_id, b.kp, "
      "b.regram_export, b.beerkezett, IF(b.tulfiz_id > 0, src.bizonylatszam, b.bizonylatszam) AS receipt, c.name, "
      "h.sum, h.paymode, b.paymode FROM inv_main_befizetes b "
      "%3AND h.inv_type = 0 AND h.storno = 0 AND h.stornozott = 0 "
      "LEFT JOIN clients c ON c.id = h.befiz_azon "
      "LEFT JOIN inv_main_tulfizetes t ON b.tulfiz_id > 0 AND t.id = b.tulfiz_id "
      "LEFT JOIN inv_main_befizetes src ON src.id = t.befiz_id "
      "WHERE (%1 OR (%2 AND b.tulfiz_id = 0 AND b.comment NOT LIKE %4))",
      {DaysBetween("b.payed_date", start, end), DaysBetween("b.beerkezett", start, end), PaymentInvoiceJoin(),
       SqlText(QString::fromUtf8(kOverpaymentDeduction.likeAnywhere))});
  // The date condition above is wrapped in parentheses, so this AND applies to both halves of its
  // OR. A row is dropped when either the payment is cash or its invoice has paymode 2.
  if (!Settings().GetSetting(QStringLiteral("regram_export_kp")).AsBoolean())
    sql += " AND b.kp = 0 AND h.paymode <> 2";
  sql += " ORDER BY receipt, b.id";
  if (!Connection().SelectObjectsOf(&list, sql)) return false;

  // The first and last day of the cash payments bound the receipt query: cash on the 3rd, 9th and
  // 17th reads the receipts from the 3rd to the 17th. Without cash rows the query is skipped.
  QDate first, last;
  for (const auto& row : list)
    if (row->IsCash()) {
      const QDate day = DateAt(row.get(), regram_col::kPaymentDate);
      if (!first.isValid() || day < first) first = day;
      if (!last.isValid() || day > last) last = day;
    }
  if (!first.isValid()) return true;
  // Only a receipt of a cash payment's day can match it.
  TRowList receipts;
  // The column order is that of receipt_col. Ordering by inv_id makes the first match, which
  // SetCashReceiptNumber takes, the receipt with the lowest id.
  if (!QueryList(&receipts, Sql("SELECT inv_nr, YEAR(keltdatum), sum, keltdatum, nyugta_szla_kod "
                                "FROM inv_main_header WHERE inv_type = 1 AND storno = 0 AND stornozott = 0 AND %1 "
                                "ORDER BY inv_id",
                                {DaysBetween("keltdatum", first, last)}))) {
    Log(QStringLiteral("receipts not read, cash receipt numbers left empty: ") + Connection().LastError());
    return true;
  }
  for (auto& row : list)
    if (row->IsCash()) SetCashReceiptNumber(*row, receipts);
  return true;
}

bool TAccountingExport::MarkPaymentsExported(const TRegramBefizList& rows) {
  QList<int> ids;
  for (const auto& row : rows) ids << row->RowId();
  return MarkPaymentIdsExported(ids);
}

bool TAccountingExport::MarkInvoicesExported(const TRowList& rows) {
  QList<int> ids;
  for (const auto& row : rows) ids << IntAt(row.get(), export_invoice_col::InvoiceId);
  return MarkInvoiceIdsExported(ids);
}

bool TAccountingExport::MarkPaymentIdsExported(const QList<int>& ids) {
  return MarkExported(MarkUpdate(TExportKind::Payments), ids);
}

bool TAccountingExport::MarkInvoiceIdsExported(const QList<int>& ids) {
  return MarkExported(MarkUpdate(TExportKind::Invoices), ids);
}

bool TAccountingExport::LoadClaims(TExportKind kind, QList<TExportClaim>& claims) {
  claims.clear();
  TRowList rows;
  // IS_USED_LOCK gives the holder's connection id, or NULL for a free lock, so a claim of this
  // very session counts as live too. The answer holds for the moment of the read; TakeClaimRow
  // asks again before a claim is ended.
  if (!QueryList(&rows, Sql("SELECT c.id, c.month, c.file_name, c.sha256, c.workstation, c.user_name, "
                            "c.claimed_at, c.file_written, "
                            "IS_USED_LOCK(c.holder_lock) IS NOT NULL, "
                            "(SELECT COUNT(*) FROM ledvik_export_claim_records r WHERE r.claim_id = c.id) "
                            "FROM ledvik_export_claims c WHERE c.kind = %1 ORDER BY c.id",
                            {SqlText(KindText(kind))})))
    return false;
  for (const auto& row : rows) {
    const TMySQLRow* r = row.get();
    TExportClaim claim;
    claim.id = IntAt(r, claim_col::Id);
    claim.month = DateAt(r, claim_col::Month);
    claim.fileName = FileNameFromStored(TextAt(r, claim_col::FileName));
    claim.digest = TextAt(r, claim_col::Digest);
    claim.workstation = TextAt(r, claim_col::Workstation);
    claim.userName = TextAt(r, claim_col::UserName);
    claim.claimedAt = DecodeMySQLDateTime(TextAt(r, claim_col::ClaimedAt));
    claim.written = IntAt(r, claim_col::Written) != 0;
    claim.live = IntAt(r, claim_col::Live) != 0;
    claim.records = IntAt(r, claim_col::Records);
    claims << claim;
  }
  return true;
}

bool TAccountingExport::LoadClaimRecords(int claimId, QList<int>& ids) {
  ids.clear();
  return Connection().SelectEach(
      Sql("SELECT record_id FROM ledvik_export_claim_records WHERE claim_id = %1 ORDER BY record_id", {claimId}),
      [&ids](const TFetchedRow& row) { ids << FetchedInt(row, 0); });
}

// The caller must already hold lockName on this connection. Everything from the checks to the last
// record insert is one transaction, and each early return leaves it uncommitted. An empty id list
// passes the checks and gives a claim without records.
TClaimResult TAccountingExport::Claim(TExportKind kind, const QDate& month, const QList<int>& ids,
                                      const QList<int>& again, const QString& fileName, const QString& digest,
                                      const QString& lockName, int& claimId) {
  claimId = 0;
  // A chunk of zero would never advance the loops below.
  const int chunk = std::max(1, FMarkChunk);
  const QSet<int> consented(again.begin(), again.end());
  // The row count is compared with the number of ids further down, so duplicates have to go: 7, 3,
  // 7 becomes 3, 7 and two rows are expected.
  QList<int> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return TClaimResult::Failed;
  if (Connection().Locking()) {
    int holder = 0, self = 0;
    if (!QueryInt(holder, Sql("SELECT IFNULL(IS_USED_LOCK(%1), 0)", {SqlText(lockName)})) ||
        !QueryInt(self, TSql("SELECT CONNECTION_ID()")))
      return TClaimResult::Failed;
    // A free lock reads as 0, which is no session's id, so it fails here just as a lock held by
    // another session does. No statement failed in this case, so the reason is noted by hand.
    if (holder != self) {
      Connection().NoteError(QStringLiteral("ERROR: the export claim's lock is not held: ") + lockName);
      return TClaimResult::Failed;
    }
  }
  const TSql table = kind == TExportKind::Invoices ? TSql("SELECT inv_id, regram_export FROM inv_main_header")
                                                   : TSql("SELECT id, regram_export FROM inv_main_befizetes");
  const TSql key = kind == TExportKind::Invoices ? TSql(" WHERE inv_id IN ") : TSql(" WHERE id IN ");
  // The records locked in id order (so copies wait for each other, never in
  // a circle), then read as they stand: each still there, the new ones
  // unexported, none in another claim (one that holds a record committed
  // before its lock was let go).
  int found = 0;
  bool exported = false;
  for (int from = 0; from < sorted.size(); from += chunk) {
    const QList<int> part = sorted.mid(from, chunk);
    if (!Connection().SelectEach(table + key + Sql("(%1) ORDER BY 1 FOR UPDATE", {SqlIntList(part)}),
                                 [&](const TFetchedRow& row) {
                                   ++found;
                                   // The operator's consent lifts the check of the mark alone; a
                                   // record in another open claim is still refused below.
                                   if (FetchedInt(row, 1) != 0 && !consented.contains(FetchedInt(row, 0)))
                                     exported = true;
                                 }))
      return TClaimResult::Failed;
  }
  // Fewer rows than ids means that a record has been deleted since the caller read it.
  if (found != sorted.size() || exported) return TClaimResult::Taken;
  // This count comes after the row locks: another copy claiming the same records waits at its own
  // FOR UPDATE until this transaction ends. The kind is part of the search because an invoice and
  // a payment can have the same id.
  for (int from = 0; from < sorted.size(); from += chunk) {
    int held = 0;
    if (!QueryInt(held, Sql("SELECT COUNT(*) FROM ledvik_export_claim_records WHERE kind = %1 AND record_id IN (%2)",
                            {SqlText(KindText(kind)), SqlIntList(sorted.mid(from, chunk))})))
      return TClaimResult::Failed;
    if (held > 0) return TClaimResult::Taken;
  }
  const TSettingElement* user = Settings().GetSessionValue(QStringLiteral("UserName"));
  const int id = InsertGetId(
      Sql("INSERT INTO ledvik_export_claims (kind, month, file_name, sha256, holder_lock, workstation, user_name, "
          "claimed_at) VALUES (%1, %2, %3, %4, %5, %6, %7, NOW())",
          {SqlText(KindText(kind)), SqlDate(month), SqlText(StoredFileName(fileName)), SqlText(digest),
           SqlText(lockName), SqlText(QSysInfo::machineHostName()), SqlText(user ? user->AsString() : QString())}),
      TSql("SELECT MAX(id) FROM ledvik_export_claims"));
  if (id <= 0) return TClaimResult::Failed;
  for (int from = 0; from < sorted.size(); from += chunk) {
    TSql values;
    // Builds one multi-row insert per chunk: payments 3 and 7 under claim 12 give ('payments', 3,
    // 12), ('payments', 7, 12).
    for (const int record : sorted.mid(from, chunk))
      values += Sql(values.isEmpty() ? "(%1, %2, %3)" : ", (%1, %2, %3)", {SqlText(KindText(kind)), record, id});
    if (!Execute(TSql("INSERT INTO ledvik_export_claim_records (kind, record_id, claim_id) VALUES ") + values))
      return TClaimResult::Failed;
  }
  if (!transaction.Commit()) return TClaimResult::Failed;
  // Set only after the commit, so on any other result the caller sees 0 and never the id of a
  // claim that was not kept.
  claimId = id;
  return TClaimResult::Done;
}

bool TAccountingExport::SetClaimWritten(int claimId) {
  // When the claim is gone the update touches no row, and the answer is false although the
  // statement itself ran.
  return Connection().ExecAffected(
             Sql("UPDATE ledvik_export_claims SET file_written = 1 WHERE id = %1", {claimId})) == 1;
}

// Has to run inside the caller's transaction, as the FOR UPDATE lock on the row lasts only that
// long. A second session ending the same claim waits here, then finds no row and gets Taken. kind
// is set only when the answer is Done.
TClaimResult TAccountingExport::TakeClaimRow(int claimId, TExportKind& kind) {
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT kind, IFNULL(IS_USED_LOCK(holder_lock), 0), CONNECTION_ID() "
                            "FROM ledvik_export_claims WHERE id = %1 FOR UPDATE",
                            {claimId})))
    return TClaimResult::Failed;
  if (rows.empty()) return TClaimResult::Taken;
  const TMySQLRow* row = rows.front().get();
  const int holder = IntAt(row, 1);
  // Holder 0 means the lock is free. With holder 41, connection 41 may go on, while connection 57
  // gets Taken.
  if (holder != 0 && holder != IntAt(row, 2)) return TClaimResult::Taken;
  kind = TextAt(row, 0) == KindText(TExportKind::Invoices) ? TExportKind::Invoices : TExportKind::Payments;
  return TClaimResult::Done;
}

TClaimResult TAccountingExport::EndClaim(int claimId, bool mark) {
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return TClaimResult::Failed;
  TExportKind kind = TExportKind::Invoices;
  const TClaimResult taken = TakeClaimRow(claimId, kind);
  if (taken != TClaimResult::Done) return taken;
  if (mark) {
    QList<int> ids;
    // The claim's records are the list of what to mark, so they are read and marked before the
    // deletes below remove them.
    if (!LoadClaimRecords(claimId, ids) || !MarkExported(MarkUpdate(kind), ids)) return TClaimResult::Failed;
  }
  // The chain stops at the first failure, so the commit is reached only when both deletes
  // succeeded.
  if (!Execute(Sql("DELETE FROM ledvik_export_claim_records WHERE claim_id = %1", {claimId})) ||
      !Execute(Sql("DELETE FROM ledvik_export_claims WHERE id = %1", {claimId})) || !transaction.Commit())
    return TClaimResult::Failed;
  return TClaimResult::Done;
}

TClaimResult TAccountingExport::FinishClaim(int claimId) { return EndClaim(claimId, true); }
TClaimResult TAccountingExport::ReleaseClaim(int claimId) { return EndClaim(claimId, false); }

bool TAccountingExport::MarkExported(const TSql& update, const QList<int>& ids) {
  // Nothing to mark counts as success; an empty "IN ()" would be a syntax error in MySQL.
  if (ids.isEmpty()) return true;
  const int chunk = std::max(1, FMarkChunk);
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  // With chunks of 1000, 2500 ids go out as 1000, 1000 and 500, since mid() stops at the end of
  // the list. A failed chunk returns before the commit.
  for (int from = 0; from < ids.size(); from += chunk)
    if (!Execute(update + Sql("(%1)", {SqlIntList(ids.mid(from, chunk))}))) return false;
  return transaction.Commit();
}

}  // namespace ledvik
