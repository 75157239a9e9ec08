#pragma once
// Text conversions of the program: amounts inside texts, fixed widths,
// address halves, HTML character references as the database and the mail
// texts hold them, accents, identifiers, Base64, MD5 and random passwords.
// Bytes behind a text are its Latin-2 form. Nothing here throws: a text that
// cannot be read gives the neutral value each function names.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ledvik {

// The amount before the text's last blank ("1 234,50 Ft" -> 1234.5), else 0.
double LeadingNumber(const QString& text);
// Without " Ft", read by TryParseAmountText (core/Numbers.h) with
// decimalSeparator; else 0. A column's text is read with ".".
double ParseAmountText(const QString& text, QChar decimalSeparator);
// A printed unit-price text ("1 234,50 Ft/db") as an amount: the text up to
// " Ft", its "," a thousands mark when it holds a "." and the decimal
// separator otherwise; else 0.
double PrintedAmountText(const QString& text);

// Every control character (C0, DEL and C1: a line break, a NUL, an escape)
// as a blank, so a text keeps its length and can never end or split the
// record or line it is written into.
QString ControlsAsBlanks(const QString& text);
// Control characters as blanks (ControlsAsBlanks), then trimmed and
// blank-padded to width; a longer text gives its first width characters.
QString FixedWidth(const QString& text, int width);
// A text cell of a list an operator opens in a spreadsheet: a text that a
// spreadsheet would run as a formula (its first character a tab, a carriage
// return or a line feed, or its first after leading blanks "=", "+", "-",
// "@" or their full-width forms) gets a leading apostrophe and shows as the
// text it is; a number, an amount with its minus sign and " Ft" included,
// or a plus sign before bare digits, stays as it is. Files that another
// program imports keep their own rules.
QString SpreadsheetText(const QString& cell);
// The part from the first blank on / up to it, trimmed; the text when it has none.
QString TextAfterFirstSpace(const QString& text);
QString TextBeforeFirstSpace(const QString& text);

// Named references become the Latin-2 character of their code ("&otilde;"
// gives "ő"), then the numeric references of the program's table their
// characters; each replacement runs over the result of the previous one.
QString DecodeHtmlEntities(const QString& text);
// Every character of the numeric table as "&#code;", in one pass.
QString EncodeHtmlEntities(const QString& text);
// Only ő, ű, Ő, Ű as numeric references.
QString EncodeDoubleAcute(const QString& text);

// Each "%s" and "%d" of a skeleton filled with the next value, in one pass,
// so a "%s" inside a value stays as it is; any other "%" stays too.
QString FillSkeleton(const QString& skeleton, const QStringList& values);

// What QString::toUpper gives, made by one table look-up per character for
// the letters of the program's texts (ASCII, Latin-1 and Latin Extended-A,
// which hold every Latin-2 letter); a text with any other character, or with
// one that upper-cases to two ("ß"), goes through toUpper whole.
QString UpperCased(const QString& text);
// The same for UTF-8 text, without a round through UTF-16 for the letters
// the table holds (a list's search texts are built from its rows' UTF-8).
QByteArray UpperCasedUtf8(const QByteArray& utf8);

// Hungarian accents removed and blanks made "_" (for file names).
QString StripAccents(const QString& text);
// Keeps "-", ".", digits, "@", ASCII letters and "_".
QString CleanIdentifier(const QString& text);

QString Base64EncodeText(const QString& text);
QString Base64DecodeText(const QString& text);
// The MD5 digest of the text's bytes, and a digest as 32 upper-case hex digits.
QByteArray MD5String(const QString& text);
QString MD5Print(const QByteArray& digest);

// max(1, min(length, 20)) characters from a set without look-alikes.
QString RandomPassword(int length);
// Paths have no short form on this platform: the path itself.
inline QString ShortPathName(const QString& path) { return path; }

}  // namespace ledvik
