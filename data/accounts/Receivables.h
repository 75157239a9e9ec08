#pragma once
// The read side of receivables and current accounts: the open-invoice list
// and the issued-invoice list (rows read by position, see the column enums),
// the open total with its VAT, a short item summary per invoice, the client
// lists of the accounts window, single-value look-ups and the cash-desk sums.
// Nothing here keeps state or raises. A list method answers false when its
// statement failed or a filter text was refused (LastError() says which);
// a look-up answers its "none" value (-1, date 0) also when it could not
// read, which never lets a caller book twice: "none" books nothing.
#include <QDate>
#include <QList>
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

// The columns of the open-invoice list (LoadReceivables), 47 in all.
namespace receivable_col {
enum : int {
  InvoiceId = 0, OpenAmount, ClientName, ClientAddr1, ClientAddr2, PostName, PostAddr1, PostAddr2, DueDate,
  Serial, PayerId, Zero, PayMode, Net, IssueDate, ServiceDate, Total, ReceiptInvoiceCode, ContractNumber,
  Empty19, Empty20, Stornoed, Empty22, Empty23, Vat, ClientType, Correction, IncomingReceipt, Comment, ClientPid,
  EInvoice, CashPayments, PaymentLines, PrintCount, Vat34, DocumentNumbers, Corrected, NumberText, IssuedBy,
  Vat27, Net27, Vat18, Net18, Vat0, Net0, Vat5, Net5, ColumnCount
};
}  // namespace receivable_col

// The columns of the issued-invoice list (LoadReceivablesFiltered), 49 in all.
namespace filtered_col {
enum : int {
  InvoiceId = 0, OpenAmount, ClientName, ClientAddr1, ClientAddr2, PostName, PostAddr1, PostAddr2, DueDate,
  Serial, PayerId, Storno, PayMode, Net, IssueDate, ServiceDate, Total, InvoiceType, ReceiptInvoiceCode,
  LastPaymentDate, ContractNumber, Stornoed, StornoCode, StornoDate, Vat, ClientType, Correction, IncomingReceipt,
  Comment, ClientPid, EInvoice, CashPayments, PaymentLines, PrintCount, Vat34, Omit, OmitDate, DocumentNumbers,
  Corrected, NumberText, IssuedBy, Vat27, Net27, Vat18, Net18, Vat0, Net0, Vat5, Net5, ColumnCount
};
}  // namespace filtered_col

// The columns of the barcode invoice list (LoadBarcodeInvoiceList).
namespace barcode_list_col {
enum : int { ClientName = 0, ClientAddr1, ClientAddr2, Phone, CompanyPhone, NumberText, ServiceStart, ServiceEnd,
             ColumnCount };
}  // namespace barcode_list_col

// The columns of LoadClientPaymodes' and LoadClientStatusFlags' rows (the
// flags: the client's contracts' states, billing omits and e-invoice flags,
// comma-separated in location order).
namespace client_paymode_col {
enum : int { ClientId = 0, PayMode, ColumnCount };
}  // namespace client_paymode_col
namespace client_flags_col {
enum : int { ClientId = 0, Statuses, BillingOmits, EInvoices, ColumnCount };
}  // namespace client_flags_col

// The columns of the cash-desk payments per user (LoadCashPaymentsByUser).
namespace cash_user_col {
enum : int { UserId = 0, FullName, Sum, UserName, ColumnCount };
}  // namespace cash_user_col

// The columns of the cash-desk payments one by one (LoadCashPaymentDetails).
namespace cash_payment_col {
enum : int { UserId = 0, PaymentDate, Serial, IssueDate, Amount, PayerId, ReceiptNumber, ColumnCount };
}  // namespace cash_payment_col

// Date kinds of the lists: the issue date, the service date, or a payment in
// the period (then, unless payin_filter_old_invoices, service from 2013 on).
enum TReceivableDateKind : int { kByIssueDate = 0, kByServiceDate = 1, kByPayment = 2 };

// A typed list of integers ("0, 2,4"): true with the values; false for
// anything else ("1,2;DROP", "1,,2", "x"). An empty text is an empty list.
bool ParseIntegerList(const QString& text, QList<int>& values);

// "column between from and to" in whole days, for DATE and DATETIME columns alike.
TSql DaysBetween(const char* column, const QDate& from, const QDate& to);

