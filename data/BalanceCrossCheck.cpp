/*
 * Recomputes client balances from the raw invoice, payment and overpayment rows and lists the
 * clients whose account statement shows another figure. Run loads the statements, has Recompute
 * build the raw sums, then compares the two per client. Recompute's first query decides which
 * clients take part, and the later ones only add to those entries. Both leave the connection's
 * error in FError when a query fails. InvoiceNumberOf is a separate lookup by invoice id.
 */
#include "data/BalanceCrossCheck.h"

#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MoneyRules.h"
#include "data/Folyoszamla.h"

namespace ledvik {

namespace {
// The step callback is optional: an empty one is skipped here, so callers need no check.
void Note(const TBalanceCrossCheck::TStepNote& step, const QString& text) {
  if (step) step(text);
}
}  // namespace

// Balance counts what the client owes as positive: invoices minus payments plus credits from
// overpayments. With invoices of 10000, payments of 7000 and credits of 500 it ends at 3500, and
// PaymentsTotal at 6500.
bool TBalanceCrossCheck::Recompute(std::vector<TEgyenleg>& balances, const TStepNote& step) {
  balances.clear();
  FError.clear();
  // Holds indexes, not pointers, because push_back may move the entries; balances must not be
  // reordered while this is in use.
  QHash<int, int> byClient;  // client id -> index in balances
  // Empties the list as well, so a caller never sees half-summed balances.
  const auto failed = [&] {
    FError = Connection().LastError();
    balances.clear();
    return false;
  };
  // Expects the client id in column 0 and the sum in column 1. Clients the invoice query did not
  // list are skipped, so that query has to run first.
  const auto add = [&](const TSql& sql, const std::function<void(TEgyenleg&, int sum)>& apply) {
    return Connection().SelectEach(sql, [&](const TFetchedRow& row) {
      const auto at = byClient.constFind(FetchedInt(row, 0));
      if (at != byClient.cend()) apply(balances[size_t(*at)], FetchedInt(row, 1));
    });
  };

  Note(step, QStringLiteral("Összes számla kibocsátás ügyfelenként..."));
  // Only clients with at least one location not resigned are listed. The name order set here
  // carries through to the differences.
  if (!Connection().SelectEach(
          TSql("SELECT h.befiz_azon, SUM(h.sum), MIN(h.client_name), MIN(h.inv_id) FROM inv_main_header h "
               "WHERE h.inv_type = 0 AND h.storno = 0 AND h.stornozott = 0 AND h.omit = 0 AND EXISTS (SELECT 1 "
               "FROM locations l WHERE l.client_id = h.befiz_azon AND l.status <> 'resigned') "
               "GROUP BY h.befiz_azon ORDER BY MIN(h.client_name), h.befiz_azon"),
          [&](const TFetchedRow& row) {
            TEgyenleg e;
            e.ClientId = FetchedInt(row, 0);
            e.Balance = e.InvoicesTotal = FetchedInt(row, 1);
            e.ClientName = FetchedText(row, 2);
            e.InvoiceId = FetchedInt(row, 3);
            if (byClient.contains(e.ClientId)) return;
            byClient.insert(e.ClientId, int(balances.size()));
            balances.push_back(std::move(e));
          }))
    return failed();

  Note(step, QStringLiteral("Összes valós befizetés ügyfelenként..."));
  // A payment made from an overpayment (tulfiz_id not 0) counts only when its comment marks a
  // payout. "_" matches any one character, here in place of accented letters.
  if (!add(Sql("SELECT h.befiz_azon, SUM(b.payed_in) FROM inv_main_befizetes b %1"
               "WHERE b.comment NOT LIKE '%Korrekci_%' AND b.comment NOT LIKE %2 AND (b.tulfiz_id = 0 OR "
               "b.comment LIKE 'T_lfizet_s kifizet_se p_nzt_rb_l%') GROUP BY h.befiz_azon",
               {PaymentInvoiceJoin(), SqlText(QString::fromUtf8(kOverpaymentDeduction.likeAnywhere))}),
           [](TEgyenleg& e, int sum) {
             e.Balance -= sum;
             e.PaymentsTotal += sum;
           }))
    return failed();

  Note(step, QStringLiteral("Összes számla kiegyenlítettség ügyfelenként..."));
  if (!add(TSql("SELECT h.befiz_azon, SUM(x.payed_in) FROM inv_main_header h JOIN inv_main_extra x "
                "ON x.inv_main_id = h.inv_id WHERE h.inv_type = 0 GROUP BY h.befiz_azon"),
           [](TEgyenleg& e, int sum) { e.InvoicesPaid += sum; }))
    return failed();

  Note(step, QStringLiteral("Összes szét nem osztott túlfizetés..."));
  // Sums only what is left: an overpayment of 5000 with 2000 used adds 3000. Balance is not
  // touched.
  if (!add(Sql("SELECT h.befiz_azon, SUM(t.tulfiz_value - t.tulfiz_dec) FROM inv_main_tulfizetes t "
               "JOIN inv_main_befizetes b ON b.id = t.befiz_id %1"
               "WHERE t.tulfiz_value - t.tulfiz_dec > 0 AND h.inv_type = 0 GROUP BY h.befiz_azon",
               {PaymentInvoiceJoin()}),
           [](TEgyenleg& e, int sum) { e.OpenOverpayments += sum; }))
    return failed();

  Note(step, QStringLiteral("Túlfizetésből jóváírások ügyfelenként..."));
  // A credit takes back part of the payments counted above, so Balance rises by the amount
  // PaymentsTotal falls.
  if (!add(Sql("SELECT h.befiz_azon, SUM(j.value) FROM tulfiz_jovairas j "
               "JOIN inv_main_tulfizetes t ON t.id = j.tulfiz_id "
               "JOIN inv_main_befizetes b ON b.id = t.befiz_id %1GROUP BY h.befiz_azon",
               {PaymentInvoiceJoin()}),
           [](TEgyenleg& e, int sum) {
             e.Balance += sum;
             e.PaymentsTotal -= sum;
           }))
    return failed();
  return true;
}

bool TBalanceCrossCheck::Run(std::vector<TBalanceDifference>& differences, const TStepNote& step) {
  differences.clear();
  FError.clear();
  Note(step, QStringLiteral("LedVIK egyenlegek betöltése..."));
  TBalanceList statements;
  if (!Folyoszamlak::LoadBalances(Connection(), statements, FolyoszamlaSettingsFrom(Settings()))) {
    FError = Connection().LastError();
    return false;
  }
  // The statement's balance starts from the client's opening amount, which
  // the raw sums do not hold: it is counted into the recomputed one.
  QHash<int, std::pair<int, int>> statementOf;  // client -> balance, opening
  for (const auto& s : statements) statementOf.insert(s->FClientId, {s->FBalance, s->FOpening});
  std::vector<TEgyenleg> balances;
  // Recompute has already set FError.
  if (!Recompute(balances, step)) return false;

  Note(step, QStringLiteral("Lista összeállítása..."));
  for (const TEgyenleg& e : balances) {
    const auto at = statementOf.constFind(e.ClientId);
    // Only clients present on both sides are compared; one without a statement is passed over.
    if (at == statementOf.cend()) continue;
    const auto [statement, opening] = *at;
    // The statement's sign is the opposite of Balance: an opening of 1000 and a Balance of 3500
    // give -2500, a debt.
    const int recomputed = opening - e.Balance;
    if (statement == recomputed) continue;
    differences.push_back({e.ClientName, statement, recomputed, e.InvoicesTotal, e.InvoicesPaid, e.PaymentsTotal,
                           e.OpenOverpayments, e.InvoiceId});
  }
  return true;
}

bool TBalanceCrossCheck::InvoiceNumberOf(int invoiceId, int& serial, QDate& issued) {
  const auto set = Connection().Select(Sql("SELECT inv_nr, keltdatum FROM inv_main_header WHERE inv_id = %1", {invoiceId}));
  const TMySQLRow* r = FirstRow(set);
  // Without a row, serial and issued keep the caller's values.
  if (!r) return false;
  enum : int { kSerial = 0, kIssued, kCount };
  serial = IntAt(r, kSerial);
  issued = DateAt(r, kIssued);
  return true;
}

}  // namespace ledvik
