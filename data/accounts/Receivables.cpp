#include "data/accounts/Receivables.h"

#include <QHash>

#include <algorithm>
#include <set>
#include <vector>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MoneyRules.h"

namespace ledvik {

namespace {

const QString kFromOverpayment = QString::fromUtf8(kOverpaymentDeduction.text);
const QString kFromOverpaymentPattern = QString::fromUtf8(kOverpaymentDeduction.like);
const QString kAllGroups = QStringLiteral("9999");

const TSql kPaid("IFNULL(x.payed_in, 0)");
const TSql kUnpaid(" IFNULL(x.payed_in, 0) < h.sum ");

// The date-kind condition on invoice h; refused for a kind the lists do not know.
TSql DateKindCondition(int kind, const QDate& from, const QDate& to, bool oldInvoices) {
  switch (kind) {
    case kByIssueDate:
      return DaysBetween("h.keltdatum", from, to);
    case kByServiceDate:
      return DaysBetween("h.szolgdatum", from, to);
    case kByPayment:
      // The invoices are drawn from the period's payments (the payment dates'
      // index), not asked one by one of every invoice of every year; the "h"
      // inside is the subquery's own.
      return Sql("h.inv_id IN (SELECT h.inv_id FROM inv_main_befizetes b JOIN inv_main_header h ON%1"
                 "WHERE %2 GROUP BY h.inv_id HAVING SUM(b.payed_in) > 0)%3",
                 {PaymentOfH(), DaysBetween("b.payed_date", from, to),
                  TSql(oldInvoices ? "" : " AND h.szolgdatum >= '2013-01-01'")});
    default:
      return TSql::Refused(QStringLiteral("Ismeretlen dátum szűrő: ") + QString::number(kind));
  }
}

// The item sums of every invoice, joined as "it"; VAT and net at each rate
// the lists show, in the order of their columns.
const TSql kItemSums(
    " LEFT JOIN (SELECT i.inv_id, ROUND(SUM(i.netto), 2) AS net, ROUND(SUM(i.afaosszeg), 2) AS vat, "
    "ROUND(SUM(IF(i.afakulcs = 27, i.afaosszeg, 0)), 2) AS vat27, ROUND(SUM(IF(i.afakulcs = 27, i.netto, 0)), 2) AS net27, "
    "ROUND(SUM(IF(i.afakulcs = 18, i.afaosszeg, 0)), 2) AS vat18, ROUND(SUM(IF(i.afakulcs = 18, i.netto, 0)), 2) AS net18, "
    "ROUND(SUM(IF(i.afakulcs = 0, i.afaosszeg, 0)), 2) AS vat0, ROUND(SUM(IF(i.afakulcs = 0, i.netto, 0)), 2) AS net0, "
    "ROUND(SUM(IF(i.afakulcs = 5, i.afaosszeg, 0)), 2) AS vat5, ROUND(SUM(IF(i.afakulcs = 5, i.netto, 0)), 2) AS net5 "
    "FROM inv_header_items i GROUP BY i.inv_id) it ON it.inv_id = h.inv_id ");

// The headers of the open-invoice list and its total. A period's open
// invoices are found by the index of the four flags and the date (schema
// step 73): left to itself the server intersected the flags' own indexes,
// which hold nearly every row, and read several times what the period holds.
// Payments in a period give no date on the header to narrow by.
const TSql kHeaders(" FROM inv_main_header h ");
TSql OpenInvoices(int dateKind) {
  switch (dateKind) {
    case kByIssueDate: return TSql(" FROM inv_main_header h FORCE INDEX (idx_inv_main_header_open_issued) ");
    case kByServiceDate: return TSql(" FROM inv_main_header h FORCE INDEX (idx_inv_main_header_open_served) ");
    default: return kHeaders;
  }
}

const TSql kExtraJoin("LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id ");
const TSql kListJoins = kExtraJoin + TSql(
    "LEFT JOIN clients c ON c.id = h.befiz_azon LEFT JOIN locations l ON l.location_id = h.location_id "
    "LEFT JOIN users u ON u.user_id = h.user_id ");

// The open invoices of the period, from WHERE on: unpaid normal invoices
// that are neither storno, stornoed nor omitted (h, its extra row x). Both
// the open-invoice list and its total read them, so that an unfiltered
// list's rows are what the total sums.
TSql OpenInvoicesWhere(int dateKind, const QDate& from, const QDate& to, bool oldInvoices) {
  return Sql("WHERE h.inv_type = 0 AND h.storno = 0 AND h.stornozott = 0 AND h.omit = 0 AND%1AND %2",
             {kUnpaid, DateKindCondition(dateKind, from, to, oldInvoices)});
}

// The payments of h joined as "b", and every payment figure of h read from
// them in the same pass: the cash-payment count, the date of the last
// payment, the payments as lines "YYYY.MM.DD (amount Ft), pay mode"
// (linePeriod narrows them, e.g. to the period's payments that brought fresh
// money) and the document numbers. The list then groups its rows by the
// invoice and its extra row (kGroupByInvoice): one row for each, as without
// the payments. Read from a derived table of each invoice's payments, the
// server filled and read a temporary table per invoice, which cost more than
// reading the payments.
TSql PaymentJoin() { return Sql("LEFT JOIN inv_main_befizetes b ON%1", {PaymentOfH()}); }
const TSql kCashPayments("IFNULL(SUM(b.kp), 0)");
const TSql kLastPayment("MAX(b.payed_date)");
const TSql kDocumentNumbers(
    "GROUP_CONCAT(IF(b.bizonylatszam <> '', b.bizonylatszam, NULL) ORDER BY b.id SEPARATOR '\\n') AS documents");
TSql PaymentLines(const TSql& linePeriod) {
  return Sql("GROUP_CONCAT(IF(%1, CONCAT(DATE_FORMAT(b.payed_date, '%Y.%m.%d'), ' (', b.payed_in, ' Ft), ', "
             "IFNULL(DECODE_PAYMODE(b.kp, b.paymode), '')), NULL) ORDER BY b.payed_date, b.id SEPARATOR '\\n') AS "
             "lines_text",
             {linePeriod});
}

// The grouping of a list's rows: by the invoice and its extra row. The open
// invoices' grouping is led by the date whose index their headers are read
// in (OpenInvoices), so that the rows come in the order they are read.
const TSql kGroupByInvoice(" GROUP BY h.inv_id, x.id");
TSql GroupOpenInvoices(int dateKind) {
  switch (dateKind) {
    case kByIssueDate: return TSql(" GROUP BY h.keltdatum, h.inv_id, x.id");
    case kByServiceDate: return TSql(" GROUP BY h.szolgdatum, h.inv_id, x.id");
    default: return kGroupByInvoice;
  }
}

// The columns both lists share from column 24 (VAT) to column 34 (VAT again).
TSql MiddleColumns(const TSql& linePeriod) {
  return Sql("IFNULL(it.vat, 0), c.client_type, h.korrekcios, h.nyugta_bejovo, h.comment, c.pid, h.einvoice, "
             "%1, %2, CONCAT(IFNULL(x.print_count, 0), ' / ', IFNULL(x.print_max, 0)), IFNULL(it.vat, 0), ",
             {kCashPayments, PaymentLines(linePeriod)});
}

// From the document numbers to the last VAT column.
const TSql kTailColumns = kDocumentNumbers + TSql(
    ", h.korrekciozott, h.szamlaszam, CONCAT(u.fullname, ' (', u.username, ')'), "
    "IFNULL(it.vat27, 0), IFNULL(it.net27, 0), IFNULL(it.vat18, 0), IFNULL(it.net18, 0), "
    "IFNULL(it.vat0, 0), IFNULL(it.net0, 0), IFNULL(it.vat5, 0), IFNULL(it.net5, 0)");

// The pay-mode and group filters as conditions; false with the reason for a
// text that is not a list of integers.
struct TListFilters {
  TSql conditions;
  QString refusal;
};

TListFilters CommonFilters(const QString& payModes, int einvoice, const QString& clientGroup, int negativeAs,
                           bool resolveNegative) {
  TListFilters f;
  QList<int> modes;
  if (!ParseIntegerList(payModes, modes)) {
    f.refusal = QStringLiteral("Hibás fizetési mód lista: ") + payModes;
    return f;
  }
  if (!modes.isEmpty()) {
    // A negative stored pay mode stands for the system default.
    if (resolveNegative && modes.contains(negativeAs))
      f.conditions += Sql(" AND (h.paymode IN (%1) OR h.paymode < 0)", {SqlIntList(modes)});
    else
      f.conditions += Sql(" AND h.paymode IN (%1)", {SqlIntList(modes)});
  }
  if (einvoice >= 0) f.conditions += Sql(" AND h.einvoice = %1", {einvoice});
  const QString group = Trim(clientGroup);
  if (group != kAllGroups) {
    int groupId = 0;
    if (!TryStrToInt(group, groupId)) {
      f.refusal = QStringLiteral("Hibás ügyfélcsoport: ") + clientGroup;
      return f;
    }
    f.conditions += Sql(" AND c.client_group_id = %1", {groupId});
  }
  return f;
}

TSql IspJoinOn(TSystemSettings& settings, const char* clientColumn) {
  if (!settings.GetSetting(QStringLiteral("isp_client_filter")).AsBoolean()) return {};
  return Sql(" JOIN inv_view_client_isp isp ON isp.client_id = %1", {TSql(clientColumn)});
}

// A client list handed in opens with the client's id.
constexpr int kClientIdColumn = 0;

// " AND column IN (ids)" for a given client list.
TSql OnlyClients(const TRowList* clients, const char* column) {
  if (!clients) return {};
  QList<int> ids;
  for (const auto& row : *clients) ids << IntAt(row.get(), kClientIdColumn);
  return Sql(" AND %1 IN (%2)", {TSql(column), SqlIntList(ids)});
}

QDate DateOrZero(const QDate& date) { return date.isValid() ? date : DateZero(); }

}  // namespace

TSql DaysBetween(const char* column, const QDate& from, const QDate& to) {
  return Sql("%1 >= %2 AND %1 < %3", {TSql(column), SqlDate(from), SqlDate(to.addDays(1))});
}

bool ParseIntegerList(const QString& text, QList<int>& values) {
  values.clear();
  if (Trim(text).isEmpty()) return true;
  for (const QString& item : text.split(u',')) {
    int value = 0;
    if (!TryStrToInt(Trim(item), value)) {
      values.clear();
      return false;
    }
    values << value;
  }
  return true;
}

bool TReceivables::RefuseFilter(TRowList* list, const QString& reason) {
  if (list) list->clear();
  Log(QStringLiteral("HIBA: ") + reason);
  Connection().NoteError(reason);
  return false;
}

// ------------------------------------------------------------------ lists

bool TReceivables::LoadReceivables(TRowList* list, bool overdueOnly, const QDate& from, const QDate& to,
                                   const QString& payModes, int dateKind, int einvoice,
                                   const QString& clientGroup) {
  const TListFilters filters = CommonFilters(payModes, einvoice, clientGroup, 0, false);
  if (!filters.refusal.isEmpty()) return RefuseFilter(list, filters.refusal);
  const bool oldInvoices = Settings().GetSetting(QStringLiteral("payin_filter_old_invoices")).AsBoolean();
  const TSql freshInPeriod =
      Sql("%1 AND b.comment <> %2", {DaysBetween("b.payed_date", from, to), SqlText(kFromOverpayment)});
  TSql sql = Sql("SELECT h.inv_id, h.sum - %1, h.client_name, h.client_addr1, h.client_addr2, h.client_postname, "
                 "h.client_postaddr1, h.client_postaddr2, h.fizhatdatum, h.inv_nr, h.befiz_azon, 0, h.paymode, "
                 "IFNULL(it.net, 0), h.keltdatum, h.szolgdatum, h.sum, h.nyugta_szla_kod, l.ctr_nr, '', '', "
                 "h.stornozott, '', '', ",
                 {kPaid});
  sql += MiddleColumns(freshInPeriod) + kTailColumns + OpenInvoices(dateKind) + kListJoins + kItemSums +
         PaymentJoin();
  sql += OpenInvoicesWhere(dateKind, from, to, oldInvoices);
  if (overdueOnly) sql += " AND h.fizhatdatum < NOW()";
  sql += filters.conditions;
  return QueryList(list, sql + GroupOpenInvoices(dateKind));
}

bool TReceivables::LoadReceivablesFiltered(TRowList* list, bool storno, const QDate& from, const QDate& to,
                                           bool receipts, const QString& payModes, bool normal, bool correction,
                                           int dateKind, bool omittedOnly, int einvoice,
                                           const QString& clientGroup) {
  const int systemPayMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  const TListFilters filters = CommonFilters(payModes, einvoice, clientGroup, systemPayMode, true);
  if (!filters.refusal.isEmpty()) return RefuseFilter(list, filters.refusal);
  if (!storno && !receipts && !normal && !correction) {
    if (list) list->clear();
    return true;
  }
  const bool oldInvoices = Settings().GetSetting(QStringLiteral("payin_filter_old_invoices")).AsBoolean();
  TSql sql = Sql("SELECT h.inv_id, h.sum - %1, h.client_name, h.client_addr1, h.client_addr2, h.client_postname, "
                 "h.client_postaddr1, h.client_postaddr2, h.fizhatdatum, h.inv_nr, h.befiz_azon, h.storno, "
                 "IF(h.paymode < 0, %2, h.paymode), IFNULL(it.net, 0), h.keltdatum, h.szolgdatum, h.sum, h.inv_type, "
                 "h.nyugta_szla_kod, IF(h.inv_type = 0 AND %1 >= h.sum, %3, NULL), "
                 "IFNULL(l.ctr_nr, (SELECT l2.ctr_nr FROM locations2 l2 WHERE l2.location_no = h.location_id "
                 "ORDER BY l2.id DESC LIMIT 1)), h.stornozott, h.storno_code, h.storno_datum, ",
                 {kPaid, systemPayMode, kLastPayment});
  sql += MiddleColumns(TSql("TRUE")) + "h.omit, h.omit_date, " + kTailColumns + kHeaders + kListJoins + kItemSums +
         PaymentJoin();
  sql += Sql("WHERE %1", {DateKindCondition(dateKind, from, to, oldInvoices)});
  if (!(storno && receipts && normal && correction)) {
    QList<TSql> kinds;
    if (normal) kinds << TSql("(h.inv_type = 0 AND h.storno = 0 AND h.stornozott = 0 AND h.korrekcios = 0)");
    if (storno) kinds << TSql("(h.inv_type = 0 AND (h.storno <> 0 OR h.stornozott <> 0))");
    if (receipts) kinds << TSql("h.inv_type IN (1, 2)");
    if (correction) kinds << TSql("(h.inv_type = 0 AND (h.korrekcios <> 0 OR h.korrekciozott <> 0))");
    TSql any;
    for (int i = 0; i < kinds.size(); ++i) any += (i == 0 ? TSql() : TSql(" OR ")) + kinds[i];
    sql += " AND (" + any + ")";
  }
  sql += filters.conditions;
  if (omittedOnly) sql += " AND h.omit = 1";
  // Left to itself, the server answered the period's invoices by
  // intersecting the flags' indexes (each holds nearly every invoice), which
  // read the whole table; without that it takes the date's index or a scan.
  return QueryList(list, TSql("SET STATEMENT optimizer_switch = 'index_merge_intersection=off' FOR ") + sql +
                             kGroupByInvoice);
}

// The invoices an open total sums, from FROM on (OpenInvoicesWhere).
TSql TReceivables::OpenTotalSource(int dateKind, const QDate& from, const QDate& to) {
  const bool oldInvoices = Settings().GetSetting(QStringLiteral("payin_filter_old_invoices")).AsBoolean();
  return OpenInvoices(dateKind) + kExtraJoin + OpenInvoicesWhere(dateKind, from, to, oldInvoices);
}

bool TReceivables::SumReceivables(int& gross, double& net, double& vat, const QDate& from, const QDate& to,
                                  int dateKind) {
  gross = 0;
  net = 0;
  vat = 0;
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT GREATEST(IFNULL(SUM(s.open), 0), 0), GREATEST(IFNULL(SUM(s.vat), 0), 0) FROM "
                            "(SELECT h.sum - %1 AS open, (SELECT IFNULL(SUM(i.afaosszeg), 0) FROM inv_header_items i "
                            "WHERE i.inv_id = h.inv_id) AS vat%2) s",
                            {kPaid, OpenTotalSource(dateKind, from, to)})))
    return false;
  if (rows.empty()) return true;
  enum { Gross = 0, Vat, Count };
  gross = IntAt(rows.front().get(), Gross);
  vat = RoundToCents(MoneyAt(rows.front().get(), Vat));
  net = RoundToCents(gross - vat);
  return true;
}

