#include "core/db/SqlBuilder.h"

#include <cmath>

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

QString Unquoted(QString name) {
  name.remove(u'`');
  return name;
}

// The column a placeholder at position at of pattern stands for, as far as the
// pattern shows it: "name = %1", or the same place of "(a, b) VALUES (%1, %2)".
QString ColumnOf(const QString& pattern, int at) {
  int i = at - 1;
  while (i >= 0 && pattern[i].isSpace()) --i;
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
  int position = 0, depth = 0;
  for (int k = open + 1; k < at; ++k) {
    if (pattern[k] == u'(') ++depth;
    else if (pattern[k] == u')') --depth;
    else if (pattern[k] == u',' && depth == 0) ++position;
  }
  const int colClose = pattern.lastIndexOf(u')', values);
  const int colOpen = colClose < 0 ? -1 : pattern.lastIndexOf(u'(', colClose);
  if (colOpen < 0) return QString();
  const QStringList columns = pattern.mid(colOpen + 1, colClose - colOpen - 1).split(u',');
  return position < columns.size() ? Unquoted(columns[position].trimmed()) : QString();
}

QString Literal(const QString& body) { return u'\'' + body + u'\''; }

}  // namespace

QString EscapeSqlText(const QString& value) {
  QString out;
  out.reserve(value.size() + 8);
  for (QChar c : value) {
    switch (c.unicode()) {
      case 0: out += QLatin1String("\\0"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case 0x1a: out += QLatin1String("\\Z"); break;
      case '\\': out += QLatin1String("\\\\"); break;
      case '\'': out += QLatin1String("\\'"); break;
      case '"': out += QLatin1String("\\\""); break;
      default: out += c;
    }
  }
  return out;
}

QString EscapeLikeText(const QString& value) {
  QString out;
  out.reserve(value.size() + 4);
  for (QChar c : value) {
    if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
    out += c;
  }
  return out;
}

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
  if (!std::isfinite(value)) return TSqlValue(TSqlValue::Kind::Bad);
  TSqlValue v(TSqlValue::Kind::Amount);
  v.FAmount = value;
  return v;
}

TSqlValue SqlNull() { return TSqlValue(TSqlValue::Kind::Null); }

TSqlValue SqlDate(const QDate& date) { return SqlText(DateToSQL(date)); }

TSqlValue SqlDateTime(const QDateTime& dateTime) { return SqlText(DateTimeToSQL(dateTime)); }

TSqlValue SqlIdent(const QString& name, const QStringList& allowed) {
  TSqlValue v(TSqlValue::Kind::Identifier);
  v.FText = name;
  if (!allowed.contains(name)) v.FKind = TSqlValue::Kind::Bad;
  return v;
}

TSqlValue SqlLike(const QString& value, bool anyStart, bool anyEnd) {
  TSqlValue v(TSqlValue::Kind::Like);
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
    const std::vector<const TSqlValue*> args = [&] {
      std::vector<const TSqlValue*> a;
      for (const TSqlValue& v : values) a.push_back(&v);
      return a;
    }();
    std::vector<bool> used(args.size(), false);
    TSql out;
    QString plain;  // constant text not yet added to out
    const int n = pattern.size();
    for (int i = 0; i < n; ++i) {
      const QChar c = pattern[i];
      if (c != u'%' || i + 1 >= n || !pattern[i + 1].isDigit()) {
        plain += c;
        continue;
      }
      int number = pattern[i + 1].digitValue();
      int length = 2;
      if (i + 2 < n && pattern[i + 2].isDigit()) {
        number = number * 10 + pattern[i + 2].digitValue();
        length = 3;
      }
      if (number < 1 || number > static_cast<int>(args.size()))
        return TSql::Refused(QStringLiteral("SQL: a(z) %") + QString::number(number) +
                             QStringLiteral(" helyén nincs érték: ") + pattern.left(200));
      used[number - 1] = true;
      out += TSql::Trusted(plain);
      plain.clear();
      const TSqlValue& v = *args[number - 1];
      const TSql part = Render(v, pattern, i);
      if (!part.ok()) return part;
      out += part;
      i += length - 1;
    }
    out += TSql::Trusted(plain);
    for (size_t k = 0; k < used.size(); ++k)
      if (!used[k])
        return TSql::Refused(QStringLiteral("SQL: a(z) ") + QString::number(k + 1) +
                             QStringLiteral(". értéknek nincs helye: ") + pattern.left(200));
    return out;
  }

 private:
  static TSql TextLiteral(const QString& value, const QString& pattern, int at) {
    if (!CanEncode(CodePage::Latin2, value)) {
      const QString column = ColumnOf(pattern, at);
      return TSql::Refused(
          (column.isEmpty() ? QStringLiteral("A szöveg") : QStringLiteral("A(z) \"%1\" mező szövege").arg(column)) +
          QStringLiteral(" olyan karaktert tartalmaz, amelyet az adatbázis nem tud tárolni: ") + value.left(80));
    }
    return TSql::Trusted(Literal(EscapeSqlText(value)));
  }

  static TSql Render(const TSqlValue& v, const QString& pattern, int at) {
    switch (v.FKind) {
      case TSqlValue::Kind::Fragment: return v.FPart;
      case TSqlValue::Kind::Text:
      case TSqlValue::Kind::Like: return TextLiteral(v.FText, pattern, at);
      case TSqlValue::Kind::Secret: {
        TSql t = TextLiteral(v.FText, pattern, at);
        if (!t.ok()) return TSql::Refused(QStringLiteral("A titkos szöveg olyan karaktert tartalmaz, amelyet az "
                                                         "adatbázis nem tud tárolni"));
        return TSql::Secret(t.text(), {v.FText, t.text().mid(1, t.text().size() - 2)});
      }
      case TSqlValue::Kind::Integer: return TSql::Trusted(QString::number(v.FInt));
      case TSqlValue::Kind::Amount: return TSql::Trusted(FloatToSQLText(v.FAmount));
      case TSqlValue::Kind::Null: return TSql::Trusted(QStringLiteral("NULL"));
      case TSqlValue::Kind::Identifier: return TSql::Trusted(v.FText);
      case TSqlValue::Kind::IntList: {
        if (v.FList.isEmpty()) return TSql::Trusted(QStringLiteral("NULL"));
        QStringList parts;
        for (int id : v.FList) parts << QString::number(id);
        return TSql::Trusted(parts.join(QStringLiteral(", ")));
      }
      case TSqlValue::Kind::Bad: break;
    }
    return TSql::Refused(QStringLiteral("SQL: érvénytelen érték (nem szám, vagy nem engedélyezett név): ") +
                         pattern.left(200));
  }
};

TSql Sql(const QString& pattern, std::initializer_list<TSqlValue> values) {
  return TSqlBuilder::Build(pattern, values);
}

// --- Statement head -------------------------------------------------------

// The verb is the very first word: a statement of the program starts with it.
QString StatementVerb(const QString& statement) {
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
    if (word.compare(QLatin1String("LOW_PRIORITY"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("IGNORE"), Qt::CaseInsensitive) == 0)
      word = WordAt(statement, i);
  } else if (verb == u"INSERT" || verb == u"REPLACE" || verb == u"DELETE") {
    const QString into = verb == u"DELETE" ? QStringLiteral("FROM") : QStringLiteral("INTO");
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
  return Unquoted(word).toLower();
}

bool IsDataChanging(const QString& statement) {
  const QString verb = StatementVerb(statement);
  return verb == u"INSERT" || verb == u"UPDATE" || verb == u"DELETE" || verb == u"REPLACE";
}

}  // namespace ledvik
