#pragma once
// The program's one regular-expression layer (e-mail lists, phone numbers,
// imports, the forms of stored texts), over PCRE2: Perl syntax, case ignored,
// UTF-8 aware. Compiled patterns are kept in one shared cache; a pattern that
// does not compile matches nothing and is logged.
#include <QString>
#include <QStringList>

namespace ledvik {

// True when pattern matches anywhere in subject.
bool RegexMatch(const QString& subject, const QString& pattern);
// The text of this thread's last successful RegexMatch; empty after a miss.
QString RegexMatchedText();
// The first match of pattern in subject and its groups (the match first, a
// group that took part in nothing as an empty text); empty when none matches.
// Leaves RegexMatchedText alone.
QStringList RegexCaptures(const QString& subject, const QString& pattern);
// The list split at "," (at ";" when it has no comma), items trimmed; false
// for an empty list, else whether every item matches.
bool AllItemsMatch(const QString& list, const QString& pattern);

}  // namespace ledvik
