#pragma once
// Regular expressions of the program (e-mail lists, phone numbers, imports):
// Perl syntax, case ignored, UTF-8 aware. Compiled patterns are kept in one
// shared cache; a pattern that does not compile matches nothing and is logged.
#include <QString>

namespace ledvik {

// True when pattern matches anywhere in subject.
bool RegexMatch(const QString& subject, const QString& pattern);
// The text of this thread's last successful RegexMatch; empty after a miss.
QString RegexMatchedText();
// The list split at "," (at ";" when it has no comma), items trimmed; false
// for an empty list, else whether every item matches.
bool AllItemsMatch(const QString& list, const QString& pattern);

}  // namespace ledvik
