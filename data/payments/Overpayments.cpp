/*
 * Works on the rows of inv_main_tulfizetes, where the unused part of an overpayment is
 * tulfiz_value - tulfiz_dec. Spreading, paying out and recording a payout share one order: open a
 * payment unit, lock the overpayment, hold the amount against the unused part just read, write,
 * commit. New overpayments and the crediting of invoices go through FPayments, and results reach
 * the caller after the commit. The listing and maintenance methods are single statements without
 * that lock.
 */
#include "data/payments/Overpayments.h"

#include <QDateTime>

#include <algorithm>

#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "core/WaitWindows.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Invoice.h"
#include "data/MoneyRules.h"
#include "data/payments/CashReceipts.h"
#include "data/payments/Payments.h"

namespace ledvik {

// Callers open their unit before this, because a row lock ends with its transaction. An unknown id
// is refused with a message, while a failed query answers plain false.
bool TOverpayments::LockOverpayment(int overpaymentId, int& clientId, int& unused) {
  // Locked by the batch that read it.
  if (FPayments.KnownOverpayment(overpaymentId, clientId, unused)) return true;
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT client_id, tulfiz_value - tulfiz_dec FROM inv_main_tulfizetes WHERE id = %1 "
                            "FOR UPDATE",
                            {overpaymentId})))
    return false;
  if (rows.empty()) return FPayments.Refuse(QStringLiteral("no overpayment ") + QString::number(overpaymentId));
  enum : int { kClientId = 0, kUnused, kCount };
  clientId = IntAt(rows.front().get(), kClientId);
  unused = IntAt(rows.front().get(), kUnused);
  return true;
}

// The left joins keep an overpayment without payout, payment or invoice. The column order must
// match overpayment_col, which is why befiz_id comes twice. The invoice text is empty without an
// invoice, the stored number where there is one, and otherwise built from year and serial: 2023
// and 42 give 2023/000042.
bool TOverpayments::LoadOverpayments(TRowList* list, int clientId) {
  return QueryList(
      list,
      Sql("SELECT t.id, t.inv_nr, t.keltdatum, t.befiz_id, t.tulfiz_value, t.tulfiz_dec, t.datum, t.befiz_id, "
          "j.value, j.bizonylatszam, j.konyvelesi_idopont, j.kind, b.paymode, "
          "IF(h.inv_id IS NULL, '', IF(h.szamlaszam <> '', h.szamlaszam, "
          "CONCAT(YEAR(h.keltdatum), '/', LPAD(h.inv_nr, 6, '0')))), j.comment "
          "FROM inv_main_tulfizetes t LEFT JOIN tulfiz_jovairas j ON j.tulfiz_id = t.id AND j.status = 'done' "
          "LEFT JOIN inv_main_befizetes b ON b.id = t.befiz_id "
          "LEFT JOIN inv_main_header h ON h.inv_id = b.inv_id_primary_key "
          "WHERE t.client_id = %1 ORDER BY t.datum DESC, t.id DESC, j.id",
          {clientId}));
}

bool TOverpayments::SetOverpaymentUsed(int overpaymentId, int used) {
  return ExecuteLater(Sql("UPDATE inv_main_tulfizetes SET tulfiz_dec = %1 WHERE id = %2", {used, overpaymentId}));
}

bool TOverpayments::DistributeOverpayment(int overpaymentId, int amount, QStringList& lines, int payMode,
                                          const QDate& date) {
  TPayments::TPaymentUnit unit(FPayments);
  int clientId = 0, unused = 0;
  if (!unit.Ok() || !LockOverpayment(overpaymentId, clientId, unused)) return false;
  // Without a client there are no invoices to look for; committing the empty unit ends it as a
  // success, so a surrounding transaction is not failed.
  if (clientId <= 0) return unit.Commit();
  TBefizetniValoSzamlaList open;
  if (!FPayments.LoadOpenInvoicesOfPayer(clientId, open)) return false;
  // The amount the window saw may be stale: never more than is unused now.
  int remaining = std::min(amount, unused);
  // Collected apart from lines, so a failure or a refused commit reports no credits that were not
  // kept.
  QStringList credited;
  for (auto& invoice : open) {
    // The loop does not lower remaining itself: this stop depends on UseOverpayment reducing its
    // last argument by what it credited. With amount 5000 and 3000 unused it starts at 3000; a
    // start of 0 or less touches no invoice.
    if (remaining <= 0) break;
    QString text;
    if (!FPayments.UseOverpayment(*invoice, overpaymentId, text, payMode, QString(), date, remaining)) return false;
    if (!text.isEmpty()) credited << text;
  }
  if (!unit.Commit()) return false;
  lines << credited;
  return true;
}

