/*
 * Moves payments between invoices and books the credit of a correction invoice. A transfer has two
 * stages: TransferPayment withdraws the amount from the source payment and writes a waiting row to
 * inv_main_trans, and BookWaitingTransfer later books that row onto a target invoice and links the
 * two. Withdrawals are negative payments of pay mode 8 that name their origin, and what is left of
 * a payment is computed from them. Units nest: an inner one joins the caller's, so the steps are
 * kept or dropped together.
 */
#include "data/payments/PaymentTransfers.h"

#include <QDateTime>

#include <algorithm>

#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Folyoszamla.h"
#include "data/Invoice.h"
#include "data/MoneyRules.h"
#include "data/payments/Overpayments.h"
#include "data/payments/Payments.h"

namespace ledvik {

namespace {

// One payment made from the withdrawn payment's overpayment, as the
// withdrawal walks them; creditLeft is what earlier withdrawals left of it.
struct TCreditRow {
  int overpaymentId = 0, overpaymentUnused = 0;
  int creditId = 0, creditLeft = 0, creditInvoiceTotal = 0, creditOverpaid = 0;
};

// The payment's amount and what its withdrawals (pay mode 8) took of it; a
// join, so that with lock both are locking reads of the newest rows.
TSql RestOf(int paymentId, const TSql& lock) {
  // Withdrawals are stored as negative amounts, so the sign is turned: a payment of 10000 with
  // withdrawals of -2000 and -1000 gives 10000 and 3000. The left join keeps a payment without
  // withdrawals, and GROUP BY makes an unknown id return no row.
  return Sql("SELECT b.payed_in, IFNULL(SUM(-w.payed_in), 0) FROM inv_main_befizetes b "
             "LEFT JOIN inv_main_befizetes w ON w.original_trans_befiz_id = b.id AND w.paymode = 8 "
             "WHERE b.id = %1 GROUP BY b.id%2",
             {paymentId, lock});
}
enum : int { kRestAmount = 0, kRestWithdrawn, kRestCount };

}  // namespace

// Pay modes 8 and 9 are the two ends of a transfer, and a tulfiz_id other than 0 marks a payment
// made from an overpayment; none of these can be moved. A failed query answers false, the same as
// a refusal.
bool TPaymentTransfers::IsPaymentTransferable(int paymentId) {
  int n = 0;
  // Nor one whose overpayment was paid out (by voucher, transfer or from
  // the cash desk): moved again, that money would be paid twice.
  return QueryInt(n, Sql("SELECT COUNT(*) FROM inv_main_befizetes b WHERE b.id = %1 AND b.paymode NOT IN (8, 9) "
                         "AND b.tulfiz_id = 0 AND b.comment NOT LIKE %2 "
                         "AND NOT EXISTS (SELECT 1 FROM inv_main_tulfizetes t WHERE t.befiz_id = b.id AND "
                         "(EXISTS (SELECT 1 FROM tulfiz_jovairas j WHERE j.tulfiz_id = t.id AND j.status = 'done') "
                         "OR EXISTS (SELECT 1 FROM inv_main_befizetes k WHERE k.tulfiz_id = t.id AND k.kp = 1 "
                         "AND k.payed_in < 0)))",
                         {paymentId, SqlText(QString::fromUtf8(kOverpaymentDeduction.likeAnywhere))})) &&
         n == 1;
}

// true with found false means the payment does not exist; false means the query failed. FOR UPDATE
// is added only when the caller asks for it and the connection takes locks.
bool TPaymentTransfers::ReadRest(int paymentId, bool lock, bool& found, int& rest) {
  found = false;
  rest = 0;
  TRowList rows;
  if (!QueryList(&rows, RestOf(paymentId, lock && Connection().Locking() ? TSql(" FOR UPDATE") : TSql())))
    return false;
  if (rows.empty()) return true;
  found = true;
  rest = IntAt(rows.front().get(), kRestAmount) - IntAt(rows.front().get(), kRestWithdrawn);
  return true;
}

// Reads without a lock, so the figure can be outdated when the transfer is made; TransferPayment
// reads it again locked.
bool TPaymentTransfers::TransferableRest(int paymentId, int& rest) {
  bool found = false;
  if (!ReadRest(paymentId, false, found, rest)) return false;
  return found || FPayments.Refuse(QStringLiteral("no payment to transfer: ") + QString::number(paymentId));
}

// The locked read comes first, so another copy locking the same payment cannot transfer it between
// the check and the booking. The withdrawal and the waiting row are committed together: money
// taken off without that row would have nothing for BookWaitingTransfer to find.
int TPaymentTransfers::TransferPayment(int paymentId, int amount, const QString& comment) {
  TPayments::TPaymentUnit unit(FPayments);
  if (!unit.Ok()) return kTransferUnreadable;
  bool found = false;
  int rest = 0;
  if (!ReadRest(paymentId, true, found, rest) || !found) return kTransferUnreadable;
  if (!IsPaymentTransferable(paymentId)) return kTransferRefused;
  const int answer = WithdrawPayment(paymentId, amount, comment);
  if (answer != kTransferDone) return answer;
  if (!RecordTransferOut(paymentId, amount, comment) || !unit.Commit()) return kTransferUnreadable;
  return kTransferDone;
}

// Takes the amount off in order: a negative payment on the source, the unused part of its
// overpayment, then the invoices that overpayment paid. The payer's balance shows how much is
// still to be taken, and the unit is committed only if the balance fell by exactly the amount.
int TPaymentTransfers::WithdrawPayment(int paymentId, int amount, const QString& comment) {
  TPayments::TPaymentUnit unit(FPayments);
  if (!unit.Ok()) return kTransferUnreadable;
  bool found = false;
  int rest = 0;
  if (!ReadRest(paymentId, true, found, rest) || !found) return kTransferUnreadable;
  if (amount <= 0 || amount > rest) {
    (void)FPayments.Refuse(QStringLiteral("a transfer beyond what is left of the payment (") + QString::number(rest) +
                           QStringLiteral("): ") + QString::number(amount));
    return kTransferBeyondRest;
  }
  TRowList rows;
  // One row comes back for each invoice payment made from the payment's overpayments; without any
  // the left joins still give a row. A credit's remainder adds its withdrawals, which are
  // negative: 5000 with one of -2000 leaves 3000. Cash payouts (kp = 1) are kept out of the
  // credits.
  if (!QueryList(&rows,
                 Sql("SELECT b.payed_in, t.id, t.tulfiz_value - t.tulfiz_dec, c.id, c.payed_in + IFNULL((SELECT "
                     "SUM(w.payed_in) FROM inv_main_befizetes w WHERE w.original_trans_befiz_id = c.id AND "
                     "w.paymode = 8), 0), ch.sum, "
                     "IFNULL((SELECT SUM(t2.tulfiz_value) FROM inv_main_tulfizetes t2 WHERE t2.befiz_id = c.id), 0), "
                     "%2, IFNULL(h.befiz_azon, b.client_id) FROM inv_main_befizetes b "
                     "LEFT JOIN inv_main_header h ON h.inv_id = %2 "
                     "LEFT JOIN inv_main_tulfizetes t ON t.befiz_id = b.id "
                     "LEFT JOIN inv_main_befizetes c ON c.tulfiz_id = t.id AND c.kp = 0 "
                     "LEFT JOIN inv_main_header ch ON ch.inv_id = c.inv_id_primary_key "
                     "WHERE b.id = %1 ORDER BY c.id",
                     {paymentId, PaymentInvoiceId()})) ||
      rows.empty())
    return kTransferUnreadable;
  enum : int {
    kPaidIn = 0, kOverpaymentId, kOverpaymentUnused, kCreditId, kCreditLeft, kCreditInvoiceTotal, kCreditOverpaid,
    kInvoiceId, kPayerId, kCount
  };
  std::vector<TCreditRow> credits;
  for (const auto& r : rows) {
    const TMySQLRow* row = r.get();
    credits.push_back({IntAt(row, kOverpaymentId), IntAt(row, kOverpaymentUnused), IntAt(row, kCreditId),
                       IntAt(row, kCreditLeft), IntAt(row, kCreditInvoiceTotal), IntAt(row, kCreditOverpaid)});
    if (credits.back().creditOverpaid > 0) return kTransferRefused;  // the money moved on twice
  }
  const int invoiceId = IntAt(rows.front().get(), kInvoiceId);
  const int payerId = IntAt(rows.front().get(), kPayerId);
  // What the payer's account lost so far: the withdrawal ends when it is the amount.
  int balanceBefore = 0, balance = 0;
  // balanceBefore stays fixed, so taken is the total since the start, not the last step.
  const auto moved = [&](int& taken) {
    if (!Folyoszamlak::ReadBalance(Connection(), payerId, balance)) return false;
    taken = balanceBefore - balance;
    return true;
  };
  if (!Folyoszamlak::ReadBalance(Connection(), payerId, balanceBefore)) return kTransferUnreadable;
  if (!AddWithdrawalPayment(paymentId, amount)) return kTransferUnreadable;
  // How much of the overpayment's unused part moves out, as the older program
  // takes it: the amount less the first credit's invoice total.
  const TCreditRow& first = credits.front();
  // For an amount of 10000, a first credit on an invoice of 3000 and 1000 unused, covered is 3000
  // and unusedPart is min(7000, 1000) = 1000. Without a credit covered is 0 and up to the whole
  // unused part moves.
  const int covered = std::min(amount, first.creditId > 0 ? first.creditInvoiceTotal : 0);
  const int unusedPart = std::min(amount - covered, first.overpaymentUnused);
  // Recording a payout raises the used part, so the moved money no longer counts as unused and
  // cannot be credited or paid out again.
  if (first.overpaymentId > 0 && unusedPart > 0 &&
      !FOverpayments.RecordOverpaymentPayout(first.overpaymentId, unusedPart, QStringLiteral("atvezetes"), QString(),
                                             FContext.Today(), comment))
    return kTransferUnreadable;
  // The overpayment moved on by the transfer no longer lowers its payment's
  // share: the invoice's paid amount is computed again once it is written.
  if (invoiceId > 0 && !FPayments.RecalcPaidAmountIfPositive(invoiceId)) return kTransferUnreadable;
  // What the account still owes of the amount comes back from the invoices
  // the overpayment paid, never more from a credit than is left of it.
  int taken = 0;
  if (!moved(taken)) return kTransferUnreadable;
  for (const TCreditRow& credit : credits) {
    // If the account has lost 7000 of 10000 and the credit is 5000 on an invoice of 5000, part is
    // 3000. Once taken reaches the amount, part is 0 and the remaining credits are passed over.
    const int part = std::min({amount - taken, credit.creditInvoiceTotal, credit.creditLeft});
    if (credit.creditId <= 0 || part <= 0) continue;
    if (!AddWithdrawalPayment(credit.creditId, part) || !moved(taken)) return kTransferUnreadable;
  }
  if (taken != amount) {
    (void)FPayments.Refuse(QStringLiteral("the transfer would take ") + QString::number(taken) +
                           QStringLiteral(" off the account for ") + QString::number(amount));
    return kTransferRefused;
  }
  return unit.Commit() ? kTransferDone : kTransferUnreadable;
}

// Copies the identifying columns of the payment into a negative one, so it sits on the same
// invoice with the same document. RestOf sums by original_trans_befiz_id. It serves the source
// payment and the credits of its overpayment alike.
bool TPaymentTransfers::AddWithdrawalPayment(int paymentId, int amount) {
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT b.inv_id, b.datum, b.comment, b.unique_id, b.bizonylatszam, b.fkkod, b.szamlaszam, "
                            "b.client_id, b.location_id, %2 FROM inv_main_befizetes b WHERE b.id = %1",
                            {paymentId, PaymentInvoiceId()})) ||
      rows.empty())
    return false;
  const TMySQLRow* p = rows.front().get();
  enum : int {
    kSerial = 0, kYearDate, kComment, kUniqueId, kDocument, kLedgerCode, kNumberText, kClientId, kLocationId,
    kInvoiceId, kCount
  };
  const int invoiceId = IntAt(p, kInvoiceId);
  TPayments::TPaymentUnit unit(FPayments);
  const QString unique = TextAt(p, kUniqueId);
  if (!unit.Ok() ||
      !Execute(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, comment, kp, unique_id, "
                   "user_id, paymode, konyvelve, original_trans_befiz_id, bizonylatszam, fkkod, szamlaszam, client_id, "
                   "location_id, inv_id_primary_key) "
                   "VALUES (%1, %2, %3, %4, %5, 0, %6, %7, 8, %4, %8, %9, %10, %11, %12, %13, %14)",
                   {IntAt(p, kSerial), SqlText(TextAt(p, kYearDate)), -amount, SqlDate(FContext.Today()),
                    SqlText(TextAt(p, kComment)), unique.isEmpty() ? SqlNull() : SqlText(unique), Settings().UserId(),
                    paymentId, SqlText(TextAt(p, kDocument)), SqlText(TextAt(p, kLedgerCode)),
                    SqlText(TextAt(p, kNumberText)), IntAt(p, kClientId), IntAt(p, kLocationId), invoiceId})))
    return false;
  return FPayments.RecalcPaidAmountIfPositive(invoiceId) && unit.Commit();
}

