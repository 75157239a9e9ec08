#pragma once
// Values for a report kept in a JSON file: {"values": {name: text},
// "lines": [{name: text}, ...]}. The sample template's data and the render
// command use it; a name missing from both reads as "-". showBands is the
// master/detail build (BuildMasterDetailPages) over the lines as one group.
#include "platform/report/ReportEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ledvik::report {

struct ReportValues {
  QHash<QString, QString> values;
  QList<QHash<QString, QString>> lines;

  static std::optional<ReportValues> fromFile(const QString& path, QString* error);
  QString value(const QString& name, int detailIndex) const;
  void showBands(ReportRun& run) const;
};

}  // namespace ledvik::report
