#pragma once
// The one way values enter a statement. Sql(pattern, {values}) replaces the
// placeholders %1 … %99 of the pattern in a single pass: a substituted value
// is never scanned again, so a text holding "%4" or "', x = 0 --" stays that
// text. Each value carries its kind (text, secret, integer, amount, date,
// identifier from a fixed list, LIKE pattern, integer list, or a statement
// part built here before) and is written in that kind's SQL form.
// A statement that cannot be built (a placeholder without a value, a value
// without a placeholder, an identifier off its list, a text the Latin-2
// session cannot hold, a non-finite amount) carries an error instead: the
// connection refuses to send it and answers that error.
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

#include "core/db/Sql.h"

namespace ledvik {

class TSqlValue {
 public:
  enum class Kind { Fragment, Text, Secret, Integer, Amount, Null, Identifier, Like, IntList, Bad };

  TSqlValue(int v) : FKind(Kind::Integer), FInt(v) {}  // NOLINT: integers convert
  TSqlValue(long v) : FKind(Kind::Integer), FInt(v) {}  // NOLINT
  TSqlValue(long long v) : FKind(Kind::Integer), FInt(v) {}  // NOLINT
  TSqlValue(unsigned v) : FKind(Kind::Integer), FInt(v) {}  // NOLINT
  TSqlValue(bool v) = delete;  // say 0 or 1
  // A statement part built earlier by Sql() or a constant of the program.
  TSqlValue(const TSql& part) : FKind(Kind::Fragment), FPart(part) {}  // NOLINT
  TSqlValue(const char*) = delete;     // a text value: SqlText(); a constant part: TSql(...)
  TSqlValue(const QString&) = delete;  // the same

  Kind kind() const { return FKind; }

 private:
  friend TSqlValue SqlText(const QString&);
  friend TSqlValue SqlSecret(const QString&);
  friend TSqlValue SqlAmount(double);
  friend TSqlValue SqlNull();
  friend TSqlValue SqlIdent(const QString&, const QStringList&);
  friend TSqlValue SqlLike(const QString&, bool, bool);
  friend TSqlValue SqlIntList(const QList<int>&);
  friend class TSqlBuilder;
  explicit TSqlValue(Kind kind) : FKind(kind) {}

  Kind FKind;
  qint64 FInt = 0;
  double FAmount = 0;
  QString FText;
  QList<int> FList;
  TSql FPart;
};

// A text as a string literal, escaped ('it''s' style quoting not needed).
TSqlValue SqlText(const QString& value);
// A text literal shown as '***' in the log and the audit table.
TSqlValue SqlSecret(const QString& value);
// A number with a decimal point ("1234.5"); money and rates alike.
TSqlValue SqlAmount(double value);
TSqlValue SqlNull();
// 'YYYY-MM-DD' and 'YYYY-MM-DD hh:mm:ss'; an invalid date is date 0.
TSqlValue SqlDate(const QDate& date);
TSqlValue SqlDateTime(const QDateTime& dateTime);
// A table or column name: refused unless it is one of allowed (exact case).
TSqlValue SqlIdent(const QString& name, const QStringList& allowed);
// A LIKE pattern matching value literally (its % and _ escaped): anywhere in
// the text, at its start, or (both false) the whole text.
TSqlValue SqlLike(const QString& value, bool anyStart = true, bool anyEnd = true);
// "1, 2, 3" for IN (...); an empty list is NULL, which matches nothing.
TSqlValue SqlIntList(const QList<int>& ids);
// The ids as a table of one column id, for a join driven by the list
// ("… FROM %1 k STRAIGHT_JOIN t ON t.key = k.id"): the server then reaches
// each listed row by its key, where a long IN list over a large share of a
// table is read as a scan of all of it (which a locking statement would
// hold). An empty list is a table without rows.
TSql SqlIdRows(const QList<int>& ids);

// The statement. Throws nothing; see the unit's opening comment.
TSql Sql(const QString& pattern, std::initializer_list<TSqlValue> values = {});
inline TSql Sql(const char* pattern, std::initializer_list<TSqlValue> values = {}) {
  return Sql(QString::fromUtf8(pattern), values);
}

// The body of a string literal (without its quotes), escaped for a server
// with backslash escapes (the default mode).
QString EscapeSqlText(const QString& value);
// The same body of a text already in Latin-2 bytes, appended to out.
void AppendEscapedSqlText(QByteArray& out, QByteArrayView latin2);
// The literal escaping of a LIKE pattern body: % _ and \ taken literally.
QString EscapeLikeText(const QString& value);

}  // namespace ledvik
