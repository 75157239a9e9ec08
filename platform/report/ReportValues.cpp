/*
 * Reads report values from JSON into string tables and answers lookups by name. fromFile fills one
 * table for the whole report and one per line, and value prefers the line's table over the shared
 * one.
 */
#include "platform/report/ReportValues.h"

#include "platform/report/MasterDetail.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ledvik::report {

static QHash<QString, QString> texts(const QJsonObject& o) {
  QHash<QString, QString> h;
  // Values that are not strings go through QVariant, so 3 becomes "3" and true becomes "true".
  for (auto it = o.begin(); it != o.end(); ++it)
    h.insert(it.key(), it.value().isString() ? it.value().toString() : it.value().toVariant().toString());
  return h;
}

std::optional<ReportValues> ReportValues::fromFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
    return std::nullopt;
  }
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
  if (!doc.isObject()) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, pe.errorString());
    return std::nullopt;
  }
  ReportValues v;
  v.values = texts(doc.object().value("values").toObject());
  for (const QJsonValue& l : doc.object().value("lines").toArray()) v.lines.append(texts(l.toObject()));
  return v;
}

// An index outside the lines is no error: with two lines, -1 and 2 both go straight to the shared
// values. A name present with empty text gives that empty text, not "-".
QString ReportValues::value(const QString& name, int detailIndex) const {
  if (detailIndex >= 0 && detailIndex < lines.size()) {
    const auto it = lines[detailIndex].constFind(name);
    if (it != lines[detailIndex].constEnd()) return *it;
  }
  return values.value(name, QStringLiteral("-"));
}

void ReportValues::showBands(ReportRun& run) const { BuildMasterDetailPages(run, int(lines.size())); }

}  // namespace ledvik::report
