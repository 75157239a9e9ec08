/*
 * Turns a pattern with numbered placeholders and a list of typed values into a finished TSql, or
 * into a refused one that carries the reason. Sql() hands both to TSqlBuilder::Build, which walks
 * the pattern once, copies its constant stretches and lets Render write each value by its kind.
 * Texts, LIKE patterns and secrets meet in TextLiteral, where the Latin-2 check and the escaping
 * happen. The functions at the end read a finished statement back: its verb, its target table and
 * whether it changes data.
 */
#include "core/db/SqlBuilder.h"

#include <cmath>
#include <type_traits>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Numbers.h"

namespace ledvik {

namespace {

bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'`'; }

// The word of the statement starting at i (letters, digits, _ . `), i moved past it.
QString WordAt(const QString& s, int& i) {
  while (i < s.size() && s[i].isSpace()) ++i;
  const int from = i;
  while (i < s.size() && IsIdentChar(s[i])) ++i;
  return s.mid(from, i - from);
}

// Drops every backtick, so a qualified name such as `db`.`Orders` becomes db.Orders.
QString Unquoted(QString name) {
  name.remove(u'`');
  return name;
}

// The column a placeholder at position at of pattern stands for, as far as the
// pattern shows it: "name = %1", or the same place of "(a, b) VALUES (%1, %2)".
QString ColumnOf(const QString& pattern, int at) {
  int i = at - 1;
  while (i >= 0 && pattern[i].isSpace()) --i;
  // For "SET name = %1" the scan steps back over the blank and the equals sign and returns name.
  // With "a >= %1" it meets > instead of a name and returns an empty text, which TextLiteral words
  // without a column.
  if (i >= 0 && pattern[i] == u'=') {
    --i;
    while (i >= 0 && pattern[i].isSpace()) --i;
    const int end = i + 1;
    while (i >= 0 && IsIdentChar(pattern[i])) --i;
    return Unquoted(pattern.mid(i + 1, end - i - 1));
  }
  const QString upper = pattern.toUpper();
  const int values = upper.lastIndexOf(QLatin1String("VALUES"), at);
  if (values < 0) return QString();
  const int open = pattern.indexOf(u'(', values);
  if (open < 0 || open > at) return QString();
  // Only commas at depth 0 separate values: in "(a, b) VALUES (NOW(1, 2), %1)" the comma inside
  // the call is skipped, position is 1 and the column is b.
  int position = 0, depth = 0;
  for (int k = open + 1; k < at; ++k) {
    if (pattern[k] == u'(') ++depth;
    else if (pattern[k] == u')') --depth;
    else if (pattern[k] == u',' && depth == 0) ++position;
  }
  // The column list is the last bracket pair closed before VALUES.
  const int colClose = pattern.lastIndexOf(u')', values);
  const int colOpen = colClose < 0 ? -1 : pattern.lastIndexOf(u'(', colClose);
  if (colOpen < 0) return QString();
  const QStringList columns = pattern.mid(colOpen + 1, colClose - colOpen - 1).split(u',');
  return position < columns.size() ? Unquoted(columns[position].trimmed()) : QString();
}

// The escaped body of a string literal of v (a text, or its Latin-2 bytes:
// the characters escaped are ASCII, the same bytes in both), handed to
// append in runs: the stretches without a special character go whole.
template <class View, class Append>
void AppendEscaped(View v, Append&& append) {
  // from marks the start of the run not yet handed to append. For a'b the calls are a, then \' and
  // then b.
  qsizetype from = 0;
  for (qsizetype k = 0; k < v.size(); ++k) {
    const char* escape = nullptr;
    switch (static_cast<unsigned>(v[k].unicode())) {
      case 0: escape = "\\0"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case 0x1a: escape = "\\Z"; break;
      case '\\': escape = "\\\\"; break;
      case '\'': escape = "\\'"; break;
      case '"': escape = "\\\""; break;
      // This continue belongs to the for loop: an ordinary character just lengthens the current
      // run.
      default: continue;
    }
    append(v.mid(from, k - from));
    append(QLatin1StringView(escape, 2));
    from = k + 1;
  }
  // The rest after the last escaped character, or the whole text when nothing needed escaping; it
  // may be empty.
  append(v.mid(from));
}

// A byte as the loop above reads a character.
struct TByte {
  char c;
  // The cast keeps a byte above 0x7f in the range 0x80 to 0xff; a signed char would be
  // sign-extended.
  char16_t unicode() const { return static_cast<unsigned char>(c); }
};
// Gives a byte view the three operations AppendEscaped uses. It owns nothing, so the bytes must
// outlive it.
struct TBytes {
  QByteArrayView v;
  qsizetype size() const { return v.size(); }
  TByte operator[](qsizetype k) const { return {v[k]}; }
  QByteArrayView mid(qsizetype from, qsizetype n = -1) const { return n < 0 ? v.sliced(from) : v.sliced(from, n); }
};

}  // namespace