bool TOverpayments::DistributeClientOverpayments(int clientId, QStringList& lines) {
  // Gathered completely before distributing, because distribution changes the very used parts the
  // selection is made by.
  std::vector<std::pair<int, int>> unused;  // overpayment, its unused part
  if (const TPayments::TKnownPayer* known = FPayments.KnownPayer(clientId)) {
    for (const TPayments::TKnownOverpayment& o : known->overpayments)
      if (o.unused != 0) unused.emplace_back(o.id, o.unused);
  } else {
    TRowList rows;
    if (!QueryList(&rows, Sql("SELECT id, tulfiz_value - tulfiz_dec FROM inv_main_tulfizetes "
                              "WHERE client_id = %1 AND tulfiz_value <> tulfiz_dec",
                              {clientId})))
      return false;
    enum : int { kId = 0, kUnused, kCount };
    for (const auto& r : rows) unused.emplace_back(IntAt(r.get(), kId), IntAt(r.get(), kUnused));
  }
  // Each overpayment gets a unit of its own. Without a surrounding transaction the ones
  // distributed before a failure stay booked; inside one they share its fate.
  for (const auto& [id, amount] : unused)
    if (!DistributeOverpayment(id, amount, lines, 0, FContext.Today())) {
      Log(QStringLiteral("overpayment not distributed: ") + QString::number(id));
      return false;
    }
  return true;
}

// An amount of 0 or less is answered as done without a query. Otherwise the check, the new
// overpayment and the recomputed invoice belong to one unit.
bool TOverpayments::CreditPaymentToInvoices(int paymentId, int amount) {
  if (amount <= 0) return true;
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT b.inv_id, YEAR(b.datum), b.payed_in, h.befiz_azon, b.paymode, h.inv_id "
                            "FROM inv_main_befizetes b %2AND h.inv_type = 0 WHERE b.id = %1",
                            {paymentId, PaymentInvoiceJoin()})))
    return false;
  if (rows.empty()) return FPayments.Refuse(QStringLiteral("no payment ") + QString::number(paymentId));
  const TMySQLRow* row = rows.front().get();
  enum : int { kSerial = 0, kYear, kPaidIn, kPayer, kPayMode, kInvoiceId, kCount };
  const int invoiceId = IntAt(row, kInvoiceId);
  QStringList credited;
  {
    // The block closes the unit before the message is shown, so a transaction opened here does not
    // stay open while the user reads it.
    TPayments::TPaymentUnit unit(FPayments);
    // onInvoice is read under the invoice's lock: a payment of 10000 of which 3000 already became
    // overpayments still holds 7000, and 7001 is refused.
    int paid = 0, total = 0, onInvoice = 0;
    if (!unit.Ok() || !FPayments.LockPaidAmount(invoiceId, paid, total) ||
        !QueryInt(onInvoice, Sql("SELECT b.payed_in - IFNULL((SELECT SUM(t.tulfiz_value) FROM inv_main_tulfizetes t "
                                 "WHERE t.befiz_id = b.id), 0) FROM inv_main_befizetes b WHERE b.id = %1",
                                 {paymentId})))
      return false;
    // More than is still on the invoice would be money made from nothing.
    if (amount > onInvoice)
      return FPayments.Refuse(QStringLiteral("more than the payment still holds on its invoice: ") +
                              QString::number(onInvoice));
    // The paid amount is recomputed after the overpayment is written, because an overpayment
    // lowers its payment's share of the invoice.
    if (!FPayments.AddOverpayment(IntAt(row, kPayer), IntAt(row, kSerial), paymentId, QDate(IntAt(row, kYear), 1, 1),
                                  amount, &credited, IntAt(row, kPayMode)) ||
        !FPayments.RecalcInvoicePaidAmount(invoiceId) || !unit.Commit())
      return false;
  }
  if (!credited.isEmpty())
    ShowInfoMessage(QStringLiteral("A következő számlákra történt jóváírás: \r\n") +
                    credited.join(QStringLiteral("\r\n")));
  return true;
}

