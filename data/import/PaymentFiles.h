#pragma once
// The payment files the group settlement reads besides the bank's: the
// generic payment CSV and the postal cheque notice (PEK) lines, each turned
// into payment rows that no one has matched yet. Pure code: text or bytes
// in, rows out; the group settlement (data/payments/GroupSettlement) matches them.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include "data/payments/BankImport.h"

namespace ledvik {

// The field at a 1-based position of a split line; "ismeretlen" when the
// position is below 1 or past the line's fields.
QString CsvField(const QStringList& fields, int position);
// A payer id longer than four characters gets "/" after the fourth
// ("2023000123" is "2023/000123").
QString CsvPayerReference(const QString& payerId);
// The payment rows of a CSV file's text (the first line a header), matched
// by nobody yet: reference, amount (0 when no whole number) and the payer's
// name, postal code with city, and street. Positions are 1-based.
struct TCsvPositions {
  int payerId = 1, name = 2, postalCode = 3, amount = 6;
};
TCSVRecordList ReadPaymentCsv(const QStringList& lines, const TCsvPositions& positions);

// The cheque code of a notice (24 characters, the last a check digit) as an
// invoice reference: "0000000000000" + "2023000123" + "7" is "2023/000123",
// a multi-invoice cheque "...9000042" + check digit "9000/042".
QString PekReference(const QString& field);
// "YYYYMMDD"; any other text gives the null date.
QDate PekDate(const QString& text);
// One notice line: amount, reference, payment date and the postal
// transaction id (positions 96-111, trimmed).
struct TPekLine {
  int amount = 0;
  QString reference;
  QDate date;
  QString transactionId;
};
TPekLine ReadPekLine(const QByteArray& line);

}  // namespace ledvik
