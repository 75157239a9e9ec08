/*
 * Turns two kinds of payment input into plain values: ReadPaymentCsv makes a record of every CSV
 * line after the first, and ReadPekLine cuts one fixed-width notice line into a struct. Neither
 * reports an error: an unreadable amount becomes 0, and a date of the wrong shape the null date.
 */
#include "data/import/PaymentFiles.h"

#include "core/Basics.h"
#include "core/Codec.h"

namespace ledvik {

namespace {

int WholeOrZero(const QString& text) {
  int value = 0;
  return ReadWholeNumber(text, 1, value) ? value : 0;
}

}  // namespace

QString CsvField(const QStringList& fields, int position) {
  if (position < 1 || position > fields.size()) return kUnknownReference;
  return fields[position - 1];
}

QString CsvPayerReference(const QString& payerId) {
  if (payerId.size() <= 4) return payerId;
  return payerId.left(4) + u'/' + payerId.mid(4);
}

TCSVRecordList ReadPaymentCsv(const QStringList& lines, const TCsvPositions& p) {
  TCSVRecordList rows;
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList f = SplitCommaText(lines[i]);
    // With postalCode at 3, fields 3 and 4 form the middle line and field 5 the last.
    const QString payer = CsvField(f, p.name) + u'\n' + CsvField(f, p.postalCode) + CsvField(f, p.postalCode + 1) +
                          u'\n' + CsvField(f, p.postalCode + 2);
    rows.push_back(std::make_unique<TCSVRecord>(CsvPayerReference(CsvField(f, p.payerId)), payer,
                                                WholeOrZero(CsvField(f, p.amount))));
  }
  return rows;
}

QString PekReference(const QString& field) {
  // Index 12 to 22 leaves out the check digit at index 23; a shorter field is used whole.
  QString code = field.size() < 24 ? field : field.mid(12, 11);
  while (code.size() > 1 && code.startsWith(u'0')) code.remove(0, 1);
  if (code.size() > 4) code.insert(4, u'/');
  return code;
}

QDate PekDate(const QString& text) {
  if (text.size() != 8) return {};
  return QDate::fromString(text, QStringLiteral("yyyyMMdd"));
}

TPekLine ReadPekLine(const QByteArray& line) {
  TPekLine out;
  out.amount = WholeOrZero(LineField(line, 62, 9));
  out.reference = PekReference(FromCp1250(LineSlice(line, 37, 24)));
  // The eight-digit date wins; otherwise "230115" becomes "20230115", while a blank field leaves
  // "20", which PekDate turns away by its length.
  const QString longDate = LineField(line, 120, 8);
  out.date = !longDate.isEmpty() ? PekDate(longDate) : PekDate(QStringLiteral("20") + LineField(line, 75, 6));
  out.transactionId = LineField(line, 96, 16);
  return out;
}

}  // namespace ledvik
