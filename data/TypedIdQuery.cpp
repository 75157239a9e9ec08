/*
 * Checks a query typed by an operator, runs it and collects the ids from its first column.
 * TypedQueryRefusal strips comments, blanks quoted parts and tests the remaining words, answering
 * a message or, for an accepted text, an empty string. RunTypedIdQuery then runs the comment-free
 * statement in a read-only transaction that it always rolls back. The caller gets true with the
 * ids, or false with the reason in error.
 */
#include "data/TypedIdQuery.h"

#include <QRegularExpression>
#include <QSet>

#include "core/Basics.h"
#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"

namespace ledvik {

namespace {
// The text with its comments taken out ("-- ", "#" to the end of the line,
// "/* */"), quoted texts and names kept as they are; false when a quote or
// a comment is left open.
bool WithoutComments(const QString& text, QString& out) {
  out.clear();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\'' || c == u'"' || c == u'`') {
      const qsizetype start = i;
      // A backslash skips the character after it, except within backticks, where it is an ordinary
      // character. A doubled quote, as in 'a''b', reads as two quoted texts side by side and is
      // copied unchanged.
      for (++i; i < n && text[i] != c; ++i)
        if (text[i] == u'\\' && c != u'`') ++i;
      if (i >= n) return false;
      out += text.mid(start, i - start + 1);
    } else if (c == u'#' || (c == u'-' && i + 2 < n + 1 && text.mid(i, 2) == QLatin1String("--") &&
                             (i + 2 == n || text[i + 2].isSpace()))) {
      while (i < n && text[i] != u'\n') ++i;
      out += u' ';
    } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
      const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) return false;
      i = end + 1;
      out += u' ';
    } else {
      out += c;
    }
  }
  return true;
}

// The statement with its quoted parts blanked, for looking at its words.
QString Unquoted(const QString& text) {
  // The quote marks stay and only what is between them is blanked, so a semicolon or keyword
  // inside a text, as in SELECT ';', does not count.
  QString out = text;
  QChar quote;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    if (quote.isNull()) {
      if (c == u'\'' || c == u'"' || c == u'`') quote = c;
    } else if (c == u'\\' && quote != u'`' && i + 1 < out.size()) {
      out[i] = out[i + 1] = u' ';
      ++i;
    } else if (c == quote) {
      quote = QChar();
    } else {
      out[i] = u' ';
    }
  }
  return out;
}
}  // namespace

QString TypedQueryRefusal(const QString& text) {
  QString plain;
  if (!WithoutComments(text, plain)) return QStringLiteral("A lekérdezésben lezáratlan idézőjel vagy megjegyzés van.");
  QString words = Unquoted(plain).trimmed();
  while (words.endsWith(u';')) words = words.chopped(1).trimmed();
  if (words.isEmpty()) return QStringLiteral("Nincs megadva lekérdezés.");
  if (words.contains(u';')) return QStringLiteral("Egyszerre csak egy lekérdezés futtatható.");
  // Opening brackets may come first, and \b turns away longer words such as "SELECTED".
  static const QRegularExpression start(QStringLiteral("^\\(*\\s*(SELECT|WITH)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (!start.match(words).hasMatch()) return QStringLiteral("Csak SELECT (vagy WITH) lekérdezés futtatható.");
  static const QRegularExpression intoFile(QStringLiteral("\\bINTO\\s+(OUTFILE|DUMPFILE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
  if (intoFile.match(words).hasMatch()) return QStringLiteral("A lekérdezés nem írhat fájlba.");
  return QString();
}

bool TTypedIdQuery::RunTypedIdQuery(const QString& text, QList<int>& ids, QString* error) {
  TMySQLConnection& connection = Connection();
  ids.clear();
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString refusal = TypedQueryRefusal(text);
  if (!refusal.isEmpty()) return fail(refusal);
  // In MySQL, START TRANSACTION commits a transaction that is already open, which would end the
  // caller's work early.
  if (connection.TransactionDepth() > 0) return fail(QStringLiteral("Egy megnyitott tranzakció közben nem futtatható."));
  // The result can be ignored: TypedQueryRefusal has already made the same pass over this text
  // with success.
  QString statement;
  (void)WithoutComments(text, statement);
  statement = statement.trimmed();
  while (statement.endsWith(u';')) statement = statement.chopped(1).trimmed();

  if (!connection.Execute(TSql("START TRANSACTION READ ONLY"))) return fail(connection.LastError());
  std::unique_ptr<TMySQLDataSet> rows = connection.Select(TSql::Trusted(statement));
  // Copied now, because the ROLLBACK below may replace the connection's last error.
  const QString selectError = connection.LastError();
  // Whatever the statement did, the transaction ends undone.
  (void)connection.Execute(TSql("ROLLBACK"));
  if (!rows) return fail(selectError);
  QSet<int> seen;
  for (int r = 0; r < rows->RowCount(); ++r) {
    const TMySQLRow* row = rows->GetRow(r);
    // The operator's query gives the id first; a row without a column is passed over.
    constexpr int kIdColumn = 0;
    if (!row || row->FieldCount() <= kIdColumn) continue;
    bool whole = false;
    const int id = Trim(TextAt(row, kIdColumn)).toInt(&whole, 10);
    // Text that is not wholly a number, such as "12a" or an empty value, is passed over without an
    // error.
    if (!whole) continue;
    // Keeps the query's order and drops repeats: 7, 3, 7 gives 7, 3.
    if (!seen.contains(id)) {
      seen.insert(id);
      ids << id;
    }
  }
  return true;
}

}  // namespace ledvik