// Loads the source invoice first, then books three things in one unit: a negative cash payment on
// that invoice, the receipt for it, and the growth of the overpayment's used part.
bool TOverpayments::PayOutOverpaymentCash(int overpaymentId, int& receiptId, int amount) {
  // The source invoice: the one the overpayment's payment paid, by its id;
  // only an overpayment without one goes by its number (refused when two
  // companies' invoices share it).
  TRowList source;
  if (!QueryList(&source, Sql("SELECT IFNULL(b.inv_id_primary_key, 0), t.inv_nr, IFNULL(YEAR(t.keltdatum), 0) "
                              "FROM inv_main_tulfizetes t LEFT JOIN inv_main_befizetes b ON b.id = t.befiz_id "
                              "WHERE t.id = %1",
                              {overpaymentId})))
    return false;
  if (source.empty()) return FPayments.Refuse(QStringLiteral("no overpayment ") + QString::number(overpaymentId));
  enum : int { kSourceInvoiceId = 0, kSourceSerial, kSourceYear, kSourceCount };
  const TMySQLRow* from = source.front().get();
  const int sourceId = IntAt(from, kSourceInvoiceId);
  std::unique_ptr<TInvoicePayIn> found;
  if (sourceId > 0) {
    if (!FPayments.LoadInvoicePayInOf(sourceId, found)) return false;
  } else if (!FPayments.LoadInvoicePayIn(IntAt(from, kSourceSerial), IntAt(from, kSourceYear), found)) {
    return false;
  }
  if (!found)
    return FPayments.Refuse(QStringLiteral("no source invoice ") +
                  YearSerialText(IntAt(from, kSourceYear), IntAt(from, kSourceSerial)));
  const TInvoicePayIn& invoice = *found;
  const int serial = invoice.InvoiceNumber(), year = invoice.InvoiceYear();
  TSystemSettings& settings = Settings();
  TPayments::TPaymentUnit unit(FPayments);
  int clientId = 0, unused = 0;
  if (!unit.Ok() || !LockOverpayment(overpaymentId, clientId, unused)) return false;
  // Checked under the lock, so another copy cannot use the same part in between. With 10000
  // overpaid and 4000 used, 6000 is the highest amount accepted.
  if (amount <= 0 || amount > unused)
    return FPayments.Refuse(QStringLiteral("a payout beyond the unused part of the overpayment: ") +
                            QString::number(unused));
  const QDate today = FContext.Today();
  // payed_in is negative because money leaves the desk. kp = 1 with tulfiz_id marks a cash payout
  // of this overpayment, which TPaymentTransfers::IsPaymentTransferable looks for. datum holds 1
  // January of the invoice year, so it names the invoice together with the serial.
  const int paymentId = InsertGetId(
      Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, comment, kp, unique_id, user_id, "
          "inv_id_primary_key, client_id, location_id, tulfiz_id, fkkod, konyvelve) "
          "VALUES (%1, %2, %3, %4, 'Túlfizetés kifizetése pénztárból', 1, '', %5, %6, %7, %8, %9, %10, NOW())",
          {serial, SqlDate(QDate(year, 1, 1)), -amount, SqlDate(today), settings.UserId(), invoice.InvoiceId(),
           invoice.ClientId(), invoice.LocationId(), overpaymentId, SqlText(settings.FCashDeskCode)}),
      TSql("SELECT MAX(id) FROM inv_main_befizetes"));
  int receipt = 0;
  if (paymentId <= 0 || !FCashReceipts.CreateCashReceipt(serial, year, today, receipt, amount, true, paymentId) ||
      !Execute(Sql("UPDATE inv_main_tulfizetes SET tulfiz_dec = tulfiz_dec + %1 WHERE id = %2",
                   {amount, overpaymentId})))
    return false;
  FPayments.SendPaymentNotice(invoice.ClientId(), serial, year, -amount, 0, 0, invoice.ClientName(), today);
  if (!unit.Commit()) return false;
  receiptId = receipt;
  return true;
}

