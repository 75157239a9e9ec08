/*
 * Reads typed values out of database rows by column position and lays out ledger payments for
 * export. The accessors fetch a field through the enum of their row class, so a statement's column
 * order and its enum have to change together. For a payment, CsvValues gathers the eleven texts
 * once; CsvLine joins them, and XmlLines takes the first six but puts in a different amount.
 * Nothing is cached: each call reads the row again.
 */
#include "data/RowClasses.h"

#include <cstdlib>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/Vocabulary.h"
#include "data/billing/BillableLocations.h"
#include "data/ExportLines.h"
#include "data/Invoice.h"
#include "core/db/RowAccess.h"

namespace ledvik {

namespace {
// Amount columns are whole forints; a text such as "9000.00" reads the same.
int WholeAt(const TMySQLRow* row, int column) {
  // Rounds before the cast, because a cast alone would cut off the fraction. An absent field gives
  // 0, so a caller cannot tell a missing amount from a zero one.
  const TMySQLField* f = FieldAt(row, column);
  return f ? static_cast<int>(RoundHalfAway(f->AsFloat())) : 0;
}
}  // namespace

// --- TRegramBefiz --------------------------------------------------------------

int TRegramBefiz::RowId() const { return IntAt(this, regram_col::kPaymentId); }
int TRegramBefiz::InvoiceNumber() const { return IntAt(this, regram_col::kSerial); }
int TRegramBefiz::InvoiceYear() const { return IntAt(this, regram_col::kYear); }
QString TRegramBefiz::ClientName() const { return TextAt(this, regram_col::kClientName); }
int TRegramBefiz::Amount() const { return WholeAt(this, regram_col::kAmount); }
int TRegramBefiz::ClientId() const { return IntAt(this, regram_col::kClientId); }
QString TRegramBefiz::PaymentId() const { return TextAt(this, regram_col::kUniqueId); }
// Just the value 1 counts as cash, while for the exported mark below any non-zero value counts.
bool TRegramBefiz::IsCash() const { return IntAt(this, regram_col::kCash) == 1; }
bool TRegramBefiz::IsExported() const { return IntAt(this, regram_col::kExported) != 0; }
QDateTime TRegramBefiz::ArrivalDate() const { return RowDateTime(this, regram_col::kArrivalDate); }
QString TRegramBefiz::PostalReceiptNumber() const { return TextAt(this, regram_col::kVoucherNumber); }
QString TRegramBefiz::PayerName() const { return TextAt(this, regram_col::kPayerName); }
int TRegramBefiz::InvoiceTotal() const { return WholeAt(this, regram_col::kInvoiceTotal); }
int TRegramBefiz::InvoicePayMode() const { return IntAt(this, regram_col::kInvoicePayMode); }
int TRegramBefiz::PaymentPayMode() const { return IntAt(this, regram_col::kPaymentPayMode); }

QDateTime TRegramBefiz::PaymentTime() const {
  const QDateTime arrival = ArrivalDate();
  // An unset arrival date shows as an invalid QDateTime. When the payment date is unset as well,
  // the result is still invalid, and CsvValues has to deal with that.
  return arrival.isValid() ? arrival : RowDateTime(this, regram_col::kPaymentDate);
}

// The sign is lost on purpose of comparison: an invoice of 8000 paid with 10000 gives 8000, and a
// pay-out of -3000 on it gives 3000. An invoice total that reads as 0 makes the result 0.
int TRegramBefiz::CappedAmount() const { return std::min(std::abs(InvoiceTotal()), std::abs(Amount())); }
// The namespace qualifier is needed here and in the next method: the member PaymentModeName hides
// the free function of the same name inside this class.
QString TRegramBefiz::InvoicePayModeName() const { return ledvik::PaymentModeName(InvoicePayMode()); }
QString TRegramBefiz::PaymentModeName() const { return ledvik::PaymentModeName(PaymentPayMode()); }

QString TRegramBefiz::InvoiceNumberText() const { return YearSerialText(InvoiceYear(), InvoiceNumber()); }

QString TRegramBefiz::CsvHeader() {
  return QStringLiteral("számlaszám;időpont;összeg;készpénz;befizetés_azonosító;pénztárbizonylat;"
                        "\"postai bizonylat száma\";beérkezett;név;szla fizetési mód;befizetés módja");
}

// The order of the values must follow CsvHeader column for column. XmlLines also picks from this
// list by index, so a value inserted among the first six shifts its tags as well.
QStringList TRegramBefiz::CsvValues() const {
  const QDateTime paid = PaymentTime();
  // Falls back to the zero date, so that the formatting below gets a valid date and time even when
  // the payment has neither date.
  const QDateTime time = paid.isValid() ? paid : DateTimeZero();
  const QDateTime arrival = ArrivalDate();
  const QString voucher = PostalReceiptNumber();
  return {
      InvoiceNumberText(),
      ExportDate(time.date()) + u' ' + time.time().toString(QStringLiteral("HH:mm:ss")),
      QString::number(CappedAmount()),
      BoolToIgenNem(IsCash()),
      PaymentId(),
      FCashReceiptNumber,
      voucher.isEmpty() ? QStringLiteral("n/a") : voucher,
      arrival.isValid() ? DateToDisplay(arrival.date()) : QStringLiteral("n/a"),
      PayerName(),
      InvoicePayModeName(),
      PaymentModeName(),
  };
}

// The values are passed on unquoted; any quoting is left to JoinDelimited.
QString TRegramBefiz::CsvLine() const { return JoinDelimited(CsvValues()); }

QStringList TRegramBefiz::XmlLines(bool* blanked) const {
  // Index 2, the capped amount, is the one skipped among the first six. For an invoice of 8000
  // paid with 10000 the line says 8000 and the block 10000; a pay-out keeps its minus sign here.
  const QStringList v = CsvValues();
  // The block carries the paid amount itself, not the capped one.
  return TaggedBlock(QStringLiteral("befizetés"),
                     {QStringLiteral("számlaszám"), QStringLiteral("időpont"), QStringLiteral("összeg"),
                      QStringLiteral("készpénz"), QStringLiteral("befizetés_azonosító"),
                      QStringLiteral("pénztárbizonylat")},
                     {v[0], v[1], QString::number(Amount()), v[3], v[4], v[5]}, blanked);
}

// --- TLocationHistory ----------------------------------------------------------

QDateTime TLocationHistory::EndDate() const { return RowDateTime(this, location_history_col::kEnd); }
QString TLocationHistory::Status() const { return TextAt(this, location_history_col::kStatus); }
QDateTime TLocationHistory::StartDate() const { return RowDateTime(this, location_history_col::kStart); }
int TLocationHistory::PackageId() const { return IntAt(this, location_history_col::kPackageId); }
QDateTime TLocationHistory::LocationDate() const { return RowDateTime(this, location_history_col::kLocationDate); }
QString TLocationHistory::IpAddress() const { return TextAt(this, location_history_col::kIpAddress); }

// --- TInvoicePayIn -------------------------------------------------------------

int TInvoicePayIn::PaidIn() const { return WholeAt(this, pay_in_col::kPaidIn); }
int TInvoicePayIn::InvoiceTotal() const { return WholeAt(this, pay_in_col::kTotal); }
int TInvoicePayIn::ClientId() const { return IntAt(this, pay_in_col::kClientId); }
QString TInvoicePayIn::ClientName() const { return TextAt(this, pay_in_col::kClientName); }
QString TInvoicePayIn::ClientAddress1() const { return TextAt(this, pay_in_col::kClientAddress1); }
QString TInvoicePayIn::ClientAddress2() const { return TextAt(this, pay_in_col::kClientAddress2); }
int TInvoicePayIn::InvoiceNumber() const { return IntAt(this, pay_in_col::kSerial); }
int TInvoicePayIn::InvoiceYear() const { return IntAt(this, pay_in_col::kYear); }
bool TInvoicePayIn::IsCorrection() const { return IntAt(this, pay_in_col::kCorrection) == 1; }
int TInvoicePayIn::InvoiceId() const { return IntAt(this, pay_in_col::kInvoiceId); }
int TInvoicePayIn::LocationId() const { return IntAt(this, pay_in_col::kLocationId); }

QString TInvoicePayIn::InvoiceNumberText() const {
  // The stored text wins even if it differs from the year and serial. Without one, year 2024 and
  // serial 12 give "2024/000012".
  const QString stored = TextAt(this, pay_in_col::kNumberText);
  return stored.isEmpty() ? YearSerialText(InvoiceYear(), InvoiceNumber()) : stored;
}

}  // namespace ledvik