bool TReceivables::SumOpenGross(int& gross, const QDate& from, const QDate& to, int dateKind) {
  // Without the VAT no invoice's lines are read: that look-up per open
  // invoice was most of SumReceivables' time.
  if (QueryInt(gross, Sql("SELECT GREATEST(IFNULL(SUM(h.sum - %1), 0), 0)%2",
                          {kPaid, OpenTotalSource(dateKind, from, to)})))
    return true;
  gross = 0;
  return false;
}

bool TReceivables::ListsEveryOpenInvoice(bool overdueOnly, const QString& payModes, int einvoice,
                                         const QString& clientGroup) {
  QList<int> modes;
  return !overdueOnly && ParseIntegerList(payModes, modes) && modes.isEmpty() && einvoice < 0 &&
         Trim(clientGroup) == kAllGroups;
}

int TReceivables::OpenGrossOfRows(const TRowList& rows) {
  // The open amounts are whole forints (h.sum - payed_in), as the statement sums them.
  qint64 gross = 0;
  for (const auto& row : rows) gross += qRound64(MoneyAt(row.get(), receivable_col::OpenAmount));
  return int(std::max<qint64>(gross, 0));
}

bool TReceivables::LoadItemSummary(TRowList& list, int dateKind, const QDate& from, const QDate& to) {
  // Rows of either list: both open with the invoice's id.
  static_assert(int{receivable_col::InvoiceId} == int{filtered_col::InvoiceId});
  QList<int> ids;
  for (const auto& row : list) ids << IntAt(row.get(), receivable_col::InvoiceId);
  if (ids.isEmpty()) return true;
  // Only the listed invoices' items are ever used; the date kind narrows them as the list did.
  TSql sql = Sql("SELECT i.inv_id, i.nev, i.mennyiseg, i.brutto, i.szj, IF(IFNULL(i.package_id, 0) > 0, 1, 0) AS pkg "
                 "FROM inv_header_items i JOIN inv_main_header h ON h.inv_id = i.inv_id WHERE i.inv_id IN (%1)",
                 {SqlIntList(ids)});
  if (dateKind == kByIssueDate || dateKind == kByServiceDate)
    sql += " AND " + DateKindCondition(dateKind, from, to, true);
  sql += " ORDER BY pkg, i.inv_item_id";
  TRowList items;
  if (!QueryList(&items, sql)) return false;

  QHash<int, std::vector<const TMySQLRow*>> byInvoice;
  enum { ItemInvoiceId = 0, ItemName, ItemQuantity, ItemGross, ItemCode, ItemOfPackage, ItemCount };
  for (const auto& item : items) byInvoice[IntAt(item.get(), ItemInvoiceId)].push_back(item.get());
  for (const auto& row : list) {
    auto found = byInvoice.find(IntAt(row.get(), receivable_col::InvoiceId));
    if (found == byInvoice.end()) {
      row->AddField(QStringLiteral("tetelek"), QString());
      continue;
    }
    QStringList lines;
    std::set<QString> codes;
    for (auto it = found->rbegin(); it != found->rend(); ++it) {
      const TMySQLRow* item = *it;
      if (lines.size() < 4)
        lines << TextAt(item, ItemName) + QStringLiteral(" (") + TextAt(item, ItemQuantity) + QStringLiteral(", ") +
                     FloatToAmountText(MoneyAt(item, ItemGross)) + QStringLiteral(" Ft)");
      const QString code = Trim(TextAt(item, ItemCode));
      if (!code.isEmpty()) codes.insert(code);
    }
    byInvoice.erase(found);  // a second row of the same invoice gets none
    if (!codes.empty()) row->AddField(QStringLiteral("szj"), QStringList(codes.begin(), codes.end()).join(u','));
    QString text = lines.join(u'\n');
    while (text.endsWith(u'\n')) text.chop(1);
    row->AddField(QStringLiteral("tetelek"), text);
  }
  return true;
}

