#pragma once
// Row classes that the data handler's statements fill, read by their column
// enums. Each statement that makes one of these produces its columns in
// exactly the enum's order. A missing column reads as 0, the empty text or an unset
// date (an invalid QDateTime), never as an error.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/db/MySQLConnection.h"

namespace ledvik {

// The columns of a ledger export payment (TRegramBefiz).
namespace regram_col {
enum : int {
  kPaymentId = 0, kSerial, kYear, kPaymentDate, kClientName, kAmount, kClientId, kUniqueId, kCash, kExported,
  kArrivalDate, kVoucherNumber, kPayerName, kInvoiceTotal, kInvoicePayMode, kPaymentPayMode, kCount
};
}

// A payment of the ledger export, with its line and tagged block
// (regram_col).
class TRegramBefiz : public TMySQLRow {
 public:
  using TMySQLRow::TMySQLRow;

  static QString CsvHeader();
  QString CsvLine() const;
  // *blanked set when a character XML cannot carry was written as a blank (XmlEscaped).
  QStringList XmlLines(bool* blanked = nullptr) const;

  int RowId() const;
  int InvoiceNumber() const;
  int InvoiceYear() const;
  QString ClientName() const;
  int Amount() const;  // whole forints; negative for a pay-out
  int ClientId() const;
  QString PaymentId() const;  // the unique identifier, may be empty
  bool IsCash() const;
  bool IsExported() const;
  QDateTime ArrivalDate() const;  // invalid when not set
  QString PostalReceiptNumber() const;
  QString PayerName() const;
  int InvoiceTotal() const;
  int InvoicePayMode() const;
  int PaymentPayMode() const;
  // The arrival date when set, else the payment date.
  QDateTime PaymentTime() const;
  // The smaller of the absolute paid amount and the absolute invoice total.
  int CappedAmount() const;
  QString InvoicePayModeName() const;
  QString PaymentModeName() const;

  // The cash-desk receipt of a cash payment ("P2024/000012"), filled by the
  // export statement; empty otherwise.
  QString FCashReceiptNumber;

 private:
  // Fields 1 to 11 of the line, unquoted.
  QStringList CsvValues() const;
  QString InvoiceNumberText() const;
};

// The columns of a state period (TLocationHistory); the end is the start of
// the next state, unset for the current one.
namespace location_history_col {
enum : int { kEnd = 0, kStatus, kStart, kPackageId, kLocationDate, kIpAddress, kCount };
}

// One state period of a contract from the location flow (location_history_col).
class TLocationHistory : public TAncientDataObject {
 public:
  using TAncientDataObject::TAncientDataObject;
  QDateTime EndDate() const;
  QString Status() const;
  QDateTime StartDate() const;
  int PackageId() const;
  QDateTime LocationDate() const;
  QString IpAddress() const;
};

// The columns of an invoice being paid (TInvoicePayIn).
namespace pay_in_col {
enum : int {
  kPaidIn = 0, kTotal, kClientId, kClientName, kClientAddress1, kClientAddress2, kSerial, kYear, kCorrection,
  kInvoiceId, kLocationId, kNumberText, kCount
};
}

// An invoice being paid (pay_in_col).
class TInvoicePayIn : public TAncientDataObject {
 public:
  using TAncientDataObject::TAncientDataObject;
  int PaidIn() const;
  int InvoiceTotal() const;
  int ClientId() const;
  QString ClientName() const;
  QString ClientAddress1() const;
  QString ClientAddress2() const;
  int InvoiceNumber() const;
  int InvoiceYear() const;
  bool IsCorrection() const;
  int InvoiceId() const;
  int LocationId() const;
  // The stored number text, else year "/" serial padded to six digits.
  QString InvoiceNumberText() const;
};

}  // namespace ledvik
