/*
 * Writes one cash document for a payment as a header row and an extra row inside a single
 * transaction. What it copies from the paid invoice comes from the caller or from the invoice the
 * payment row names, and is settled before the transaction opens, so a failed read draws no
 * serial. Then the serial is drawn, the header is inserted and its id goes into the extra row.
 * While a batch has set FDraws, header ids and pay-in serials come from there.
 */
#include "data/payments/CashReceipts.h"

#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/LockedCounter.h"
#include "core/db/SqlBuilder.h"
#include "data/Invoice.h"
#include "data/invoices/HeaderInsert.h"
#include "data/invoices/IssuedInvoices.h"

namespace ledvik {

int TCashReceipts::NextCashReceiptNumber() { return DrawLockedCounter(Connection(), TCounter::PayIn); }

int TCashReceipts::NextCashOutReceiptNumber() { return DrawLockedCounter(Connection(), TCounter::PayOut); }

bool TCashReceipts::CreateCashReceipt(int serial, int year, const QDate& receiptDate, int& receiptId, int amount,
                                      bool payOut, int paymentId, const TReceiptSource* paid) {
  TSystemSettings& settings = Settings();
  // Tested before any read or draw, so receipts switched off use up no serial.
  if (settings.GetSetting(QStringLiteral("SzolgNoPB")).AsInteger() == 1) {
    receiptId = 0;
    return true;
  }
  // The sign decides as well as the flag: -500 with payOut false is a pay-out, 500 is a pay-in,
  // and so is 0. The amount is stored below with its sign unchanged.
  const int kind = payOut || amount < 0 ? kInvoicePayOut : kInvoicePayIn;
  TReceiptSource source;
  if (paid) {
    source = *paid;
  } else {
    // The payment names its own invoice: the serial and year may also be
    // another company's.
    int invoiceId = 0;
    TInvoice invoice;
    if (paymentId <= 0 ||
        !Connection().SelectInt(invoiceId, Sql("SELECT inv_id_primary_key FROM inv_main_befizetes WHERE id = %1",
                                               {paymentId})) ||
        invoiceId <= 0 || !FIssuedInvoices.LoadInvoice(invoice, invoiceId)) {
      // serial and year serve this message only; the invoice was looked up through paymentId.
      Connection().NoteError(QStringLiteral("ERROR: the paid invoice of the receipt cannot be read: ") +
                             YearSerialText(year, serial));
      return false;
    }
    source = {invoice.FClientName, invoice.FPayerId, invoice.GetNumberText()};
  }
  // Drawn in the transaction that writes the receipt: a receipt that is not
  // written gives its serial back.
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  // Pay-outs draw from their own counter even in a batch. With payInSerials holding 41 and 42, two
  // pay-in receipts take them in that order and a third goes to payIns.
  const int number = kind == kInvoicePayOut           ? NextCashOutReceiptNumber()
                     : FDraws && !FDraws->payInSerials.isEmpty() ? FDraws->payInSerials.takeFirst()
                     : FDraws                                   ? FDraws->payIns.Next(Connection())
                                                                : NextCashReceiptNumber();
  if (number < 0) return false;
  // Holds just kind, serial and date, from which GetFullNumber builds the two number texts of the
  // row.
  TInvoice receipt;
  receipt.FKind = kind;
  receipt.FSerial = number;
  receipt.FIssueDate = receiptDate;
  const TSettingElement* company = settings.GetCompanyValue(QStringLiteral("CompanyName"));
  auto setting = [&settings](const char* key) {
    return SqlText(settings.GetSetting(QString::fromLatin1(key)).AsString());
  };
  // An id drawn ahead needs no answer: the row goes with the next statement.
  const int drawn = FDraws ? FDraws->headerIds.Take() : 0;
  // The invoices' column list: a batch's receipts join its invoices' insert.
  using namespace header_insert_col;
  static const QString pattern =
      HeaderInsertPattern({kInvId, kClientName, kKeltdatum, kSzolgdatum, kFizhatdatum, kInvNr, kServName, kServAddr1,
                           kServAddr2, kServTaxnr, kSum, kSumtext, kBefizAzon, kInvType, kNyugtaSzlaKod, kUserId,
                           kBefizId, kCreationTime, kSzamlaszam, kSzamlaszamRovid});
  // The values must stand in the order of the pattern's columns; the receipt date fills all three
  // date columns.
  const TSql insert =
      Sql(pattern, {drawn > 0 ? TSqlValue(drawn) : SqlNull(), SqlText(source.clientName), SqlDate(receiptDate),
                    SqlDate(receiptDate), SqlDate(receiptDate), number,
                    SqlText(company ? company->AsString() : QString()), setting("SzolgCim1"), setting("SzolgCim2"),
                    setting("SzolgAdoszam"), amount, SqlText(SzamToText(amount)), source.payerId, kind,
                    SqlText(source.numberText), settings.UserId(), paymentId, TSql("NOW()"),
                    SqlText(receipt.GetFullNumber(false)), SqlText(receipt.GetFullNumber(true))});
  // A deferred insert that is refused becomes -1, so one test of id covers all three ways.
  const int id = drawn > 0  ? (ExecuteLater(insert) ? drawn : -1)
                 : FDraws   ? FDraws->headerIds.Insert(Connection(), insert)
                            : InsertGetId(insert, TSql("SELECT MAX(inv_id) FROM inv_main_header"));
  if (id <= 0) return false;
  if (!ExecuteLater(Sql("INSERT INTO inv_main_extra (inv_main_id, print_count, print_max, print_copy_count, "
                        "payed_in, user_id) VALUES (%1, 0, %2, 0, %3, %4)",
                        {id, settings.GetSetting(QStringLiteral("SzolgCount")).AsInteger(), amount, settings.UserId()})))
    return false;
  WriteAppLog(QStringLiteral("penztarbizonylat saved"), QStringLiteral("operation"));
  if (!transaction.Commit()) return false;
  // Set after the commit alone, so a false answer leaves the caller's variable as it was.
  receiptId = id;
  return true;
}

}  // namespace ledvik