// ------------------------------------------------------------ client lists

bool TReceivables::LoadClientsWithOpenBalance(TRowList* list, const TRowList* clients) {
  if (list) list->clear();
  TSql sql = Sql("SELECT DISTINCT h.befiz_azon FROM inv_main_header h "
                 "LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id%1 "
                 "WHERE h.inv_type = 0 AND h.omit = 0 AND ((h.korrekcios = 0 AND %2 > 0 AND %2 < h.sum) "
                 "OR (h.korrekcios <> 0 AND %2 < 0 AND h.sum < %2))",
                 {IspJoinOn(Settings(), "h.befiz_azon"), kPaid});
  sql += OnlyClients(clients, "h.befiz_azon");
  return QueryList(list, sql + " ORDER BY h.befiz_azon");
}

bool TReceivables::LoadPayerIds(TRowList* list) {
  return QueryList(list, Sql("SELECT h.befiz_azon FROM inv_main_header h%1 WHERE h.befiz_azon > 0 "
                             "GROUP BY h.befiz_azon",
                             {IspJoinOn(Settings(), "h.befiz_azon")}));
}

bool TReceivables::LoadClientPaymodes(TRowList* list, const TRowList* clients) {
  TSql sql = Sql("SELECT il.original_client_id, il.paymode FROM inv_locations il%1 WHERE 1",
                 {IspJoinOn(Settings(), "il.original_client_id")});
  sql += OnlyClients(clients, "il.original_client_id");
  return QueryList(list, sql + " ORDER BY il.original_client_id");
}

