#include "core/SqlResources.h"

#include <QFile>

// A resource compiled into a static library is registered only when something
// references its initialiser; this function is that reference.
static void InitSqlResources() { Q_INIT_RESOURCE(SqlResources); }

namespace ledvik {

namespace {

QString ReadResource(const QString& path) {
  static const bool registered = (InitSqlResources(), true);
  (void)registered;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QString SqlResource(const QString& name) { return ReadResource(QStringLiteral(":/sql/") + name); }

QString TextResource(const QString& name) { return ReadResource(QStringLiteral(":/texts/") + name); }

}  // namespace ledvik
