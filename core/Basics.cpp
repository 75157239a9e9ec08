/*
 * Turns text into integers and floats and back, splits and joins comma text, rounds amounts and
 * maps dates to day numbers. The parsers rest on a Try function that reports failure by its
 * result; the StrTo forms throw ConversionError on it and the Def forms return the fallback.
 * Numbers written as text go through DecimalForm, so grouping and rounding work on decimal digits
 * instead of on the binary value. A day number counts days from DateZero with the time as its
 * fraction, and invalid dates fall back to that zero. The functions keep no state between calls.
 */
#include "core/Basics.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace ledvik {

namespace {

// Reads an integer of `bits` width (32 or 64) into value.
bool ParseInteger(const QString& s, int bits, qint64& value) {
  // Leading spaces are skipped, but a trailing space or any other stray character fails the whole
  // text. The output is written only on success, so a caller's variable keeps its content after a
  // failure.
  const int n = s.size();
  int i = 0;
  while (i < n && s[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == u'-' || s[i] == u'+')) {
    negative = s[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < n && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  quint64 magnitude = 0;
  if (hex) {
    const int maxDigits = bits / 4;
    int digits = 0;
    for (; i < n; ++i) {
      const int d = HexDigitValue(s[i]);
      // Leading zeros count as digits too: at 32 bits the ninth digit fails the text, even in
      // $000000001.
      if (d < 0 || ++digits > maxDigits) return false;
      magnitude = (magnitude << 4) | quint64(d);
    }
    // Hexadecimal is a bit pattern: read it as two's complement of the width.
    qint64 v = bits == 32 ? qint64(qint32(quint32(magnitude))) : qint64(magnitude);
    value = negative ? qint64(0ULL - quint64(v)) : v;
    // Negating the lowest 32-bit value leaves its range: -$80000000 gives 2147483648 here, and the
    // narrowing wraps it back to -2147483648, so the result fits an int as TryStrToInt expects.
    if (bits == 32) value = qint32(quint32(quint64(value)));
    return true;
  }
  // The negative limit is one larger, as two's complement reaches one further below zero than
  // above it.
  const quint64 limit = bits == 32 ? (negative ? 2147483648ULL : 2147483647ULL)
                                   : (negative ? 9223372036854775808ULL : 9223372036854775807ULL);
  for (; i < n; ++i) {
    const char16_t u = s[i].unicode();
    if (u < '0' || u > '9') return false;
    const unsigned d = u - '0';
    // Tested before multiplying, so the magnitude never passes the limit or wraps. For 2147483648
    // the last step compares 214748364 with (2147483647 - 8) / 10 = 214748363 and fails; with a
    // minus sign the bound is 214748364 and it passes.
    if (magnitude > (limit - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  value = negative ? qint64(0ULL - magnitude) : qint64(magnitude);
  return true;
}

QString InvalidInteger(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// Control characters, tabs and line ends count as blank along with the space; a no-break space
// (0xA0) does not.
bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

// The value's decimal digits to 15 significant places: digits without a
// point, and the position of the point (number of digits before it).
struct DecimalForm {
  bool negative = false;
  QByteArray digits;  // no leading zeros; empty for zero
  int pointPos = 0;
};

// 1234.5 prints as 1.23450000000000e+03 and becomes the digits 12345 with pointPos 4; 0.05 becomes
// the digit 5 with pointPos -1. Zero, infinities and NaN all give empty digits, so a caller that
// must tell them apart checks before the call.
DecimalForm ToDecimalForm(double value) {
  DecimalForm f;
  if (value == 0.0 || !std::isfinite(value)) return f;
  f.negative = value < 0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  // buf: d.dddddddddddddde[+-]xx
  QByteArray mant;
  mant.append(buf[0]);
  mant.append(buf + 2, 14);
  // The exponent's sign stands at index 17: one digit, the point, 14 digits and the e come before
  // it.
  const int exp = std::atoi(buf + 17);
  while (!mant.isEmpty() && mant.endsWith('0')) mant.chop(1);
  f.digits = mant;
  f.pointPos = exp + 1;
  return f;
}

// Rounds the form half away from zero to `decimals` places after the point.
void RoundDecimalForm(DecimalForm& f, int decimals) {
  // The number of digits that survive. Zero is still a valid case, where the first digit alone
  // decides: 0.005 to two places has the digit 5 and pointPos -2, keeps none, and rounds up to
  // 0.01.
  const int keep = f.pointPos + decimals;
  if (keep >= f.digits.size()) return;
  // The first digit lies more than one place beyond the last kept one, so the value is below half
  // a unit and becomes zero.
  if (keep < 0) {
    f.digits.clear();
    return;
  }
  const bool up = f.digits[keep] >= '5';
  f.digits.truncate(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && f.digits[i] == '9') {
      f.digits[i] = '0';
      --i;
    }
    // The carry ran past the first digit, so the number gains a place: 0.996 to two places goes
    // from 99 to 00, then to 100 with pointPos 1, which is 1.
    if (i < 0) {
      f.digits.prepend('1');
      ++f.pointPos;
    } else {
      f.digits[i] = char(f.digits[i] + 1);
    }
  }
  while (!f.digits.isEmpty() && f.digits.endsWith('0')) f.digits.chop(1);
  if (f.digits.isEmpty()) f.pointPos = 0;
}

// Expects bare digits without a sign, since the position is counted from the end: 1234567 becomes
// 1 234 567, but -123 would get a space after its minus.
QString GroupThousands(const QString& integerDigits) {
  QString out;
  const int n = integerDigits.size();
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += u' ';
    out += integerDigits[i];
  }
  return out;
}

}  // namespace

// --- Integers ---------------------------------------------------------------

int HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

bool TryStrToInt(const QString& text, int& value) {
  qint64 v = 0;
  if (!ParseInteger(text, 32, v)) return false;
  value = int(v);
  return true;
}

bool TryStrToInt64(const QString& text, qint64& value) { return ParseInteger(text, 64, value); }

int StrToInt(const QString& text) {
  int v = 0;
  if (!TryStrToInt(text, v)) throw ConversionError(InvalidInteger(text).toStdString());
  return v;
}

qint64 StrToInt64(const QString& text) {
  qint64 v = 0;
  if (!TryStrToInt64(text, v)) throw ConversionError(InvalidInteger(text).toStdString());
  return v;
}

int StrToIntDef(const QString& text, int fallback) {
  int v = 0;
  return TryStrToInt(text, v) ? v : fallback;
}

qint64 StrToInt64Def(const QString& text, qint64 fallback) {
  qint64 v = 0;
  return TryStrToInt64(text, v) ? v : fallback;
}

// --- Floats -------------------------------------------------------------------

bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator) {
  // Accepts one separator and an optional exponent, with spaces only around the number. With a
  // comma as separator, ",5" and "5," are read, while a lone "," has no digit and "1 234" stops at
  // the inner space; both fail.
  const int n = text.size();
  int i = 0;
  while (i < n && text[i] == u' ') ++i;
  int end = n;
  while (end > i && text[end - 1] == u' ') --end;
  QByteArray c;  // the number rewritten in the C form for strtod
  if (i < end && (text[i] == u'-' || text[i] == u'+')) c.append(char(text[i++].unicode()));
  int mantissaDigits = 0;
  bool point = false;
  for (; i < end; ++i) {
    const QChar ch = text[i];
    if (ch.unicode() >= '0' && ch.unicode() <= '9') {
      c.append(char(ch.unicode()));
      ++mantissaDigits;
    } else if (ch == decimalSeparator && !point) {
      c.append('.');
      point = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return false;
  if (i < end && (text[i] == u'e' || text[i] == u'E')) {
    c.append('e');
    ++i;
    if (i < end && (text[i] == u'-' || text[i] == u'+')) c.append(char(text[i++].unicode()));
    int expDigits = 0;
    for (; i < end && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i, ++expDigits)
      c.append(char(text[i].unicode()));
    if (expDigits == 0) return false;
  }
  if (i != end) return false;
  const double v = std::strtod(c.constData(), nullptr);
  // An exponent too large for a double comes back from strtod as infinity and counts as a failure,
  // with the caller's value untouched.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloat(const QString& text, QChar decimalSeparator) {
  double v = 0;
  if (!TryStrToFloat(text, v, decimalSeparator))
    throw ConversionError(
        QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
  return v;
}

double StrToFloatDef(const QString& text, double fallback, QChar decimalSeparator) {
  double v = 0;
  return TryStrToFloat(text, v, decimalSeparator) ? v : fallback;
}

QString FloatToGeneralText(double value, QChar decimalSeparator) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  const DecimalForm f = ToDecimalForm(value);
  if (f.digits.isEmpty()) return QStringLiteral("0");
  QString out = f.negative ? QStringLiteral("-") : QString();
  const QString digits = QString::fromLatin1(f.digits);
  // Plain notation covers pointPos -4 to 15: 0.00001 is written out, while 0.000001 becomes 1E-6
  // and 1e15 becomes 1E15. More than 15 digits before the point would need zeros in place of
  // digits the form no longer holds.
  if (f.pointPos > 15 || f.pointPos < -4) {
    out += digits[0];
    if (digits.size() > 1) out += decimalSeparator + digits.mid(1);
    out += u'E' + QString::number(f.pointPos - 1);
    return out;
  }
  if (f.pointPos <= 0) {
    out += u'0' + QString(decimalSeparator) + QString(-f.pointPos, u'0') + digits;
  } else if (f.pointPos >= digits.size()) {
    out += digits + QString(f.pointPos - digits.size(), u'0');
  } else {
    out += digits.left(f.pointPos) + decimalSeparator + digits.mid(f.pointPos);
  }
  return out;
}

// --- Trim -----------------------------------------------------------------------

QString Trim(const QString& text) { return TrimRight(TrimLeft(text)); }

QString TrimLeft(const QString& text) {
  int i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.mid(i);
}

QString TrimRight(const QString& text) {
  int n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return text.left(n);
}

// --- Comma text -------------------------------------------------------------------

QStringList SplitCommaText(const QString& text) {
  // Blanks separate items as well as commas, and a doubled quote inside quotes stands for one. So
  // a b,"c, ""d""", gives four items: a, b, then c, "d" as one, and an empty last one. An unclosed
  // quote takes the rest of the text.
  QStringList items;
  const int n = text.size();
  int p = 0;
  auto skipBlanks = [&] {
    while (p < n && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    QString item;
    if (text[p] == u'"') {
      ++p;
      while (p < n) {
        if (text[p] == u'"') {
          if (p + 1 < n && text[p + 1] == u'"') {
            item += u'"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const int start = p;
      while (p < n && !IsBlank(text[p]) && text[p] != u',') ++p;
      item = text.mid(start, p - start);
    }
    items << item;
    skipBlanks();
    if (p < n && text[p] == u',') {
      // A comma at the very end ends the loop, so the empty item after it is added here.
      if (p + 1 == n) items << QString();
      ++p;
      skipBlanks();
    }
  }
  return items;
}

void AppendCommaText(QString& out, const QStringList& items) {
  // A single empty item needs its quotes: written as nothing, it would read back as an empty list.
  if (items.size() == 1 && items[0].isEmpty()) {
    out += QLatin1String("\"\"");
    return;
  }
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString& item = items[i];
    if (i > 0) out += u',';
    bool quote = false;
    for (QChar c : item) {
      if (IsBlank(c) || c == u'"' || c == u',') {
        quote = true;
        break;
      }
    }
    if (!quote) {
      out += item;
      continue;
    }
    out += u'"';
    for (QChar c : item) {
      if (c == u'"') out += u'"';
      out += c;
    }
    out += u'"';
  }
}

QString JoinCommaText(const QStringList& items) {
  QString out;
  AppendCommaText(out, items);
  return out;
}

QString QuotedStr(const QString& text, QChar quote) {
  QString doubled = text;
  doubled.replace(quote, QString(2, quote));
  return quote + doubled + quote;
}

QString DequotedText(const QString& text) {
  const qsizetype n = text.size();
  if (n < 2 || text[0] != u'"' || text[n - 1] != u'"') return text;
  QString out;
  out.reserve(n - 2);
  for (qsizetype i = 1; i < n - 1; ++i) {
    if (text[i] == u'"') {
      // The closing quote must not serve as the second half of a pair, hence the bound of n - 1.
      if (i + 1 >= n - 1 || text[i + 1] != u'"') return text;  // a lone quote: not a quoted text
      ++i;
    }
    out += text[i];
  }
  return out;
}

// --- Rounding -----------------------------------------------------------------------

qint64 RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  const double r = std::nearbyint(value);
  // As a double this constant is 2 to the 63rd, the first value too large for qint64, so >=
  // catches it before a cast that would be undefined.
  if (r >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return qint64(r);
}

// Ties move away from zero: 2.5 gives 3 and -2.5 gives -3, where RoundHalfEven gives 2 and -2.
qint64 RoundHalfAway(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return qint64(r);
}

// Ties go to the even cent: 0.125 gives 0.12 and 0.375 gives 0.38. FormatGrouped rounds ties away
// from zero and shows 0,13 for the same 0.125, so the two are not interchangeable.
double RoundToCents(double value) { return double(RoundHalfEven(value * 100.0)) / 100.0; }

qint64 AmountToCents(double value) { return RoundHalfEven(value * 100.0); }

// Comparing whole cents ignores binary noise: 0.1 + 0.2 and 0.3 both give 30.
bool SameAmount(double a, double b) { return AmountToCents(a) == AmountToCents(b); }

// --- Grouped number pattern ------------------------------------------------------------

QString FormatGrouped(double value, int decimals) {
  DecimalForm f = ToDecimalForm(value);
  RoundDecimalForm(f, decimals);
  // Zero, or a value rounded to it, is written as a bare 0 with no sign and no decimals.
  if (f.digits.isEmpty()) return QStringLiteral("0");
  const QString digits = QString::fromLatin1(f.digits);
  QString integer, fraction;
  if (f.pointPos <= 0) {
    integer = QStringLiteral("0");
    fraction = QString(-f.pointPos, u'0') + digits;
  } else if (f.pointPos >= digits.size()) {
    integer = digits + QString(f.pointPos - digits.size(), u'0');
  } else {
    integer = digits.left(f.pointPos);
    fraction = digits.mid(f.pointPos);
  }
  // Trailing zeros were stripped from the form, so the fraction is padded back: 1234567.5 to two
  // places gives 1 234 567,50.
  fraction = fraction.leftJustified(decimals, u'0', true);
  QString out = f.negative ? QStringLiteral("-") : QString();
  out += GroupThousands(integer);
  if (decimals > 0) out += u',' + fraction;
  return out;
}

QString FormatGrouped(qint64 value) {
  if (value == 0) return QStringLiteral("0");
  // Negated as unsigned, because the lowest qint64 has no positive counterpart.
  const quint64 magnitude = value < 0 ? 0ULL - quint64(value) : quint64(value);
  return (value < 0 ? QStringLiteral("-") : QString()) + GroupThousands(QString::number(magnitude));
}

// --- Day-number dates -----------------------------------------------------------------

namespace {
constexpr qint64 kMsPerDay = 86400000;
}

QDate DateZero() { return QDate(1899, 12, 30); }

QDateTime DateTimeZero() { return QDateTime(DateZero(), QTime(0, 0)); }

double DateToDayNumber(const QDate& date) {
  if (!date.isValid()) return kDateZero;
  return double(DateZero().daysTo(date));
}

double DateTimeToDayNumber(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return kDateZero;
  const double day = DateToDayNumber(dateTime.date());
  const double time = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsPerDay);
  // The time adds to the distance from date 0 on both sides of it: 06:00 on 1899-12-29 is -1.25,
  // not -0.75. SplitDayNumber undoes this by truncating toward zero and taking the fraction's
  // absolute value.
  return day < 0 ? day - time : day + time;
}

namespace {

// A finite day number as whole days from date 0 and the milliseconds of its day.
qint64 SplitDayNumber(double dayNumber, qint64& ms) {
  double whole = std::trunc(dayNumber);
  ms = RoundHalfEven(std::fabs(dayNumber - whole) * double(kMsPerDay));
  if (ms >= kMsPerDay) {  // the fraction rounded up to the next midnight
    ms -= kMsPerDay;
    whole += dayNumber < 0 ? -1 : 1;
  }
  return qint64(whole);
}

}  // namespace

QDateTime DayNumberToDateTime(double dayNumber) {
  if (!std::isfinite(dayNumber)) return DateTimeZero();
  qint64 ms = 0;
  const qint64 days = SplitDayNumber(dayNumber, ms);
  return QDateTime(DateZero().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// The day alone, without a moment in local time (each costs a time-zone
// conversion, and a run asks for hundreds of thousands of days).
QDate DayNumberToDate(double dayNumber) {
  if (!std::isfinite(dayNumber)) return DateZero();
  qint64 ms = 0;
  // The milliseconds are dropped, but the split is still needed for its carry: a number a hair
  // below 3 becomes day 3, the same day DayNumberToDateTime gives.
  return DateZero().addDays(SplitDayNumber(dayNumber, ms));
}

double DayOf(double dayNumber) { return DateToDayNumber(DayNumberToDate(dayNumber)); }

namespace {

// Dates and times written digit by digit: the generation writes hundreds of
// thousands of them, and the calendar's general formatter costs more than
// the statement they go into. A year outside 1000..9999 takes the general
// formatter, which writes it as it always did.
void PutDigits(char16_t*& out, int value, int count) {
  // Fills the field from its right end, with leading zeros, then moves the caller's pointer past
  // it.
  for (int i = count - 1; i >= 0; --i, value /= 10) out[i] = char16_t(u'0' + value % 10);
  out += count;
}

QString FormatDate(const QDate& date, char16_t separator, const QTime* time, const QString& pattern) {
  if (date.year() < 1000 || date.year() > 9999)
    return time ? QDateTime(date, *time).toString(pattern) : date.toString(pattern);
  // The buffer starts uninitialized, so the writes below must fill it exactly: 10 characters for
  // the date, 9 more for the space and the time. A change of layout has to change this length and
  // the callers' patterns together.
  QString text(time ? 19 : 10, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  PutDigits(out, date.year(), 4);
  *out++ = separator;
  PutDigits(out, date.month(), 2);
  *out++ = separator;
  PutDigits(out, date.day(), 2);
  if (time) {
    *out++ = u' ';
    PutDigits(out, time->hour(), 2);
    *out++ = u':';
    PutDigits(out, time->minute(), 2);
    *out++ = u':';
    PutDigits(out, time->second(), 2);
  }
  return text;
}

}  // namespace

QString DateToSQL(const QDate& date) {
  return FormatDate(date.isValid() ? date : DateZero(), u'-', nullptr, QStringLiteral("yyyy-MM-dd"));
}

QString DateTimeToSQL(const QDateTime& dateTime) {
  const QDateTime d = dateTime.isValid() ? dateTime : DateTimeZero();
  const QTime time = d.time();
  // Milliseconds are cut off, not rounded: 23:59:59.999 is written as 23:59:59 and stays on its
  // day.
  return FormatDate(d.date(), u'-', &time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DateToDisplay(const QDate& date) {
  return FormatDate(date.isValid() ? date : DateZero(), u'.', nullptr, QStringLiteral("yyyy.MM.dd"));
}

QString DateTimeToDisplay(const QDateTime& dateTime) {
  return (dateTime.isValid() ? dateTime : DateTimeZero())
      .toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

QString DateTimeToDisplayMs(const QDateTime& dateTime) {
  return (dateTime.isValid() ? dateTime : DateTimeZero())
      .toString(QStringLiteral("yyyy.MM.dd HH:mm:ss.zzz"));
}

}  // namespace ledvik