bool TReceivables::LoadClientStatusFlags(TRowList* list) {
  return QueryList(
      // The e-invoice flags are grouped once and joined: a subquery per
      // contract would scan locations_opts (no index on location_id) each time.
      list, TSql("SELECT l.client_id, GROUP_CONCAT(l.status ORDER BY l.location_id), "
                 "GROUP_CONCAT(l.billing_omit ORDER BY l.location_id), "
                 "GROUP_CONCAT(IFNULL(o.einvoice, 0) ORDER BY l.location_id) FROM locations l "
                 "LEFT JOIN (SELECT location_id, MAX(einvoice) AS einvoice FROM locations_opts GROUP BY location_id) o "
                 "ON o.location_id = l.location_id "
                 "WHERE l.status IN ('disabled', 'suspend', 'notice', 'notice2', 'notice3') OR l.billing_omit = 1 "
                 "OR o.einvoice = 1 GROUP BY l.client_id ORDER BY l.client_id"));
}

bool TReceivables::LoadClientsWithOverdueDebt(TRowList* list) {
  if (Settings().GetSetting(QStringLiteral("cache_noload_debits")).AsBoolean()) {
    if (list) list->clear();
    return true;
  }
  return QueryList(list, "SELECT DISTINCT client_id FROM location_tartozas_lejart_client ORDER BY client_id");
}

