#pragma once
// The small rules the whole program leans on, each kept in exactly one place:
// integer and float parsing as operators and old files write numbers, Trim,
// comma text, the day-number date, half-to-even rounding and the grouped money
// pattern. Display texts follow the Hungarian conventions fixed in the program
// (decimal ",", thousands " ", dates "YYYY.MM.DD"); SQL and files use the C
// number format and "YYYY-MM-DD". Parsers either answer false / a default or
// throw ConversionError; they never guess.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <stdexcept>

namespace ledvik {

// Raised where a conversion has no neutral answer (StrToInt, AmountTextToFloat,
// HexStrToStr); callers that take operator input test first.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --- Integers -------------------------------------------------------------
// Leading blanks (' ') are skipped; then an optional sign; then decimal
// digits, or hexadecimal after "$", "x", "X" or "0x". Trailing characters,
// trailing blanks included, make the text invalid, as does an empty text or a
// value out of range. Hexadecimal takes up to the type's full bit width and
// reads it as two's complement ("$FFFFFFFF" is -1 for a 32-bit integer).
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);
int StrToInt(const QString& text);  // throws ConversionError
qint64 StrToInt64(const QString& text);
int StrToIntDef(const QString& text, int fallback);
// 0-15 for a hexadecimal digit, -1 for anything else.
int HexDigitValue(QChar c);
qint64 StrToInt64Def(const QString& text, qint64 fallback);

// --- Floats ---------------------------------------------------------------
// Blanks around the number are skipped; an optional sign, digits with at most
// one decimal separator and an optional exponent ("E", "e", sign, digits).
// No thousands separator is accepted.
bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator = u'.');
double StrToFloat(const QString& text, QChar decimalSeparator = u'.');  // throws
double StrToFloatDef(const QString& text, double fallback, QChar decimalSeparator = u'.');

// The general float-to-text form: shortest text of up to 15 significant
// digits, scientific ("1E20", "1.5E-7") only when the fixed form cannot hold it.
QString FloatToGeneralText(double value, QChar decimalSeparator = u'.');

// --- Trim -----------------------------------------------------------------
// Every character up to U+0020 (controls included) counts as blank.
QString Trim(const QString& text);
QString TrimLeft(const QString& text);
QString TrimRight(const QString& text);

// --- Comma text -----------------------------------------------------------
// Items are separated by commas or by blanks outside quotes; blanks around a
// comma belong to no item; two commas in a row give an empty item, and so
// does a trailing comma. A double-quoted item keeps what it holds, a doubled
// quote inside standing for one quote.
QStringList SplitCommaText(const QString& text);
// An item is double-quoted when it holds a blank or a control character, a
// comma or a double quote; quotes inside are doubled. One empty item is "".
QString JoinCommaText(const QStringList& items);
// The same text appended to out (a list's search texts are built in one buffer).
void AppendCommaText(QString& out, const QStringList& items);
// text between quote characters, each quote inside doubled.
QString QuotedStr(const QString& text, QChar quote = u'\'');
// The one reading of a stored text that may stand in double quotes (a comma
// text's item, a setting an older copy wrote quoted, a value of a file): the
// inverse of QuotedStr(text, '"'). A text between double quotes whose inner
// quotes all come doubled loses the enclosing pair and reads each doubled
// quote as one; any other text is returned as it is.
QString DequotedText(const QString& text);

// --- Rounding -------------------------------------------------------------
// To the nearest whole number, a half going to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2). Values beyond the 64-bit range are clamped.
qint64 RoundHalfEven(double value);
// To the nearest whole number, a half going away from zero (2.5 -> 3, -2.5 -> -3).
qint64 RoundHalfAway(double value);
// The amount rounded to whole fillér (cents), halves to the even cent.
double RoundToCents(double value);
// Amounts compared in whole cents: the one way two amounts are "equal".
qint64 AmountToCents(double value);
bool SameAmount(double a, double b);

// --- Grouped number pattern ------------------------------------------------
// "#,##0.00;-#,##0.00;0" with the given number of decimals (0 for ",0;-,0;0"):
// decimals rounded half away from zero on the value's 15-digit form, thousands
// grouped with a blank, decimal ",", a minus sign for negatives, and a plain
// "0" for a value that is zero at that precision.
QString FormatGrouped(double value, int decimals);
QString FormatGrouped(qint64 value);

// --- Day-number dates -------------------------------------------------------
// A date-time as the days since 1899-12-30 with the time of day as the
// fraction (before that day the integer part is negative and the fraction
// still counts forward from midnight). Day number 0, "date 0", is the value
// of a date that is not set.
inline constexpr double kDateZero = 0.0;
QDate DateZero();          // 1899-12-30
QDateTime DateTimeZero();  // 1899-12-30 00:00:00
double DateToDayNumber(const QDate& date);  // an invalid date gives 0
double DateTimeToDayNumber(const QDateTime& dateTime);
QDate DayNumberToDate(double dayNumber);
QDateTime DayNumberToDateTime(double dayNumber);  // to the millisecond
// The calendar day of a day number (its whole part as days, the time dropped).
double DayOf(double dayNumber);

// SQL and file forms: "YYYY-MM-DD" and "YYYY-MM-DD hh:nn:ss". An invalid
// date is written as date 0, "1899-12-30".
QString DateToSQL(const QDate& date);
QString DateTimeToSQL(const QDateTime& dateTime);
// Display forms: "YYYY.MM.DD", "YYYY.MM.DD hh:nn:ss", "YYYY.MM.DD hh:nn:ss.zzz".
QString DateToDisplay(const QDate& date);
QString DateTimeToDisplay(const QDateTime& dateTime);
QString DateTimeToDisplayMs(const QDateTime& dateTime);

}  // namespace ledvik