// Writes a tulfiz_jovairas record and raises the used part by the same amount; unlike the cash
// payout it adds no payment row. TPaymentTransfers::WithdrawPayment uses it too, with kind
// atvezetes, for the unused part a transfer takes along.
bool TOverpayments::RecordOverpaymentPayout(int overpaymentId, int amount, const QString& kind,
                                            const QString& documentNumber, const QDate& bookingDate,
                                            const QString& comment) {
  if (kind != u"bizonylat" && kind != u"atutalas" && kind != u"atvezetes")
    return FPayments.Refuse(QStringLiteral("no payout kind ") + kind);
  TPayments::TPaymentUnit unit(FPayments);
  int clientId = 0, unused = 0;
  if (!unit.Ok() || !LockOverpayment(overpaymentId, clientId, unused)) return false;
  if (amount <= 0 || amount > unused)
    return FPayments.Refuse(QStringLiteral("a payout beyond the unused part of the overpayment: ") +
                            QString::number(unused));
  TRowList client;
  if (!QueryList(&client, Sql("SELECT bank_account_number, name FROM clients WHERE id = %1", {clientId}))) return false;
  const TMySQLRow* c = client.empty() ? nullptr : client.front().get();
  enum : int { kBankAccount = 0, kName, kCount };
  const QString desk = kind == u"bizonylat" ? Settings().FCashDeskCode : QStringLiteral("0");
  // Status 'done' makes the record count in LoadOverpayments and in the transfer check. The chain
  // stops at the first failure, so the commit is reached only with both statements done.
  return Execute(
             Sql("INSERT INTO tulfiz_jovairas (tulfiz_id, value, status, last_mod_user, last_date, bankszamla, "
                 "client_name, kind, bizonylatszam, konyvelesi_idopont, fkkod, comment) "
                 "VALUES (%1, %2, 'done', %3, NOW(), %4, %5, %6, %7, %8, %9, %10)",
                 {overpaymentId, amount, Settings().UserId(), SqlText(TextAt(c, kBankAccount)), SqlText(TextAt(c, kName)),
                  SqlText(kind), SqlText(documentNumber), SqlDate(bookingDate), SqlText(desk), SqlText(comment)})) &&
         Execute(Sql("UPDATE inv_main_tulfizetes SET tulfiz_dec = tulfiz_dec + %1 WHERE id = %2",
                     {amount, overpaymentId})) &&
         unit.Commit();
}

// The copy takes over the used part as well, so it has the same unused part as its source; payout
// records are not copied. An unknown id inserts no row.
bool TOverpayments::CloneOverpayment(int overpaymentId) {
  return Execute(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, "
                     "tulfiz_dec, datum, idopont) SELECT client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, "
                     "tulfiz_dec, datum, idopont FROM inv_main_tulfizetes WHERE id = %1",
                     {overpaymentId}));
}

// creditable is the part to be left unused and is turned into the used part: value 10000 with
// creditable 4000 stores tulfiz_dec 6000.
bool TOverpayments::UpdateOverpayment(int overpaymentId, int value, int creditable, int paymentId) {
  return Execute(Sql("UPDATE inv_main_tulfizetes SET tulfiz_value = %1, tulfiz_dec = %2, befiz_id = %3 WHERE id = %4",
                     {value, value - creditable, paymentId, overpaymentId}));
}

bool TOverpayments::DeleteOverpayment(int overpaymentId) {
  if (!Execute(Sql("DELETE FROM inv_main_tulfizetes WHERE id = %1", {overpaymentId})))
    Log(QStringLiteral("overpayment not deleted: ") + QString::number(overpaymentId));
  return true;
}

// Client count and balance come from one statement, so an unknown client (false) can be told from
// one without a client_info row (true, amount 0). With several rows the one with the lowest id
// counts.
bool TOverpayments::GetClientBrought(int& amount, int clientId) {
  amount = 0;
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT (SELECT COUNT(*) FROM clients WHERE id = %1), IFNULL((SELECT client_brought "
                            "FROM client_info WHERE client_id = %1 ORDER BY id LIMIT 1), 0)",
                            {clientId})) ||
      rows.empty())
    return false;
  enum : int { kClients = 0, kBrought, kCount };
  amount = IntAt(rows.front().get(), kBrought);
  return IntAt(rows.front().get(), kClients) > 0;
}

