/*
 * Prints text in quotes and lists in braces, through global overloads that gtest finds by argument
 * type.
 */
#pragma once
// Lets gtest print Qt values readably in failure messages.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (int i = 0; i < l.size(); ++i) *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
  *os << '}';
}
// Of 300 bytes the first 200 are printed, followed by three dots.
inline void PrintTo(const QByteArray& b, std::ostream* os) {
  *os << '"' << (b.size() > 200 ? b.left(200) + "..." : b).toStdString() << '"';
}