bool TPaymentTransfers::RecordTransferOut(int paymentId, int amount, const QString& comment) {
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT %2, b.client_id FROM inv_main_befizetes b WHERE b.id = %1",
                            {paymentId, PaymentInvoiceId()})))
    return false;
  if (rows.empty()) return FPayments.Refuse(QStringLiteral("no payment to transfer: ") + QString::number(paymentId));
  enum : int { kInvoiceId = 0, kClientId, kCount };
  // trans_id_out 0 with a positive sum means waiting: BookWaitingTransfer accepts such a row and
  // fills in trans_id_out once it has booked the money.
  return Execute(Sql("INSERT INTO inv_main_trans (client_id, szla_id, befiz_id, trans_sum, trans_date, trans_id_out, "
                     "trans_user_id, comment) VALUES (%1, %2, %3, %4, %5, 0, %6, %7)",
                     {IntAt(rows.front().get(), kClientId), IntAt(rows.front().get(), kInvoiceId), paymentId, amount,
                      SqlDateTime(FContext.Now()), Settings().UserId(), SqlText(comment)}));
}

// Checks the target invoice, locks the waiting row, books the payment with pay mode 9 and the
// source payment's dates and document, then writes the incoming row and links the outgoing one to
// it. paymentId stays 0 unless all of it is committed.
bool TPaymentTransfers::BookWaitingTransfer(int transferId, int invoiceId, int& paymentId) {
  paymentId = 0;
  std::unique_ptr<TInvoicePayIn> found;
  if (!FPayments.LoadInvoicePayInOf(invoiceId, found)) return false;
  if (!found) return FPayments.Refuse(QStringLiteral("no invoice ") + QString::number(invoiceId));
  const TInvoicePayIn& target = *found;
  int storno = 0;
  if (!QueryInt(storno, Sql("SELECT storno FROM inv_main_header WHERE inv_id = %1", {target.InvoiceId()})))
    return false;
  if (storno != 0 || target.IsCorrection())
    return FPayments.Refuse(QStringLiteral("a transfer is not booked onto a storno or correction invoice"));
  TPayments::TPaymentUnit unit(FPayments);
  TRowList rows;
  if (!unit.Ok() || !QueryList(&rows, Sql("SELECT befiz_id, trans_sum, trans_id_out FROM inv_main_trans "
                                          "WHERE trans_id = %1 FOR UPDATE",
                                          {transferId})))
    return false;
  const TMySQLRow* transfer = rows.empty() ? nullptr : rows.front().get();
  enum : int { kPaymentId = 0, kSum, kOutId, kCount };
  // The row is locked, so a second copy waits and then finds trans_id_out filled. The sum test
  // keeps out incoming rows, which also start with trans_id_out 0 but have a negative sum.
  if (!transfer || IntAt(transfer, kOutId) != 0 || IntAt(transfer, kSum) <= 0)
    return FPayments.Refuse(QStringLiteral("no waiting transfer ") + QString::number(transferId));
  const int amount = IntAt(transfer, kSum);
  TRowList sources;
  if (!QueryList(&sources, Sql("SELECT beerkezett, bizonylatszam, unique_id, comment, payed_date FROM "
                               "inv_main_befizetes WHERE id = %1",
                               {IntAt(transfer, kPaymentId)})))
    return false;
  if (sources.empty())
    return FPayments.Refuse(QStringLiteral("the transfer's payment is gone: ") + TextAt(transfer, kPaymentId));
  const TMySQLRow* s = sources.front().get();
  enum : int { kArrived = 0, kDocument, kUniqueId, kComment, kPaidDate, kSourceCount };
  int newId = 0;
  if (!FPayments.RecordPaymentOn(target, newId, amount, false, true, TextAt(s, kComment), TextAt(s, kUniqueId),
                       DateAt(s, kPaidDate), DateAt(s, kArrived), TextAt(s, kDocument), 0, 9, true) ||
      newId <= 0)
    return false;
  // Booking waiting row 12 of 5000 writes, say, row 13 with -5000, and row 12 then gets
  // trans_id_out 13.
  const int inId = InsertGetId(Sql("INSERT INTO inv_main_trans (client_id, szla_id, befiz_id, trans_sum, trans_date, "
                                   "trans_id_out, trans_user_id) VALUES (%1, %2, %3, %4, %5, 0, %6)",
                                   {target.ClientId(), target.InvoiceId(), newId, -amount,
                                    SqlDateTime(FContext.Now()), Settings().UserId()}),
                               TSql("SELECT MAX(trans_id) FROM inv_main_trans"));
  if (inId <= 0 ||
      !Execute(Sql("UPDATE inv_main_trans SET trans_id_out = %1 WHERE trans_id = %2", {inId, transferId})) ||
      !unit.Commit())
    return false;
  paymentId = newId;
  return true;
}

