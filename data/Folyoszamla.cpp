#include "data/Folyoszamla.h"

#include <algorithm>
#include <map>

#include "core/Basics.h"
#include "core/DBUpdates.h"
#include "core/Numbers.h"
#include "data/PartnerDataObject.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/BillingSource.h"
#include "data/MoneyRules.h"
#include "data/payments/Payments.h"

namespace ledvik {

namespace {

// An invoice is live while it is neither a storno, stornoed, omitted nor a
// cash-desk document; its open amount is what is not paid yet.
const TSql kLive(" h.storno = 0 AND h.stornozott = 0 AND h.inv_type = 0 AND h.omit = 0 ");
const TSql kOpen("(h.sum - IFNULL(x.payed_in, 0)) ");
const TSql kWithExtra(" inv_main_header h LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id ");
// Correction invoices that a payment names are settled through that payment.
// The named ones are few: read once a statement (the server materialises
// the list) rather than looked up for every invoice a read walks. An
// invoice id is never 0, and the list holds no NULL, so NOT IN is NOT EXISTS.
const TSql kNotNamedCorrection(
    " h.inv_id NOT IN (SELECT kb.korrekcios_inv_id FROM inv_main_befizetes kb WHERE kb.korrekcios_inv_id <> 0) ");

// The opening amount of the client in clientColumn (a column, or a client
// id): its (first) client_info row.
TSql OpeningOf(const TSqlValue& clientColumn) {
  return Sql("IFNULL((SELECT ci.client_brought FROM client_info ci WHERE ci.client_id = %1 "
             "ORDER BY ci.id LIMIT 1), 0)",
             {clientColumn});
}
// The same first client_info row of every client as a table to join (alias
// op; IFNULL(op.client_brought, 0) is the opening): a whole list reads it in
// one pass, where the subquery above would run once per client.
TSql OpeningsJoin(const char* clientColumn) {
  return Sql(" LEFT JOIN (SELECT ci.client_id, ci.client_brought FROM client_info ci JOIN "
             "(SELECT client_id, MIN(id) AS id FROM client_info GROUP BY client_id) cf ON cf.id = ci.id) op "
             "ON op.client_id = %1 ",
             {TSql(clientColumn)});
}

TSql IspJoin(const FolyoszamlaSettings& s, const char* clientColumn) {
  if (!s.isp_client_filter) return {};
  return Sql(" JOIN inv_view_client_isp isp ON isp.client_id = %1 ", {TSql(clientColumn)});
}

// " AND col IN (1, 2, 3) " for a given client list; nothing matches an empty one.
TSql ClientRestriction(const TRowList* clients, const char* clientColumn) {
  if (!clients) return {};
  // A client list handed in leads each row with the client's id.
  constexpr int kClientIdColumn = 0;
  QList<int> ids;
  for (const auto& row : *clients) ids << IntAt(row.get(), kClientIdColumn);
  if (ids.isEmpty()) return TSql(" AND 0 ");
  return Sql(" AND %1 IN (%2) ", {TSql(clientColumn), SqlIntList(ids)});
}

// The notice limit in days (0 when not set); false when unread.
bool ReadNoticeLimit(TMySQLConnection& conn, int& limit) {
  auto set = conn.Select(
      "SELECT param_value FROM settings WHERE param_name = 'notice_outdate_limit' LIMIT 1");
  const TMySQLRow* row = FirstRow(set);
  limit = row ? std::max(0, IntAt(row, kOnlyColumn)) : 0;
  return set != nullptr;
}

}  // namespace

// ------------------------------------------------------------- balance

int Folyoszamlak::GetBalance(TMySQLConnection& conn, int clientId) {
  int balance = 0;
  return ReadBalance(conn, clientId, balance) ? balance : 0;
}

namespace {
// The parts of the balance of the client in client (a column, or a client
// id): the opening amount of its first client_info row, and what its
// overpayments leave unused.
TSql BroughtPartOf(const TSqlValue& client) {
  return Sql("IFNULL((SELECT ci.client_brought FROM clients c0 "
             "JOIN client_info ci ON ci.client_id = c0.id WHERE c0.id = %1 "
             "ORDER BY ci.id LIMIT 1), 0)",
             {client});
}
TSql OverpaidPartOf(const TSqlValue& client) {
  return Sql("IFNULL((SELECT SUM(t.tulfiz_value - t.tulfiz_dec) FROM inv_main_tulfizetes t "
             "WHERE t.client_id = %1), 0)",
             {client});
}
// The three parts of the balance of the client, in TBalanceParts' order.
TSql BalancePartsOf(const TSqlValue& client) {
  return Sql("%1, IFNULL((SELECT SUM%2FROM%3WHERE h.befiz_azon = %4 AND %5), 0), %6",
             {BroughtPartOf(client), kOpen, kWithExtra, client, Folyoszamlak::CountsInBalance(),
              OverpaidPartOf(client)});
}
// BalancePartsOf's columns, from where they start in a row.
enum : int { kPartBrought = 0, kPartOpen, kPartOverpaid, kPartCount };
TBalanceParts BalancePartsAt(const TMySQLRow* row, int first) {
  return {IntAt(row, first + kPartBrought), IntAt(row, first + kPartOpen), IntAt(row, first + kPartOverpaid)};
}
}  // namespace

bool Folyoszamlak::ReadBalance(TMySQLConnection& conn, int clientId, int& balance) {
  balance = 0;
  if (!conn.Connected()) return false;
  auto set = conn.Select(ManyContractsRead(Sql("SELECT %1", {BalancePartsOf(clientId)})));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  balance = BalancePartsAt(row, kPartBrought).Balance();
  return true;
}

bool Folyoszamlak::ReadPayerFacts(TMySQLConnection& conn, const QList<int>& clientIds,
                                  QHash<int, TPayerFacts>& facts) {
  facts.clear();
  if (!conn.Connected()) return false;
  if (clientIds.isEmpty()) return true;
  // Each invoice of the clients is walked once, with its paid amount, for
  // all three figures: what it leaves open in the balance, what it adds to
  // the overdue view's sum, whether a payment may still settle it. All
  // three count live invoices only, so only those are walked: through the
  // payer index, which holds every header column the figures need.
  const TSqlValue listed = SqlIntList(clientIds);
  auto set = conn.Select(ManyContractsRead(Sql(
      "SELECT c.id, %1, IFNULL(i.open_part, 0), %2, IFNULL(i.overdue_part, 0), %3, IFNULL(i.open_invoice, 0) "
      "FROM clients c LEFT JOIN (SELECT h.befiz_azon, SUM(IF(%4, %5, 0)) AS open_part, "
      "SUM(IF(%6, h.sum - x.payed_in, 0)) AS overdue_part, MAX(IF(%7, 1, 0)) AS open_invoice "
      "FROM%8WHERE%10AND h.befiz_azon IN (%9) GROUP BY h.befiz_azon) i ON i.befiz_azon = c.id "
      "WHERE c.id IN (%9)",
      {BroughtPartOf(TSql("c.id")), OverpaidPartOf(TSql("c.id")), OverdueLimitValue(), CountsInBalance(), kOpen,
       OverdueInvoiceCondition("h", "x"), OpenInvoiceCondition(TSql("TRUE")), kWithExtra, listed, kLive})));
  if (!set) return false;
  enum : int { kClientId = 0, kBrought, kOpenPart, kOverpaid, kOverdueOpen, kLimit, kOpenInvoice, kCount };
  for (const auto& row : set->Rows()) {
    const TMySQLRow* r = row.get();
    TPayerFacts f;
    f.balance = {IntAt(r, kBrought), IntAt(r, kOpenPart), IntAt(r, kOverpaid)};
    f.overdueDebt = OverdueDebt(IntAt(r, kOverdueOpen), IntAt(r, kLimit), f.balance.opening);
    f.openInvoice = IntAt(r, kOpenInvoice) == 1;
    facts.insert(IntAt(r, kClientId), f);
  }
  return true;
}

int Folyoszamlak::GetOverdueDebt(TMySQLConnection& conn, int clientId) {
  int debt = 0;
  return ReadOverdueDebt(conn, clientId, debt) ? debt : 0;
}

// A negative opening amount is owed, and overdue, from the start.
int Folyoszamlak::OverdueDebt(int viewDebt, int opening) { return std::max(viewDebt + (opening < 0 ? -opening : 0), 0); }

// The view counts a client only past the limit.
int Folyoszamlak::OverdueDebt(int overdueOpen, int limit, int opening) {
  return OverdueDebt(overdueOpen > limit ? overdueOpen : 0, opening);
}

TSql Folyoszamlak::CountsInBalance() { return Sql("(%1AND%2)", {kLive, kNotNamedCorrection}); }

bool Folyoszamlak::ReadOverdueDebt(TMySQLConnection& conn, int clientId, int& debt) {
  debt = 0;
  if (!conn.Connected()) return false;
  // The filtered view reads its client from this connection's parameter row;
  // when that row cannot be written it may still name an earlier client.
  // Inside a run of finalisations the row goes with the read below.
  if (!conn.ExecuteLater(Sql("REPLACE INTO view_params (view_name, connection_id, param_int1) "
                             "VALUES ('location_tartozas_lejart_client_filtered', CONNECTION_ID(), %1)",
                             {clientId})))
    return false;
  auto set = conn.Select(ManyContractsRead(
      Sql("SELECT IFNULL((SELECT SUM(tartozas) FROM location_tartozas_lejart_client_filtered), 0), %1",
          {OpeningOf(clientId)})));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  enum : int { kViewDebt = 0, kOpening, kCount };
  debt = OverdueDebt(IntAt(row, kViewDebt), IntAt(row, kOpening));
  return true;
}

bool Folyoszamlak::LoadOverdueDebts(TMySQLConnection& conn, QHash<int, int>& debts, int& secondsValid,
                                   const QList<int>* clients) {
  debts.clear();
  secondsValid = 0;
  if (!conn.Connected()) return false;
  // Kind 0: the view's debt, 1: a negative opening (the first client_info
  // row, as OpeningOf reads it), 2: the seconds left of the server's day.
  // Of listed clients, the view's rows are read by the payers' invoices.
  const TSqlValue listed = SqlIntList(clients ? *clients : QList<int>());
  auto set = conn.Select(ManyContractsRead(Sql(
      "SELECT 0, client_id, tartozas FROM %1 "
      "UNION ALL SELECT 1, ci.client_id, ci.client_brought FROM client_info ci WHERE ci.client_brought < 0 "
      "AND ci.id = (SELECT MIN(c2.id) FROM client_info c2 WHERE c2.client_id = ci.client_id)%2 "
      "UNION ALL SELECT 2, 0, TIMESTAMPDIFF(SECOND, NOW(), CURDATE() + INTERVAL 1 DAY)",
      {clients ? Sql("(%1) o", {ClientOverdueSelect(Sql("imh.befiz_azon IN (%1)", {listed}))})
               : TSql("location_tartozas_lejart_client"),
       clients ? Sql(" AND ci.client_id IN (%1)", {listed}) : TSql()})));
  if (!set) return false;
  enum : int { kKind = 0, kClient, kValue, kCount };
  QHash<int, int> viewDebt, opening;
  for (const auto& row : set->Rows()) {
    const int kind = IntAt(row.get(), kKind), client = IntAt(row.get(), kClient), value = IntAt(row.get(), kValue);
    if (kind == 0) viewDebt[client] += value;
    else if (kind == 1) opening[client] = value;
    else secondsValid = value;
  }
  for (auto it = viewDebt.cbegin(); it != viewDebt.cend(); ++it)
    debts[it.key()] = OverdueDebt(it.value(), opening.value(it.key()));
  for (auto it = opening.cbegin(); it != opening.cend(); ++it)
    if (!viewDebt.contains(it.key())) debts[it.key()] = OverdueDebt(0, it.value());
  return true;
}

TFolyoSzamlaEgyenleg* Folyoszamlak::FindBalance(const TBalanceList& list, int clientId) {
  auto it = std::lower_bound(list.begin(), list.end(), clientId,
                             [](const auto& b, int id) { return b->FClientId < id; });
  return it != list.end() && (*it)->FClientId == clientId ? it->get() : nullptr;
}

bool Folyoszamlak::LoadBalances(TMySQLConnection& conn, TBalanceList& out,
                                const FolyoszamlaSettings& settings, const TRowList* clients) {
  out.clear();
  if (!conn.Connected()) return false;
  // Every part counts: a part that cannot be read fails the whole list, which
  // would otherwise show wrong balances (a missing invoice part reads as none owed).
  const auto failed = [&] {
    out.clear();
    return false;
  };
  int limit = 0;
  if (!ReadNoticeLimit(conn, limit)) return failed();

  // The parts are read row by row as they arrive, without a row object
  // each (they are ten thousand figures a pass for a full list).
  // 1. Every client in id order with its opening amount.
  if (!conn.SelectEach(Sql("SELECT c.id, IFNULL(op.client_brought, 0) FROM clients c%1%2 WHERE 1%3 ORDER BY c.id",
                           {IspJoin(settings, "c.id"), OpeningsJoin("c.id"), ClientRestriction(clients, "c.id")}),
                       [&](const TFetchedRow& row) {
                         auto b = std::make_unique<TFolyoSzamlaEgyenleg>(FetchedInt(row, 0));
                         b->FBalance = b->FOpening = FetchedInt(row, 1);
                         out.push_back(std::move(b));
                       }))
    return failed();
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a->FClientId < b->FClientId; });
  const auto each = [&](const TSql& sql, const std::function<void(TFolyoSzamlaEgyenleg&,
                                                                  const TFetchedRow&)>& apply) {
    return conn.SelectEach(sql, [&](const TFetchedRow& row) {
      if (TFolyoSzamlaEgyenleg* b = FindBalance(out, FetchedInt(row, 0))) apply(*b, row);
    });
  };

  // 2. Every overpayment's unused part, with or without a payment.
  if (!each(Sql("SELECT t.client_id, SUM(t.tulfiz_value - t.tulfiz_dec) FROM inv_main_tulfizetes t%1 WHERE 1%2 "
                "GROUP BY t.client_id",
                {IspJoin(settings, "t.client_id"), ClientRestriction(clients, "t.client_id")}),
            [](TFolyoSzamlaEgyenleg& b, const TFetchedRow& r) { b.FBalance += FetchedInt(r, 1); }))
    return failed();

  // 3. Each payer's invoices in one pass (a per-invoice join of the paid
  // amounts is most of the cost, so it is made once), summed per part:
  //  - live invoices with an open amount, less correction invoices that a
  //    payment names; one of them past due by at least the notice limit marks
  //    the client overdue;
  //  - past-due open amounts of live non-correction invoices, counted when
  //    their sum is above the notice limit;
  //  - an invoice partly paid (or a correction partly paid back).
  const TSql live(" h.storno = 0 AND h.stornozott = 0 ");  // inv_type and omit: the WHERE below
  const TSql pastDue = Sql("%1AND h.korrekcios = 0 AND%2> 0 AND h.fizhatdatum < NOW()", {live, kOpen});
  const TSql notNamed(" kb.korrekcios_inv_id IS NULL ");
  if (!each(Sql("SELECT h.befiz_azon, SUM(IF(%1AND%2, %3, 0)), "
                "MAX(%1AND%2AND h.fizhatdatum < CURDATE() AND%3> 0 AND%3>= %4), "
                "SUM(IF(%5, %3, 0)), MIN(IF(%5, h.fizhatdatum, NULL)), "
                "MAX((h.korrekcios = 0 AND %6 > 0 AND %6 < h.sum) OR (h.korrekcios <> 0 AND %6 < 0 AND h.sum < %6)) "
                "FROM%7LEFT JOIN (SELECT DISTINCT korrekcios_inv_id FROM inv_main_befizetes "
                "WHERE korrekcios_inv_id <> 0) kb ON kb.korrekcios_inv_id = h.inv_id%8 "
                "WHERE h.inv_type = 0 AND h.omit = 0%9 GROUP BY h.befiz_azon",
                {live, notNamed, kOpen, limit, pastDue, TSql("IFNULL(x.payed_in, 0)"), kWithExtra,
                 IspJoin(settings, "h.befiz_azon"), ClientRestriction(clients, "h.befiz_azon")}),
            [limit](TFolyoSzamlaEgyenleg& b, const TFetchedRow& r) {
              b.FBalance -= FetchedInt(r, 1);
              if (FetchedInt(r, 2) > 0) b.FOverdue = true;
              if (const int pastDue = FetchedInt(r, 3); pastDue > limit) {
                b.FOverdueSum += pastDue;
                b.FFirstDueDate = DayNumberToDate(TMySQLField(FetchedText(r, 4)).AsDateTime());
              }
              if (FetchedInt(r, 5) > 0) b.FPartlyPaid = true;
            }))
    return failed();
  return true;
}

