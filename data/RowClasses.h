#pragma once
// Row classes that the data handler's statements fill, read by column index.
// Each statement that makes one of these produces its columns in exactly the
// order listed here. A missing column reads as 0, the empty text or an unset
// date (an invalid QDateTime), never as an error.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/db/MySQLConnection.h"

namespace ledvik {

// A payment of the ledger export, with its line and tagged block. Columns:
// 0 payment id, 1 invoice serial, 2 invoice year, 3 payment date, 4 payer
// name, 5 paid amount, 6 payer client id, 7 unique id, 8 cash flag, 9
// exported flag, 10 arrival date, 11 voucher number, 12 payer name, 13
// invoice total, 14 invoice pay mode, 15 payment pay mode.
class TRegramBefiz : public TMySQLRow {
 public:
  using TMySQLRow::TMySQLRow;

  static QString CsvHeader();
  QString CsvLine() const;
  QStringList XmlLines() const;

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

// One state period of a contract from the location flow: 0 end (the start of
// the next state; unset for the current one), 1 status, 2 start, 3 package id,
// 4 the contract's location_date, 5 IP address.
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

// An invoice being paid: 0 paid so far, 1 total, 2 payer client id, 3 client
// name, 4 and 5 address lines, 6 serial, 7 issue year, 8 correction flag, 9
// invoice id, 10 location id, 11 the stored number text.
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
