/*
 * Turns a job's page text into page indexes, one comma-separated part at a time; the first bad
 * part discards the whole list.
 */
#include "platform/print/PageRange.h"

#include <QStringList>

namespace ledvik::print {

std::optional<QList<int>> parsePageRange(const QString& text, int pageCount, QString* error) {
  QList<int> pages;
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    for (int i = 0; i < pageCount; ++i) pages.append(i);
    return pages;
  }
  for (const QString& rawPart : t.split(QLatin1Char(','))) {
    const QString part = rawPart.trimmed();
    const qsizetype dash = part.indexOf(QLatin1Char('-'));
    bool okFrom = true, okTo = true;
    int from = 0, to = 0;
    if (dash < 0) {
      from = to = part.toInt(&okFrom);
    } else {
      const QString a = part.left(dash).trimmed(), b = part.mid(dash + 1).trimmed();
      from = a.isEmpty() ? 1 : a.toInt(&okFrom);
      to = b.isEmpty() ? pageCount : b.toInt(&okTo);
    }
    // An open end is exempt from the order test: with 5 pages "7-" adds nothing, while "3-2", "0"
    // and the empty part in "1,,2" fail.
    if (!okFrom || !okTo || from < 1 || (dash >= 0 && !part.mid(dash + 1).trimmed().isEmpty() && to < from)) {
      if (error) *error = QStringLiteral("bad page range \"%1\"").arg(text);
      return std::nullopt;
    }
    // Repeats are kept: "2,1-2" gives 1, 0, 1.
    for (int p = from; p <= std::min(to, pageCount); ++p) pages.append(p - 1);
  }
  return pages;
}

}  // namespace ledvik::print