// ------------------------------------------------------------- look-ups

QDate TReceivables::UnpaidIssueDay(const TSql& aggregate) {
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT DATE(%1(h.keltdatum)) FROM inv_main_header h LEFT JOIN inv_main_extra x "
                            "ON x.inv_main_id = h.inv_id WHERE h.inv_type = 0 AND h.storno = 0 AND h.stornozott = 0 "
                            "AND%2",
                            {aggregate, kUnpaid})) ||
      rows.empty())
    return DateZero();
  return DateOrZero(DateAt(rows.front().get(), kOnlyColumn));
}

QDate TReceivables::GetOldestUnpaidInvoiceDate() { return UnpaidIssueDay(TSql("MIN")); }

QDate TReceivables::GetNewestUnpaidInvoiceDate() { return UnpaidIssueDay(TSql("MAX")); }

bool TReceivables::GetInvoiceOpenAmountOf(int invoiceId, int& open) {
  return QueryInt(open, Sql("SELECT h.sum - %1 FROM inv_main_header h LEFT JOIN inv_main_extra x "
                            "ON x.inv_main_id = h.inv_id WHERE h.inv_id = %2",
                            {kPaid, invoiceId}));
}

bool TReceivables::LoadBarcodeInvoiceList(TRowList* list, const QList<int>& invoiceIds) {
  if (invoiceIds.isEmpty()) {
    list->clear();
    return true;
  }
  return QueryList(list, Sql("SELECT h.client_name, h.client_addr1, h.client_addr2, c.phone, c.com_phone, "
                             "h.szamlaszam, h.szolg_start, h.szolg_finish FROM inv_main_header h "
                             "LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
                             "LEFT JOIN clients c ON c.id = h.befiz_azon WHERE h.inv_type = 0 AND h.storno = 0 "
                             "AND h.stornozott = 0 AND h.sum > 0 AND h.sum - %1 > 0 AND h.inv_id IN (%2) "
                             "ORDER BY h.befiz_azon, h.szamlaszam",
                             {kPaid, SqlIntList(invoiceIds)}));
}

