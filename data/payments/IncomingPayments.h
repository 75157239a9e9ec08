#pragma once
// Paying a supplier's invoice as one unit: its paid amount, its payment row
// and, for a cash payment without a document of its own, the pay-out ("K")
// voucher the cash desk pays it with. All of it runs in one transaction and
// answers false with nothing left behind when any step fails, also when the
// invoice is gone; the connection's LastError() says why.
#include <QDate>
#include <QString>

namespace ledvik {

class TDataContext;
class TIncomingInvoice;

struct TIncomingPayment {
  int invoiceId = 0;
  int amount = 0;  // forints; negative takes back what was paid
  QDate date;
  QString comment;
  bool cashVoucher = false;  // make the pay-out voucher over the amount
};

class TIncomingPayments {
 public:
  // context and invoices work on the same connection (the handler's own).
  TIncomingPayments(TDataContext& context, TIncomingInvoice& invoices) : FContext(context), FInvoices(invoices) {}

  // voucherId: the voucher made, 0 when none was asked for or setting
  // SzolgNoPB switches vouchers off.
  bool Pay(const TIncomingPayment& payment, int& voucherId);

 private:
  TDataContext& FContext;
  TIncomingInvoice& FInvoices;
};

}  // namespace ledvik