// --------------------------------------------------------------- clients

bool Folyoszamlak::LoadClients(TMySQLConnection& conn, TRowList& out, int clientId,
                               int secondClientId, const QString& searchText, bool noSearch,
                               bool includeDeleted, const FolyoszamlaSettings& settings) {
  out.clear();
  if (!conn.Connected()) return false;
  TSql sql = TSql(
      "SELECT c.id, c.name, REPLACE(c.address, ';', ' '), IFNULL(cd.city_zip, ''), "
      "IFNULL(cd.city_name, ''), c.phone, c.com_contact, c.com_phone, c.com_email, ");
  sql += TSql(clientId > 0 ? "IFNULL(c.comment, ''), " : "'', ");
  // The contract numbers are grouped in this statement itself: joined as a
  // grouped subquery they would go through an on-disk temporary table (a
  // GROUP_CONCAT is a long text), looked up once per client.
  sql += "IF(c.client_type = 'company', c.tax_nr, c.ic_no), IFNULL(op.client_brought, 0), "
         "c.client_status, IFNULL(il.post_addr, 0), IFNULL(il.zipcode, ''), "
         "IFNULL(il.name, ''), IFNULL(il.addr1, ''), IFNULL(il.addr2, ''), c.pid, "
         "IF(IFNULL(c.bank_account_ext, '') <> '', "
         "CONCAT(c.bank_account_number, ',', c.bank_account_ext), c.bank_account_number), "
         "IFNULL(GROUP_CONCAT(l.ctr_nr ORDER BY l.location_id SEPARATOR ','), '') "
         "FROM clients c LEFT JOIN city_db cd ON cd.city_id = c.city_id "
         "LEFT JOIN inv_locations il ON il.original_client_id = c.id" +
         OpeningsJoin("c.id") + "LEFT JOIN (locations l" + IspJoin(settings, "l.client_id") +
         ") ON l.client_id = c.id AND l.status NOT IN ('resigned', 'uninstalled') "
         "WHERE c.client_status <> 'invisible'";
  if (!includeDeleted) sql += " AND c.client_status <> 'deleted'";
  if (clientId > 0) sql += Sql(" AND c.id = %1", {clientId});
  if (!noSearch) {
    sql += Sql(" AND (c.name LIKE %1 OR cd.city_name LIKE %1)", {SqlLike(searchText)});
    if (secondClientId > 0) sql += Sql(" AND c.id = %1", {secondClientId});
  }
  sql += " GROUP BY c.id ORDER BY c.id";
  return conn.SelectObjects(&out, sql, RowClass<TPartnerDataObject>());
}

