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

}  // namespace ledvik::test