QString EscapeSqlText(const QString& value) {
  QString out;
  out.reserve(value.size() + 8);
  AppendEscaped(QStringView(value), [&out](auto part) { out += part; });
  return out;
}

void AppendEscapedSqlText(QByteArray& out, QByteArrayView latin2) {
  // The lambda is called with two types: runs arrive as byte views, escapes as Latin-1 views, and
  // the latter are appended by pointer and length.
  AppendEscaped(TBytes{latin2}, [&out](auto part) {
    if constexpr (std::is_same_v<decltype(part), QLatin1StringView>)
      out.append(part.data(), part.size());
    else
      out.append(part);
  });
}

// Covers the LIKE layer only; the string literal layer follows in TextLiteral. A value 50% becomes
// 50\% here and 50\\% in the statement, which the server reads back as 50\%.
QString EscapeLikeText(const QString& value) {
  QString out;
  out.reserve(value.size() + 4);
  for (QChar c : value) {
    if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
    out += c;
  }
  return out;
}

// The Latin-2 check waits until TextLiteral, because only there can the pattern tell which column
// the text was meant for.
TSqlValue SqlText(const QString& value) {
  TSqlValue v(TSqlValue::Kind::Text);
  v.FText = value;
  return v;
}

TSqlValue SqlSecret(const QString& value) {
  TSqlValue v(TSqlValue::Kind::Secret);
  v.FText = value;
  return v;
}

TSqlValue SqlAmount(double value) {
  // NaN and infinity have no SQL number form; as Bad they make Render refuse the whole statement.
  if (!std::isfinite(value)) return TSqlValue(TSqlValue::Kind::Bad);
  TSqlValue v(TSqlValue::Kind::Amount);
  v.FAmount = value;
  return v;
}

TSqlValue SqlNull() { return TSqlValue(TSqlValue::Kind::Null); }

TSqlValue SqlDate(const QDate& date) { return SqlText(DateToSQL(date)); }

TSqlValue SqlDateTime(const QDateTime& dateTime) { return SqlText(DateTimeToSQL(dateTime)); }

// Render writes an identifier as it stands, neither quoted nor escaped, so a name off the list has
// to turn Bad here.
TSqlValue SqlIdent(const QString& name, const QStringList& allowed) {
  TSqlValue v(TSqlValue::Kind::Identifier);
  v.FText = name;
  if (!allowed.contains(name)) v.FKind = TSqlValue::Kind::Bad;
  return v;
}

TSqlValue SqlLike(const QString& value, bool anyStart, bool anyEnd) {
  TSqlValue v(TSqlValue::Kind::Like);
  // The wildcards are added after the escaping and so keep their meaning: 5% with both flags set
  // gives %5\%%.
  v.FText = (anyStart ? QStringLiteral("%") : QString()) + EscapeLikeText(value) +
            (anyEnd ? QStringLiteral("%") : QString());
  return v;
}

TSqlValue SqlIntList(const QList<int>& ids) {
  TSqlValue v(TSqlValue::Kind::IntList);
  v.FList = ids;
  return v;
}