// ------------------------------------------------------------ statement

bool Folyoszamlak::LoadStatement(TMySQLConnection& conn, int clientId,
                                 TFolyoszamlaKivonat& st, int period, bool openOnly,
                                 const FolyoszamlaSettings& settings) {
  st.Clear();
  st.FClientId = clientId;
  if (!conn.Connected()) return false;
  namespace col = folyo_client_col;

  // 1. Name and address blocks.
  TRowList clients;
  LoadClients(conn, clients, clientId, 0, QString(), true, false, settings);
  const TMySQLRow* client = clients.empty() ? nullptr : clients.front().get();
  int brought = 0;
  if (client) {
    st.FClientName = TextAt(client, col::kName);
    st.FClientCity = TextAt(client, col::kZip) + u' ' + TextAt(client, col::kCity);
    st.FClientAddress = TextAt(client, col::kAddress);
    brought = IntAt(client, col::kOpening);
    if (IntAt(client, col::kPostAddr) > 0) {
      st.FPostalName = TextAt(client, col::kPostName);
      st.FPostalLine1 = TextAt(client, col::kPostAddr1);
      st.FPostalLine2 = TextAt(client, col::kPostAddr2);
      st.FPostalCode = TextAt(client, col::kPostZip);
    } else {
      st.FPostalName = st.FClientName;
      st.FPostalLine1 = st.FClientCity;
      st.FPostalLine2 = st.FClientAddress;
      st.FPostalCode = TextAt(client, col::kZip);
    }
  }

  // 2. Opening: the carried-over amount and every overpayment recorded
  // without a payment.
  if (auto set = conn.Select(Sql("SELECT IFNULL(SUM(tulfiz_value), 0) FROM inv_main_tulfizetes "
                                 "WHERE client_id = %1 AND IFNULL(befiz_id, 0) = 0",
                                 {clientId})))
    st.FOpening = brought + IntAt(FirstRow(set), kOnlyColumn);
  else
    st.FOpening = brought;

  // 3. Invoice lines.
  TSql where = Sql(" WHERE h.befiz_azon = %1 AND h.inv_type = 0", {clientId});
  if (openOnly) {
    where += " AND (IFNULL(x.payed_in, 0) < h.sum OR (h.korrekcios = 1 AND "
             "IFNULL(x.payed_in, 0) > h.sum)) AND h.storno = 0 AND h.stornozott = 0 "
             "AND h.omit = 0";
  } else if (period >= 1 && period <= 3) {
    static const int months[] = {0, 6, 12, 24};
    where += Sql(" AND (h.keltdatum >= NOW() - INTERVAL %1 MONTH OR%2> 0)", {months[period], kOpen});
  }
  if (auto set = conn.Select(
          Sql("SELECT h.inv_id, h.sum, h.inv_nr, h.fizhatdatum, h.keltdatum, h.paymode, "
              "h.korrekciozott, h.stornozott, h.storno, h.korrekcios, "
              "IFNULL((SELECT h2.szamlaszam FROM inv_main_header h2 WHERE h2.inv_nr = h.storno_code "
              "AND h2.keltdatum = h.storno_datum AND h2.inv_type = 0 AND h.storno_code > 0 "
              "ORDER BY h2.inv_id LIMIT 1), ' '), h.szamlaszam FROM%1%2 ORDER BY h.keltdatum, h.inv_id",
              {kWithExtra, where}))) {
    enum : int {
      kInvoiceId = 0, kAmount, kSerial, kDueDate, kIssueDate, kPayMode, kCorrected, kStornoed, kStorno, kCorrection,
      kOriginalNumberText, kNumberText, kCount
    };
    for (const auto& r : set->Rows()) {
      TFolyoszamlaKivonat_Szamla line;
      line.FInvoiceId = IntAt(r.get(), kInvoiceId);
      line.FAmount = IntAt(r.get(), kAmount);
      line.FSerial = IntAt(r.get(), kSerial);
      line.FDueDate = DateAt(r.get(), kDueDate);
      line.FIssueDate = DateAt(r.get(), kIssueDate);
      line.FPayMode = IntAt(r.get(), kPayMode);
      line.FCorrected = IntAt(r.get(), kCorrected) >= 1;
      line.FStornoed = IntAt(r.get(), kStornoed) >= 1;
      line.FStorno = IntAt(r.get(), kStorno) >= 1;
      line.FCorrection = IntAt(r.get(), kCorrection) == 1;
      line.FOriginalNumberText = TextAt(r.get(), kOriginalNumberText);
      line.FNumberText = TextAt(r.get(), kNumberText);
      st.FInvoices.push_back(std::move(line));
    }
  }

  // 4. Payment lines, each under its own invoice (its link, else its serial
  // and year: another company's invoice, even another payer's, may carry the
  // same number); an overpayment paid out follows its payment.
  std::multimap<int, TFolyoSzamlaKivonat_Befiz> paidOut;  // by producing payment
  if (auto set = conn.Select(Sql("SELECT t.befiz_id, j.value, j.last_date, j.kind, j.bizonylatszam "
                                 "FROM tulfiz_jovairas j JOIN inv_main_tulfizetes t ON t.id = j.tulfiz_id "
                                 "WHERE t.client_id = %1 AND t.befiz_id > 0 AND j.status = 'done' "
                                 "AND j.kind <> 'atvezetes' ORDER BY j.id",
                                 {clientId}))) {
    enum : int { kPaymentId = 0, kValue, kDate, kKind, kDocument, kCount };
    for (const auto& r : set->Rows()) {
      TFolyoSzamlaKivonat_Befiz line;
      line.FAmount = -IntAt(r.get(), kValue);
      line.FDate = DateAt(r.get(), kDate);
      line.FComment = (TextAt(r.get(), kKind) == u"atutalas" ? QStringLiteral("visszautalás, ")
                                                             : QStringLiteral("kifizetés, ")) +
                      TextAt(r.get(), kDocument);
      paidOut.emplace(IntAt(r.get(), kPaymentId), line);
    }
  }
  if (auto set = conn.Select(
          Sql("SELECT b.id, b.inv_id, YEAR(b.datum), b.payed_in, b.payed_date, b.comment, "
              "b.paymode, IFNULL((SELECT SUM(t.tulfiz_value) FROM inv_main_tulfizetes t "
              "WHERE t.befiz_id = b.id), 0) AS tulfiz, "
              "IFNULL((SELECT t2.befiz_id FROM inv_main_tulfizetes t2 WHERE t2.id = b.tulfiz_id), 0), h.inv_id "
              "FROM inv_main_befizetes b %2WHERE h.inv_type = 0 AND h.befiz_azon = %1 "
              "ORDER BY b.payed_date, b.payed_in, tulfiz, b.id",
              {clientId, PaymentInvoiceJoin()}))) {
    enum : int {
      kPaymentId = 0, kInvoiceRef, kYear, kPaidIn, kPaidDate, kComment, kPayMode, kOverpaid, kSourcePayment,
      kInvoiceId, kCount
    };
    for (const auto& r : set->Rows()) {
      TFolyoszamlaKivonat_Szamla* invoice = st.FindInvoiceLineOf(IntAt(r.get(), kInvoiceId));
      if (!invoice) continue;
      TFolyoSzamlaKivonat_Befiz line;
      line.FPaymentId = IntAt(r.get(), kPaymentId);
      line.FAmount = IntAt(r.get(), kPaidIn);
      line.FDate = DateAt(r.get(), kPaidDate);
      line.FComment = TextAt(r.get(), kComment);
      line.FPayMode = IntAt(r.get(), kPayMode);
      line.FOverpayment = IntAt(r.get(), kOverpaid);
      const bool deduction = line.FComment.contains(QString::fromUtf8(kOverpaymentDeduction.text));
      if (deduction) {
        line.FOverpayment = -line.FAmount;
        line.FPaymentId = IntAt(r.get(), kSourcePayment);
      }
      const int paymentId = IntAt(r.get(), kPaymentId);
      invoice->FPayments.push_back(line);
      if (!deduction) {
        auto [from, to] = paidOut.equal_range(paymentId);
        for (auto it = from; it != to; ++it) {
          TFolyoSzamlaKivonat_Befiz out = it->second;
          out.FPaymentId = paymentId;
          invoice->FPayments.push_back(out);
        }
      }
    }
  }

  // 5. Overpayments paid onto a stornoed invoice (of the payer's invoices of
  // that number, the stornoed one).
  if (auto set = conn.Select(Sql("SELECT inv_nr, YEAR(keltdatum), datum, tulfiz_value, id "
                                 "FROM inv_main_tulfizetes WHERE client_id = %1 AND befiz_id = -2 ORDER BY datum, id",
                                 {clientId}))) {
    enum : int { kSerial = 0, kYear, kDate, kValue, kId, kCount };
    for (const auto& r : set->Rows()) {
      TFolyoszamlaKivonat_Szamla* invoice = st.FindInvoiceLine(IntAt(r.get(), kSerial), IntAt(r.get(), kYear), true);
      if (!invoice) continue;
      TFolyoSzamlaKivonat_Befiz line;
      line.FDate = DateAt(r.get(), kDate);
      line.FOverpayment = IntAt(r.get(), kValue);
      line.FComment = QStringLiteral("stornózott számlára befizetés");
      invoice->FPayments.push_back(line);
    }
  }

  // 6. Cash invoices settle at the desk (or from an overpayment).
  if (!settings.SzolgAutoPayIn) {
    for (auto& invoice : st.FInvoices) {
      if (invoice.FPayMode != 2 || !invoice.FPayments.empty() || invoice.FCorrection) continue;
      TFolyoSzamlaKivonat_Befiz line;
      line.FAmount = invoice.FAmount;
      line.FDate = invoice.FIssueDate;
      line.FComment = QStringLiteral("Készpénzzel/túlfizetésből rendezve");
      invoice.FPayments.push_back(line);
    }
  }
  return client != nullptr;
}