bool TOverpayments::SetClientBrought(int amount, int clientId) {
  int rows = 0;
  if (!QueryInt(rows, Sql("SELECT COUNT(*) FROM client_info WHERE client_id = %1", {clientId}))) return false;
  // Storing a credit here too would count it twice: 5000 stores 0, while -3000 stays -3000.
  const int stored = amount > 0 ? 0 : amount;
  const TSql store = rows == 0 ? Sql("INSERT INTO client_info (client_id, client_brought) VALUES (%1, %2)",
                                     {clientId, stored})
                               : Sql("UPDATE client_info SET client_brought = %2 WHERE client_id = %1",
                                     {clientId, stored});
  QStringList credited;
  {
    TPayments::TPaymentUnit unit(FPayments);
    if (!unit.Ok() || !Execute(store)) return false;
    // A new opening balance replaces the one set before: the unused part of
    // its credit (the overpayment of no invoice and no payment) goes, and
    // what of it has paid invoices already counts towards the new credit.
    TRowList earlier;
    if (!QueryList(&earlier, Sql("SELECT id, tulfiz_dec FROM inv_main_tulfizetes WHERE client_id = %1 AND "
                                 "inv_nr = 0 AND befiz_id = 0 FOR UPDATE",
                                 {clientId})))
      return false;
    enum : int { kId = 0, kUsed, kCount };
    int used = 0;
    for (const auto& r : earlier) {
      const int id = IntAt(r.get(), kId), part = IntAt(r.get(), kUsed);
      used += part;
      // An untouched credit is deleted; a partly used one is cut down to its used part, which
      // leaves 0 unused but keeps the row that payments made from it refer to.
      if (!Execute(part == 0 ? Sql("DELETE FROM inv_main_tulfizetes WHERE id = %1", {id})
                             : Sql("UPDATE inv_main_tulfizetes SET tulfiz_value = tulfiz_dec WHERE id = %1", {id})))
        return false;
    }
    // With a new credit of 10000 and 4000 of the old one used, 6000 is added; with 12000 used
    // nothing is. Serial 0 and payment 0 are what the query above finds an opening credit by on
    // the next call.
    if (amount - used > 0 && !FPayments.AddOverpayment(clientId, 0, 0, DateZero(), amount - used, &credited, 0))
      return false;
    if (!unit.Commit()) return false;
  }
  if (!credited.isEmpty())
    ShowWaitMsgBox(QStringLiteral("A túlfizetés a következő számlákhoz lett jóváírva:\r\n\r\n") +
                       credited.join(QStringLiteral("\r\n")),
                   3, false, QStringLiteral("Bezár"));
  return true;
}

bool TOverpayments::LoadUnpaidForMultiCheque(TRowList* list) {
  // A payment counts whether it names the invoice by id or by serial and year. The amount is
  // pu_rendezendo where set, else the invoice sum. The last column tells the rows apart: where it
  // is 1, the first column is a cheque id, not a year.
  return QueryList(
      list, TSql("SELECT YEAR(h.keltdatum), h.inv_nr, IFNULL(h.pu_rendezendo, h.sum), 0 FROM inv_main_header h "
                 "WHERE h.inv_type = 0 AND h.storno = 0 AND h.stornozott = 0 AND IFNULL(h.korrekcios, 0) = 0 "
                 "AND h.korrekciozott = 0 "
                 "AND NOT EXISTS (SELECT 1 FROM inv_main_befizetes b WHERE b.inv_id_primary_key = h.inv_id "
                 "OR (b.inv_id = h.inv_nr AND YEAR(b.datum) = YEAR(h.keltdatum))) "
                 "AND NOT EXISTS (SELECT 1 FROM multichq_invs m WHERE m.inv_id = h.inv_id) "
                 "UNION ALL SELECT multichq_id, 0, sum, 1 FROM multichq"));
}

}  // namespace ledvik