class TSqlBuilder {
 public:
  static TSql Build(const QString& pattern, std::initializer_list<TSqlValue> values) {
    // Pointers spare a copy of each value; the list's elements live until the caller's full
    // expression ends.
    const std::vector<const TSqlValue*> args = [&] {
      std::vector<const TSqlValue*> a;
      for (const TSqlValue& v : values) a.push_back(&v);
      return a;
    }();
    std::vector<bool> used(args.size(), false);
    TSql out;
    out.Reserve(pattern.size() + 16 * qsizetype(args.size()));
    const QStringView source(pattern);
    const int n = pattern.size();
    int plain = 0;  // where the constant text not yet added to out starts
    for (int i = 0; i < n; ++i) {
      // A % without a digit after it is constant text, as in LIKE 'a%', and stays in the current
      // plain run.
      if (pattern[i] != u'%' || i + 1 >= n || !pattern[i + 1].isDigit()) continue;
      int number = pattern[i + 1].digitValue();
      int length = 2;
      // Two digits are taken together whenever they are there: %12 means value 12, not value 1
      // followed by a 2.
      if (i + 2 < n && pattern[i + 2].isDigit()) {
        number = number * 10 + pattern[i + 2].digitValue();
        length = 3;
      }
      if (number < 1 || number > static_cast<int>(args.size()))
        return TSql::Refused(QStringLiteral("SQL: a(z) %") + QString::number(number) +
                             QStringLiteral(" helyén nincs érték: ") + pattern.left(200));
      // The same value may be placed several times; used only records that it was placed at least
      // once.
      used[number - 1] = true;
      out.AppendTrusted(source.mid(plain, i - plain));
      if (!Render(out, *args[number - 1], pattern, i)) return out;
      // The loop's own ++i makes the last step. In "a = %1" the placeholder sits at 4, i becomes 5
      // and plain 6.
      i += length - 1;
      plain = i + 1;
    }
    out.AppendTrusted(source.mid(plain));
    // Values are checked after the walk, since a later placeholder could still have used them. The
    // message counts from 1, like the placeholders.
    for (size_t k = 0; k < used.size(); ++k)
      if (!used[k])
        return TSql::Refused(QStringLiteral("SQL: a(z) ") + QString::number(k + 1) +
                             QStringLiteral(". értéknek nincs helye: ") + pattern.left(200));
    return out;
  }

 private:
  // The value's SQL form appended to out; false with out the refusal.
  static bool TextLiteral(TSql& out, const QString& value, const QString& pattern, int at) {
    // Checked before anything is appended; on failure the refusal replaces all that was built so
    // far in out.
    if (!CanEncode(CodePage::Latin2, value)) {
      const QString column = ColumnOf(pattern, at);
      out = TSql::Refused(
          (column.isEmpty() ? QStringLiteral("A szöveg") : QStringLiteral("A(z) \"%1\" mező szövege").arg(column)) +
          QStringLiteral(" olyan karaktert tartalmaz, amelyet az adatbázis nem tud tárolni: ") + value.left(80));
      return false;
    }
    // Escaped straight into the statement.
    out.AppendTrusted(u"'");
    AppendEscaped(QStringView(value), [&out](auto part) { out.AppendTrusted(part); });
    out.AppendTrusted(u"'");
    return true;
  }