class TReceivables : public TDataUnit {
 public:
  explicit TReceivables(TDataContext& context) : TDataUnit(context) {}

  // payModes: comma list text, empty for all; einvoice: the einvoice flag to
  // keep, negative for all; clientGroup: "9999" for every group.
  bool LoadReceivables(TRowList* list, bool overdueOnly, const QDate& from, const QDate& to,
                       const QString& payModes, int dateKind, int einvoice, const QString& clientGroup);
  // No kind chosen gives an empty list.
  bool LoadReceivablesFiltered(TRowList* list, bool storno, const QDate& from, const QDate& to, bool receipts,
                               const QString& payModes, bool normal, bool correction, int dateKind,
                               bool omittedOnly, int einvoice, const QString& clientGroup);
  // Over the unpaid normal invoices that are neither storno, stornoed nor
  // omitted (receipts count in no open total): the open gross total (not
  // below 0), the VAT of those invoices (their whole VAT, not below 0) and
  // gross minus VAT; all 0 and false when the statement failed.
  bool SumReceivables(int& gross, double& net, double& vat, const QDate& from, const QDate& to, int dateKind);
  // SumReceivables' open gross total alone; 0 and false when the statement failed.
  bool SumOpenGross(int& gross, const QDate& from, const QDate& to, int dateKind);
  // Whether LoadReceivables' rows under these filters are the very invoices
  // SumOpenGross sums over the same period and date kind, one row for each
  // (no pay-mode, e-invoice, group or overdue filter narrows them): then
  // OpenGrossOfRows of those rows is that total, without a second read.
  static bool ListsEveryOpenInvoice(bool overdueOnly, const QString& payModes, int einvoice,
                                    const QString& clientGroup);
  static int OpenGrossOfRows(const TRowList& rows);
  // Adds to each row (column 0 an invoice id) the field "tetelek" (up to
  // four item lines, package items first; empty without items) and "szj"
  // (its sorted distinct codes; only when there is one).
  bool LoadItemSummary(TRowList& list, int dateKind, const QDate& from, const QDate& to);

  // clients: rows whose column 0 is a client id; null for every client.
  bool LoadClientsWithOpenBalance(TRowList* list, const TRowList* clients = nullptr);
  bool LoadPayerIds(TRowList* list);
  bool LoadClientPaymodes(TRowList* list, const TRowList* clients = nullptr);
  bool LoadClientStatusFlags(TRowList* list);
  bool LoadClientsWithOverdueDebt(TRowList* list);

  // The issue day of the oldest and the newest unpaid normal invoice; date 0
  // (DateZero()) when there is none.
  QDate GetOldestUnpaidInvoiceDate();
  QDate GetNewestUnpaidInvoiceDate();
  // The open amount of the invoice of that id: false when it could not be
  // read (or there is no such invoice), never an amount made up.
  bool GetInvoiceOpenAmountOf(int invoiceId, int& open);
  // Of the invoices of those ids, the still unpaid normal ones (neither
  // storno nor stornoed), by payer and number. No ids: an empty list.
  bool LoadBarcodeInvoiceList(TRowList* list, const QList<int>& invoiceIds);
  // The payer of the invoices of that issue year, serial and type; -1 when
  // none (or unread), 0 when they are two payers' (two companies' counters).
  int FindPayerByInvoice(int year, int serial, int invoiceType);
  bool SetInvoiceComment(int invoiceId, const QString& comment);

  // Cash-desk payments per user: user id, full name, sum, user name; the
  // period runs to the end of the month of to.
  bool LoadCashPaymentsByUser(TRowList* list, const QDate& from, const QDate& to);
  // The same payments one by one up to to itself: user id, payment date,
  // invoice serial, datum, amount, payer id, receipt number or "n/a".
  bool LoadCashPaymentDetails(TRowList* list, const QDate& from, const QDate& to);

 private:
  bool RefuseFilter(TRowList* list, const QString& reason);
  // From FROM on, the invoices both open totals sum.
  TSql OpenTotalSource(int dateKind, const QDate& from, const QDate& to);
  // aggregate: MIN or MAX.
  QDate UnpaidIssueDay(const TSql& aggregate);
};

}  // namespace ledvik
