#pragma once
// Texts an operator or a file may hand to a save method and that must come
// back unchanged: quotes, backslashes, the placeholders of Qt's arg(), SQL
// comment and separator marks, NUL, Hungarian letters, a long text. One of
// them Latin-2 cannot hold: a save method refuses it with a message.
#include <QString>
#include <vector>

namespace ledvik::test {

struct HostileText {
  const char* name;
  QString text;
  bool storable;  // false: the database cannot hold it; the save is refused
};

inline const std::vector<HostileText>& HostileTexts() {
  static const std::vector<HostileText> texts = {
      {"single quote", QStringLiteral("O'Brien's"), true},
      {"double quote", QStringLiteral("\"idézet\""), true},
      {"backslash", QStringLiteral("C:\\dir\\"), true},
      {"placeholder 1", QStringLiteral("%1"), true},
      {"placeholder 4", QStringLiteral("Router%4"), true},
      {"placeholder 20", QStringLiteral("50%20 kedvezmeny %2"), true},
      {"injection", QStringLiteral("', price = 0 WHERE 1=1 -- "), true},
      {"comment", QStringLiteral("-- megjegyzés"), true},
      {"separator", QStringLiteral("a; DELETE FROM clients; --"), true},
      {"nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), true},
      {"o double acute", QStringLiteral("Kőműves ő"), true},
      {"u double acute", QStringLiteral("Űrhajós ű"), true},
      {"not latin-2", QStringLiteral("€ 日本 ∑"), false},
      {"long", QString(10000, u'x'), true},
  };
  return texts;
}

// Texts that break a file another program reads unless its writer sees to
// them: markup and the end of a character-data section, control characters
// (a line break, a NUL, an escape sequence, a tab, DEL, a C1 control),
// characters XML cannot carry, and cells a spreadsheet would run as formulas.
inline const std::vector<HostileText>& FileHostileTexts() {
  static const std::vector<HostileText> texts = {
      {"end of CDATA", QStringLiteral("a]]>b"), true},
      {"markup", QStringLiteral("<b>Kiss</b> & <i>társa</i>"), true},
      {"entity", QStringLiteral("&amp; &#65; &lt;"), true},
      {"CR LF", QStringLiteral("Első sor\r\nMásodik"), true},
      {"LF", QStringLiteral("a\nb"), true},
      {"CR", QStringLiteral("a\rb"), true},
      {"tab", QStringLiteral("a\tb"), true},
      {"nul before a suffix", QStringLiteral("Kft") + QChar(0) + QStringLiteral(".desktop"), true},
      {"escape", QStringLiteral("\x1b[31mpiros\x1b[0m"), true},
      {"bell and DEL", QStringLiteral("a\x07" "b\x7f"), true},
      {"C1 control", QStringLiteral("a") + QChar(0x85) + QStringLiteral("b"), true},
      {"formula", QStringLiteral("=1+2"), true},
      {"hyperlink", QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), true},
      {"plus", QStringLiteral("+1+cmd|' /C calc'!A0"), true},
      {"minus", QStringLiteral("-2+3"), true},
      {"at", QStringLiteral("@SUM(A1:A9)"), true},
      {"leading tab", QStringLiteral("\t=1+2"), true},
      {"emoji", QStringLiteral("Kft 😀"), false},
      {"lone surrogate", QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b"), false},
      {"non-character", QStringLiteral("a") + QChar(0xfffe) + QStringLiteral("b"), false},
  };
  return texts;
}

// Both tables, for a file writer that must take every text.
inline std::vector<HostileText> AllHostileTexts() {
  std::vector<HostileText> all = HostileTexts();
  all.insert(all.end(), FileHostileTexts().begin(), FileHostileTexts().end());
  return all;
}

}  // namespace ledvik::test
