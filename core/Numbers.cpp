/*
 * Turns numbers into the texts operators and invoices use, and typed texts back into numbers.
 * Typed amounts pass through TypedAmountText, which settles the decimal mark, and then through
 * TryParseAmountText, which drops the blanks and parses. Number words are built by SzamToText,
 * which calls itself for the millions and thousands and leaves the last three digits to
 * ThreeDigits. The functions share no changing state, so their calls need no order. Bad input is
 * answered with false by the parsers that return bool and with ConversionError by
 * AmountTextToFloat and HexStrToStr.
 */
#include "core/Numbers.h"

#include "core/Basics.h"
#include "core/Codec.h"

#include <cstdlib>
#include <limits>

namespace ledvik {

namespace {

const char16_t* const kUnits[10] = {u"",     u"egy",  u"kettö", u"három",  u"négy",
                                    u"öt",   u"hat",  u"hét",   u"nyolc",  u"kilenc"};
// The places for 10 and 20 stay empty because ThreeDigits spells those itself: their word changes
// when a unit follows.
const char16_t* const kTens[10] = {u"",      u"",       u"",        u"harminc",  u"negyven",
                                   u"ötven", u"hatvan", u"hetven",  u"nyolcvan", u"kilencven"};

// g must lie in 0 to 999, since its digits index the tables directly. 215 splits into 2, 1 and 5
// and gives "kettöszáztizenöt"; 0 gives an empty text, which lets "nulla" stand alone in
// SzamToText.
QString ThreeDigits(int g) {
  const int h = g / 100, d = g / 10 % 10, u = g % 10;
  QString out;
  if (h != 0) out += QString::fromUtf16(kUnits[h]) + QStringLiteral("száz");
  if (d == 1) out += u == 0 ? QStringLiteral("tíz") : QStringLiteral("tizen");
  else if (d == 2) out += u == 0 ? QStringLiteral("húsz") : QStringLiteral("huszon");
  else if (d != 0) out += QString::fromUtf16(kTens[d]);
  if (u != 0) out += QString::fromUtf16(kUnits[u]);
  return out;
}

// A typed amount: either mark stands for the decimal separator.
QString TypedAmountText(const QString& text) { return QString(text).replace(u'.', u','); }

}  // namespace

QString SzamToText(qint32 n, bool nested) {
  QString result;
  if (n == 0) result = QStringLiteral("nulla");
  // Only the three-digit groups are made absolute, so the minimum needs no care.
  const qint32 m = n / 1000000;
  // For a negative n the quotients are negative too. The nested call spells their digits but
  // leaves out the minus word, which the outermost call puts in front once.
  if (m != 0) result += SzamToText(m, true) + QStringLiteral("millió");
  const qint32 r = n - m * 1000000;
  const qint32 t = r / 1000;
  if (t != 0) result += SzamToText(t, true) + QStringLiteral("ezer");
  const int g = std::abs(r % 1000);
  // The hyphen comes only from two thousand up: 2500 is "kettöezer-ötszáz", 1500 is
  // "egyezerötszáz".
  if (g != 0 && std::abs(t) >= 2) result += u'-';
  result += ThreeDigits(g);
  if (!nested && n < 0) result = QString::fromUtf16(kMinuszPrefix) + result;
  return result;
}

qint64 RoundCash5(qint64 value) {
  const bool negative = value < 0;
  // Rounding works on the magnitude, so both signs mirror each other: 1238 becomes 1240, and -1237
  // becomes -1235.
  qint64 a = negative ? -value : value;
  const int last = int(a % 10);
  a -= last;
  if (last >= 8) a += 10;
  else if (last >= 3) a += 5;
  return negative ? -a : a;
}

QString IntToStrPadLeft(qint64 value, int width, QChar fill) {
  return QString::number(value).rightJustified(width, fill);
}

QString YearSerialText(int year, int serial) { return QString::number(year) + u'/' + IntToStrPadLeft(serial, 6, u'0'); }

bool ParseYearSerial(const QString& text, int& year, int& serial) {
  year = serial = 0;
  const qsizetype slash = text.indexOf(u'/');
  if (slash < 0) return false;
  // Both parts are read before either result is tested, so "x/12" answers false but still delivers
  // serial 12.
  const bool yearRead = TryStrToInt(text.left(slash).trimmed(), year);
  const bool serialRead = TryStrToInt(text.mid(slash + 1).trimmed(), serial);
  if (!yearRead) year = 0;
  if (!serialRead) serial = 0;
  return yearRead && serialRead;
}

QString StrPadLeftFixed(const QString& text, int width, QChar fill) {
  // A negative width gives an empty text; without qMax, left() would return the whole string.
  return text.rightJustified(width, fill, true).left(qMax(0, width));
}

bool TryParseAmountText(const QString& text, double& value, QChar decimalSeparator) {
  QString s = text;
  s.remove(u' ');
  s.remove(QChar(0x00A0));
  return TryStrToFloat(s, value, decimalSeparator);
}

bool IsValidAmountText(const QString& text) {
  double v = 0;
  return TryParseAmountText(TypedAmountText(text), v, u',');
}

double AmountTextToFloat(const QString& text) {
  double v = 0;
  if (!TryParseAmountText(TypedAmountText(text), v, u','))
    throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
  // Reached only after a successful parse; the error above quotes the text as typed, before "."
  // became ",".
  return RoundToCents(v);
}

QString FloatToSQLText(double value) { return FloatToGeneralText(value, u'.'); }

QString FloatToAmountText(double value) { return FloatToGeneralText(RoundToCents(value), u','); }

QString FormatMoney(double value) { return FormatGrouped(value, 2); }

QString FormatThousands(qint64 value) { return FormatGrouped(value); }

bool ParseSizeText(const QString& text, qint64& count) {
  if (text.isEmpty()) return false;
  int i = 0;
  while (i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9') ++i;
  // Only ASCII digits were passed over, so a sign is taken for an unknown unit, and "K" alone
  // counts as 0.
  count = StrToInt64Def(text.left(i), 0);
  if (i == text.size()) return true;
  // Just this one character is looked at: "10KB" reads like "10K", 10 shifted by 10 bits, or
  // 10240.
  const QChar unit = text[i].toUpper();
  int shift = 0;
  if (unit == u'K') shift = 10;
  else if (unit == u'M') shift = 20;
  else if (unit == u'G') shift = 30;
  else return false;
  // A count beyond 64 bits is held at the largest one rather than wrapping.
  if (__builtin_mul_overflow(count, qint64(1) << shift, &count)) count = std::numeric_limits<qint64>::max();
  return true;
}

QString StrToHexStr(const QString& text) {
  return QString::fromLatin1(ToLatin2(text).toHex().toUpper());
}

QString HexStrToStr(const QString& text) {
  QByteArray bytes;
  // The bound i + 1 leaves a final odd digit unread. "41" gives 4 * 16 + 1 = 65, the letter "A".
  for (int i = 0; i + 1 < text.size(); i += 2) {
    const int hi = HexDigitValue(text[i]), lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0)
      throw ConversionError(
          QStringLiteral("'$%1' is not a valid integer value").arg(text.mid(i, 2)).toStdString());
    bytes.append(char(hi * 16 + lo));
  }
  return FromLatin2(bytes);
}

}  // namespace ledvik
