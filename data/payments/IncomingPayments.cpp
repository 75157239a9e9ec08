/*
 * Books one supplier payment in a single transaction: the invoice's paid amount is raised first, a
 * missing invoice is detected from the affected-row count, then the payment row and the optional
 * cash voucher follow, and the voucher number is handed out after the commit.
 */
#include "data/payments/IncomingPayments.h"

#include "core/db/DbGuards.h"
#include "core/db/MySQLConnection.h"
#include "data/DataContext.h"
#include "data/invoices/IncomingInvoice.h"

namespace ledvik {

bool TIncomingPayments::Pay(const TIncomingPayment& payment, int& voucherId) {
  voucherId = 0;
  TMySQLConnection& connection = FContext.Connection();
  TTransaction transaction(connection);
  if (!transaction.Ok()) return false;
  // MySQL by default counts changed rows, so adding 0 affects none; the check after this therefore
  // skips a zero amount.
  if (!FInvoices.IncreaseIncomingInvoicePaid(payment.invoiceId, payment.amount)) return false;
  // An invoice deleted meanwhile would keep a payment of nothing.
  if (payment.amount != 0 && connection.AffectedRows() < 1) {
    const QString text = QStringLiteral("a kifizetendő bejövő számla nem található: ") + QString::number(payment.invoiceId);
    FContext.Log(QStringLiteral("HIBA: ") + text);
    connection.NoteError(text);
    return false;
  }
  if (!FInvoices.AddIncomingInvoicePayment(payment.invoiceId, payment.amount, payment.date, payment.comment))
    return false;
  int voucher = 0;
  if (payment.cashVoucher && !FInvoices.CreateIncomingInvoiceCashReceipt(payment.invoiceId, voucher, payment.amount))
    return false;
  if (!transaction.Commit()) return false;
  voucherId = voucher;
  return true;
}

}  // namespace ledvik
