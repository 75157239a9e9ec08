#include "data/accounts/AccountingExport.h"

#include <algorithm>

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

}  // namespace

void SetCashReceiptNumber(TRegramBefiz& payment, const TRowList& receipts) {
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
  if (!Settings().GetSetting(QStringLiteral("regram_export_kp")).AsBoolean())
    sql += " AND b.kp = 0 AND h.paymode <> 2";
  sql += " ORDER BY receipt, b.id";
  if (!Connection().SelectObjectsOf(&list, sql)) return false;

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
  return MarkExported(TSql("UPDATE inv_main_befizetes SET regram_export = 1 WHERE id IN "), ids);
}

bool TAccountingExport::MarkInvoiceIdsExported(const QList<int>& ids) {
  return MarkExported(TSql("UPDATE inv_main_header SET regram_export = 1 WHERE inv_id IN "), ids);
}

bool TAccountingExport::MarkExported(const TSql& update, const QList<int>& ids) {
  if (ids.isEmpty()) return true;
  const int chunk = std::max(1, FMarkChunk);
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  for (int from = 0; from < ids.size(); from += chunk)
    if (!Execute(update + Sql("(%1)", {SqlIntList(ids.mid(from, chunk))}))) return false;
  return transaction.Commit();
}

}  // namespace ledvik