int TReceivables::FindPayerByInvoice(int year, int serial, int invoiceType) {
  int payer = -1;
  // Each company counts its own serials: when the number is two payers', it
  // names neither.
  if (!QueryInt(payer, Sql("SELECT IF(COUNT(*) = 0, -1, IF(MIN(befiz_azon) = MAX(befiz_azon), MIN(befiz_azon), 0)) "
                           "FROM inv_main_header WHERE YEAR(keltdatum) = %1 AND inv_nr = %2 AND inv_type = %3",
                           {year, serial, invoiceType})))
    return -1;
  return payer;
}

bool TReceivables::SetInvoiceComment(int invoiceId, const QString& comment) {
  return Execute(Sql("UPDATE inv_main_header SET comment = %1 WHERE inv_id = %2", {SqlText(comment), invoiceId}));
}

// ------------------------------------------------------------- cash desk

namespace {

// Cash-desk money that reached a normal invoice, not a credit from an overpayment.
TSql CashDeskPayments(const QDate& from, const QDate& to) {
  return Sql("b.kp = 1 AND b.tulfiz_id = 0 AND b.comment NOT LIKE %1 AND %2 AND EXISTS (SELECT 1 "
             "FROM inv_main_header h WHERE%3)",
             {SqlText(kFromOverpaymentPattern), DaysBetween("b.payed_date", from, to), PaymentOfH()});
}

}  // namespace

