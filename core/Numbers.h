#pragma once
// Amounts and numbers as operators type and read them and as invoices print
// them: Hungarian number words, cash rounding to 0 or 5, padding, amount
// texts, grouped formats, size texts and hexadecimal. The rounding and
// parsing rules themselves live in core/Basics.h; this unit only applies them.
#include <QString>
#include <QtGlobal>

namespace ledvik {

// The value in Hungarian words ("kettöezer-ötszáz", "minusz hétszázötven").
// Any 32-bit value, the minimum included. Callers leave nested false.
QString SzamToText(qint32 value, bool nested = false);
// The words a negative value starts with; receipts strip exactly this prefix.
inline constexpr char16_t kMinuszPrefix[] = u"minusz ";

// Last digit 0-2 down to 0, 3-7 to 5, 8-9 up to the next ten; the sign stays.
qint64 RoundCash5(qint64 value);

// value left-padded with fill to width; a longer number is not cut.
QString IntToStrPadLeft(qint64 value, int width, QChar fill);
// "year/serial" with the serial padded to six digits ("2024/000123"): the
// number text of a normal invoice, as statements, exports, logs and
// reminders show it. The one writer of that text.
QString YearSerialText(int year, int serial);
// The year and serial of such a text ("2024/000123", blanks around either
// part allowed): true when both parts are numbers. A part that is no number
// reads as 0, and a text without "/" as 0 and 0. The one reader of it.
bool ParseYearSerial(const QString& text, int& year, int& serial);

// text left-padded with fill to width, then cut to its first width characters.
QString StrPadLeftFixed(const QString& text, int width, QChar fill);

// The one reader of amount texts, typed, printed or held by a column: blanks
// and non-breaking spaces (thousands groups) removed, then a number with
// decimalSeparator (TryStrToFloat's form); false when the rest is no number.
// The entry points below and ParseAmountText (core/TextUtils.h) say which
// separator and which unit their texts carry.
bool TryParseAmountText(const QString& text, double& value, QChar decimalSeparator);

// Amounts as operators type them: "." read as ",", then the reader above with
// "," as decimal separator ("1 234,5", "1234.5"; "1.234,5" is no amount).
bool IsValidAmountText(const QString& text);
// The amount rounded to cents (halves to even); throws ConversionError.
double AmountTextToFloat(const QString& text);
// The general form with "." for statements ("1234.5", "0.1", "1E20").
QString FloatToSQLText(double value);
// Rounded to cents, the general form with "," ("1234,5").
QString FloatToAmountText(double value);
// "#,##0.00;-#,##0.00;0": "-1 234,50", "0".
QString FormatMoney(double value);
// ",0;-,0;0": "1 234 567".
QString FormatThousands(qint64 value);

// "10K" -> 10240, "2g" -> 2147483648; false for an empty text or an unknown
// unit (count then holds the bare number).
bool ParseSizeText(const QString& text, qint64& count);

inline QString BoolToIgenNem(bool flag) { return flag ? QStringLiteral("igen") : QStringLiteral("nem"); }
inline int BoolToInt(bool flag) { return flag ? 1 : 0; }
inline bool IsPositive(double value) { return value > 0; }

// Each byte of the text's Latin-2 form as two upper-case hex digits, and back;
// HexStrToStr ignores a final odd digit and throws ConversionError on a pair
// that is not hexadecimal.
QString StrToHexStr(const QString& text);
QString HexStrToStr(const QString& text);

}  // namespace ledvik