// ------------------------------------------------------ the statement

void TFolyoszamlaKivonat::Clear() {
  FClientId = 0;
  FOpening = 0;
  FInvoices.clear();
  FBalanceKnown = FOverdueKnown = false;
  FBalance = FOverdueDebt = 0;
  FPostalName.clear();
  FPostalLine1.clear();
  FPostalLine2.clear();
  FPostalCode.clear();
  FClientName.clear();
  FClientCity.clear();
  FClientAddress.clear();
}

int TFolyoszamlaKivonat::GetBalance() {
  if (!FBalanceKnown && FConnection) {
    int balance = 0;
    if (!Folyoszamlak::ReadBalance(*FConnection, FClientId, balance)) FUnread = true;
    FBalance = balance;
    FBalanceKnown = true;
  }
  return static_cast<int>(FBalance);
}

int TFolyoszamlaKivonat::GetOverdueDebt() {
  if (!FOverdueKnown && FConnection) {
    int debt = 0;
    if (!Folyoszamlak::ReadOverdueDebt(*FConnection, FClientId, debt)) FUnread = true;
    FOverdueDebt = debt;
    FOverdueKnown = true;
  }
  return static_cast<int>(FOverdueDebt);
}

TFolyoszamlaKivonat_Szamla* TFolyoszamlaKivonat::GetInvoiceLine(int index) {
  return index >= 0 && index < InvoiceCount() ? &FInvoices[index] : nullptr;
}