  static bool Render(TSql& out, const TSqlValue& v, const QString& pattern, int at) {
    switch (v.FKind) {
      case TSqlValue::Kind::Fragment:
        out += v.FPart;
        return out.ok();
      case TSqlValue::Kind::Text:
      case TSqlValue::Kind::Like: return TextLiteral(out, v.FText, pattern, at);
      case TSqlValue::Kind::Secret: {
        // Built apart from out, because TextLiteral's own refusal quotes up to 80 characters of
        // the text. A secret gets a message without any of it.
        TSql t;
        if (!TextLiteral(t, v.FText, pattern, at)) {
          out = TSql::Refused(QStringLiteral("A titkos szöveg olyan karaktert tartalmaz, amelyet az "
                                             "adatbázis nem tud tárolni"));
          return false;
        }
        // Hands over the secret in two forms, raw and as the escaped body without its quotes: for
        // a'b these are a'b and a\'b.
        out += TSql::Secret(t.text(), {v.FText, t.text().mid(1, t.text().size() - 2)});
        return true;
      }
      case TSqlValue::Kind::Integer: out.AppendTrusted(QString::number(v.FInt)); return true;
      case TSqlValue::Kind::Amount: out.AppendTrusted(FloatToSQLText(v.FAmount)); return true;
      case TSqlValue::Kind::Null: out.AppendTrusted(u"NULL"); return true;
      case TSqlValue::Kind::Identifier: out.AppendTrusted(v.FText); return true;
      case TSqlValue::Kind::IntList: {
        if (v.FList.isEmpty()) {
          out.AppendTrusted(u"NULL");
          return true;
        }
        for (qsizetype k = 0; k < v.FList.size(); ++k) {
          if (k > 0) out.AppendTrusted(u", ");
          out.AppendTrusted(QString::number(v.FList[k]));
        }
        return true;
      }
      case TSqlValue::Kind::Bad: break;
    }
    out = TSql::Refused(QStringLiteral("SQL: érvénytelen érték (nem szám, vagy nem engedélyezett név): ") +
                        pattern.left(200));
    return false;
  }
};

TSql SqlIdRows(const QList<int>& ids) {
  if (ids.isEmpty()) return TSql("(SELECT 0 AS id FROM DUAL WHERE FALSE)");
  // The first row names the column; the others are a table value list.
  QString text = QStringLiteral("(SELECT ") + QString::number(ids.front()) + QStringLiteral(" AS id");
  text.reserve(text.size() + 12 * ids.size());
  // Ids 4, 7 and 9 give (SELECT 4 AS id UNION ALL VALUES (7), (9)); a single id leaves just the
  // SELECT.
  for (qsizetype i = 1; i < ids.size(); ++i) {
    text += i == 1 ? QStringLiteral(" UNION ALL VALUES (") : QStringLiteral(", (");
    text += QString::number(ids[i]);
    text += u')';
  }
  text += u')';
  return TSql::Trusted(text);
}

TSql Sql(const QString& pattern, std::initializer_list<TSqlValue> values) {
  return TSqlBuilder::Build(pattern, values);
}

// --- Statement head -------------------------------------------------------

// The verb is the very first word: a statement of the program starts with it.
QString StatementVerb(const QString& statement) {
  // Without a verb StatementTarget returns an empty text and IsDataChanging returns false.
  if (statement.isEmpty() || statement[0].isSpace()) return QString();
  int i = 0;
  return WordAt(statement, i).toUpper();
}

QString StatementTarget(const QString& statement) {
  const QString verb = StatementVerb(statement);
  int i = verb.size();
  QString word;
  if (verb == u"UPDATE") {
    word = WordAt(statement, i);
    // One modifier may stand before the table: UPDATE IGNORE t SET ... yields t.
    if (word.compare(QLatin1String("LOW_PRIORITY"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("IGNORE"), Qt::CaseInsensitive) == 0)
      word = WordAt(statement, i);
  } else if (verb == u"INSERT" || verb == u"REPLACE" || verb == u"DELETE") {
    const QString into = verb == u"DELETE" ? QStringLiteral("FROM") : QStringLiteral("INTO");
    // Modifiers before INTO or FROM are stepped over, within four words: INSERT LOW_PRIORITY
    // IGNORE INTO t finds INTO as the third.
    for (int guard = 0; guard < 4; ++guard) {
      word = WordAt(statement, i);
      if (word.isEmpty()) break;
      if (word.compare(into, Qt::CaseInsensitive) == 0) {
        word = WordAt(statement, i);
        break;
      }
    }
  } else {
    return QString();
  }
  // Lower case without backticks, so callers can compare the name whatever way the statement spelt
  // it.
  return Unquoted(word).toLower();
}

bool IsDataChanging(const QString& statement) {
  const QString verb = StatementVerb(statement);
  return verb == u"INSERT" || verb == u"UPDATE" || verb == u"DELETE" || verb == u"REPLACE";
}

}  // namespace ledvik