// Credits a corrected invoice with the amount its correction took off, as a payment of pay mode
// 10. Where the credit exceeds what was still owed, the surplus becomes overpayments tied to the
// earlier payments.
bool TPaymentTransfers::BookCorrectionPayment(int correctedInvoiceId, int correctionInvoiceId) {
  TPayments::TPaymentUnit unit(FPayments);
  int paid = 0, total = 0;
  if (!unit.Ok() || !FPayments.LockPaidAmount(correctedInvoiceId, paid, total)) return false;
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT h.location_id, h.befiz_azon, h.inv_nr, h.keltdatum, YEAR(h.keltdatum), "
                            "(SELECT k.sum FROM inv_main_header k WHERE k.inv_id = %2), "
                            "(SELECT COUNT(*) FROM inv_main_befizetes b WHERE b.korrekcios_inv_id = %2) "
                            "FROM inv_main_header h WHERE h.inv_id = %1",
                            {correctedInvoiceId, correctionInvoiceId})) ||
      rows.empty())
    return false;
  const TMySQLRow* h = rows.front().get();
  enum : int { kLocationId = 0, kPayer, kSerial, kIssueDate, kYear, kCorrectionTotal, kBooked, kCount };
  const int correctionTotal = IntAt(h, kCorrectionTotal);
  // A correction that lowers the invoice has a negative sum: -4000 gives a credit of 4000. One of
  // 0 or more books nothing and still counts as success.
  const int credit = correctionTotal < 0 ? -correctionTotal : 0;
  // Booked once: a second booking would credit the customer twice.
  if (credit == 0 || IntAt(h, kBooked) > 0) return unit.Commit();
  const int serial = IntAt(h, kSerial);
  const int payer = IntAt(h, kPayer);
  if (!Execute(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, comment, user_id, konyvelve, "
                   "paymode, client_id, location_id, inv_id_primary_key, korrekcios_inv_id) "
                   "VALUES (%1, %2, %3, %4, 'Korrekció', %5, NOW(), 10, %6, %7, %8, %9)",
                   {serial, SqlDate(QDate(IntAt(h, kYear), 1, 1)), credit, SqlDate(FContext.Today()),
                    Settings().UserId(), payer, IntAt(h, kLocationId), correctedInvoiceId, correctionInvoiceId})))
    return false;
  // paid was read before the correction payment was inserted, so open is what was owed without it.
  // Total 10000, paid 9000 and credit 4000 give open 1000 and an excess of 3000.
  const int open = std::max(0, total - paid);
  if (open < credit) {
    TRowList payments;
    // Payments with tulfiz_id 0 come first, the latest booked leading, so money paid directly is
    // given back before money from another overpayment. Correction payments, the new one included,
    // are left out.
    if (!QueryList(&payments, Sql("SELECT b.id, b.payed_in - IFNULL((SELECT SUM(t.tulfiz_value) FROM "
                                  "inv_main_tulfizetes t WHERE t.befiz_id = b.id), 0) FROM inv_main_befizetes b "
                                  "WHERE b.inv_id_primary_key = %1 AND b.paymode <> 10 AND b.payed_in > 0 "
                                  "ORDER BY b.tulfiz_id, b.konyvelve DESC",
                                  {correctedInvoiceId})))
      return false;
    enum : int { kPaymentId = 0, kUnmoved, kPaymentCount };
    int excess = credit - open;
    for (const auto& p : payments) {
      if (excess < 1) break;
      // With 3000 in excess and payments still holding 2000 and 5000, 2000 is taken from the first
      // and 1000 from the second. Excess that no payment can cover gets no overpayment.
      const int take = std::min(excess, IntAt(p.get(), kUnmoved));
      if (take <= 0) continue;
      // Inserted directly with used part 0, so nothing is credited to other invoices here.
      if (!Execute(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, "
                       "tulfiz_dec, datum, idopont) VALUES (%1, %2, %3, %4, %5, 0, %6, NOW())",
                       {payer, serial, SqlText(TextAt(h, kIssueDate)), IntAt(p.get(), kPaymentId), take,
                        SqlDate(FContext.Today())})))
        return false;
      excess -= take;
    }
  }
  return FPayments.RecalcPaidAmountIfPositive(correctedInvoiceId) && unit.Commit();
}

// A failed query reads as false too, so false does not prove the payment is gone.
bool TPaymentTransfers::PaymentExists(int paymentId) {
  int found = 0;
  return QueryInt(found, Sql("SELECT COUNT(*) FROM inv_main_befizetes WHERE id = %1", {paymentId})) && found > 0;
}

// For an outgoing row usedBy is the id of the incoming row, or 0 while the transfer still waits.
bool TPaymentTransfers::TransferUsedBy(int transferId, int& usedBy) {
  usedBy = 0;
  return QueryInt(usedBy, Sql("SELECT trans_id_out FROM inv_main_trans WHERE trans_id = %1", {transferId}));
}

}  // namespace ledvik