TFolyoSzamlaKivonat_Befiz* TFolyoszamlaKivonat::GetPaymentLine(int invoice, int payment) {
  TFolyoszamlaKivonat_Szamla* line = GetInvoiceLine(invoice);
  if (!line || payment < 0 || payment >= static_cast<int>(line->FPayments.size())) return nullptr;
  return &line->FPayments[payment];
}

int TFolyoszamlaKivonat::GetInvoiceAmount(int invoice) const {
  return invoice >= 0 && invoice < InvoiceCount() ? FInvoices[invoice].FAmount : 0;
}

int TFolyoszamlaKivonat::GetPaymentAmount(int invoice, int payment) const {
  if (invoice < 0 || invoice >= InvoiceCount()) return 0;
  const auto& p = FInvoices[invoice].FPayments;
  return payment >= 0 && payment < static_cast<int>(p.size()) ? p[payment].FAmount : 0;
}

int TFolyoszamlaKivonat::GetOpenAmount(int invoice) const {
  if (invoice < 0 || invoice >= InvoiceCount()) return 0;
  const TFolyoszamlaKivonat_Szamla& line = FInvoices[invoice];
  // A corrected invoice stays open by what is not paid: its correction was
  // booked onto it as a payment, as the balance counts it.
  if (line.FStorno || line.FStornoed || line.FCorrection || line.FAmount <= 0) return 0;
  int open = line.FAmount;
  for (const auto& p : line.FPayments) open -= p.FAmount;
  return std::max(open, 0);
}