bool TReceivables::LoadCashPaymentsByUser(TRowList* list, const QDate& from, const QDate& to) {
  const QDate monthEnd = to.isValid() ? QDate(to.year(), to.month(), to.daysInMonth()) : to;
  return QueryList(list, Sql("SELECT b.user_id, u.fullname, SUM(b.payed_in), u.username FROM inv_main_befizetes b "
                             "LEFT JOIN users u ON u.user_id = b.user_id WHERE %1 GROUP BY b.user_id ORDER BY b.user_id",
                             {CashDeskPayments(from, monthEnd)}));
}

bool TReceivables::LoadCashPaymentDetails(TRowList* list, const QDate& from, const QDate& to) {
  return QueryList(list, Sql("SELECT b.user_id, b.payed_date, b.inv_id, b.datum, b.payed_in, b.client_id, "
                             "IFNULL((SELECT CONCAT(IF(r.inv_type = 2, 'K', 'P'), YEAR(r.keltdatum), '/', "
                             "LPAD(r.inv_nr, 6, '0')) FROM inv_main_header r WHERE r.befiz_id = b.id "
                             "AND r.inv_type IN (1, 2) ORDER BY r.inv_id LIMIT 1), 'n/a') "
                             "FROM inv_main_befizetes b WHERE %1 ORDER BY b.user_id, b.payed_date, b.id",
                             {CashDeskPayments(from, to)}));
}

}  // namespace ledvik
