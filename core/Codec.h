#pragma once
// The program's one text codec: UTF-8 strings inside, single-byte code pages
// at the edges. Latin-2 (ISO-8859-2) is what travels to and from the database,
// Windows-1250 what files and the peers write, CP852 what an old bank format
// uses. A character that a code page cannot hold becomes '?'. Fixed-width
// files are sliced on the raw bytes first and decoded afterwards.
#include <QByteArray>
#include <QString>

namespace ledvik {

enum class CodePage { Latin2, Cp1250, Cp852 };

QByteArray Encode(CodePage page, const QString& text);
QString Decode(CodePage page, const QByteArray& bytes);
// text as a Latin-2 column of maxBytes bytes holds it: a character Latin-2
// lacks becomes '?', and what goes beyond maxBytes is cut off.
QString FitLatin2(const QString& text, int maxBytes);
// true when every character of text has a byte in the code page.
bool CanEncode(CodePage page, const QString& text);
QString Decode(CodePage page, const char* bytes, int length);
// The same text appended to out as UTF-8, without a QString between.
void AppendAsUtf8(CodePage page, const char* bytes, int length, QByteArray& out);

inline QByteArray ToLatin2(const QString& s) { return Encode(CodePage::Latin2, s); }
inline QString FromLatin2(const QByteArray& b) { return Decode(CodePage::Latin2, b); }
inline QByteArray ToCp1250(const QString& s) { return Encode(CodePage::Cp1250, s); }
inline QString FromCp1250(const QByteArray& b) { return Decode(CodePage::Cp1250, b); }
inline QByteArray ToCp852(const QString& s) { return Encode(CodePage::Cp852, s); }
inline QString FromCp852(const QByteArray& b) { return Decode(CodePage::Cp852, b); }

}  // namespace ledvik