TFolyoszamlaKivonat_Szamla* TFolyoszamlaKivonat::FindInvoiceLine(int serial, int year, bool stornoedFirst) {
  TFolyoszamlaKivonat_Szamla* first = nullptr;
  for (auto& line : FInvoices) {
    if (line.FSerial != serial || line.FIssueDate.year() != year) continue;
    if (!stornoedFirst || line.FStornoed) return &line;
    if (!first) first = &line;
  }
  return first;
}

TFolyoszamlaKivonat_Szamla* TFolyoszamlaKivonat::FindInvoiceLineOf(int invoiceId) {
  for (auto& line : FInvoices)
    if (line.FInvoiceId == invoiceId) return &line;
  return nullptr;
}

TFolyoszamlaKivonat_Szamla* TFolyoszamlaKivonat::FindInvoiceLineByDate(int serial,
                                                                       const QDate& date) {
  return FindInvoiceLine(serial, date.year());
}

QString TFolyoszamlaKivonat::GetLineText(int invoice, int payment,
                                         const FolyoszamlaSettings& settings) const {
  if (invoice < 0 || invoice >= InvoiceCount()) return {};
  const TFolyoszamlaKivonat_Szamla& line = FInvoices[invoice];
  if (payment < 0) {
    QString text = !line.FNumberText.isEmpty()
                       ? line.FNumberText
                       : QStringLiteral("Számla: ") + YearSerialText(line.FIssueDate.year(), line.FSerial);
    if (line.FStorno)
      text += QStringLiteral(" - Stornó (") + line.FOriginalNumberText + u')';
    else if (line.FCorrection)
      text += QStringLiteral(" - Korrekció (") + line.FOriginalNumberText + u')';
    else if (line.FStornoed)
      text += QStringLiteral(" - Stornózva");
    else if (line.FCorrected)
      text += QStringLiteral(" - Korrekciózva");
    else if (settings.egyenleg_fizhat)
      text += QStringLiteral(" (fiz. hat: ") + DateToDisplay(line.FDueDate) + u')';
    return text;
  }
  if (payment >= static_cast<int>(line.FPayments.size())) return {};
  const TFolyoSzamlaKivonat_Befiz& p = line.FPayments[payment];
  QString text = p.FAmount < 0 ? QStringLiteral("    Kifizetés") : QStringLiteral("    Befizetés");
  if (!settings.HideBefizDatum) text += QStringLiteral(" (") + DateToDisplay(p.FDate) + u')';
  if (!p.FComment.isEmpty()) text += u' ' + p.FComment;
  text += QStringLiteral(" #") + IntToStrPadLeft(p.FPaymentId, 6, u'0');
  return text;
}

QDate TFolyoszamlaKivonat::GetFirstDate() const {
  QDate first;
  for (const auto& line : FInvoices) {
    if (!first.isValid() || line.FIssueDate < first) first = line.FIssueDate;
    for (const auto& p : line.FPayments)
      if (p.FDate < first) first = p.FDate;
  }
  return first.isValid() ? first : FNow().date();
}

QDateTime TFolyoszamlaKivonat::GetLastDate() const {
  QDate last;
  for (const auto& line : FInvoices) {
    if (!last.isValid() || line.FIssueDate > last) last = line.FIssueDate;
    for (const auto& p : line.FPayments)
      if (p.FDate > last) last = p.FDate;
  }
  return last.isValid() ? QDateTime(last, QTime(0, 0)) : FNow();
}

}  // namespace ledvik
