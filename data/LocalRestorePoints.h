#pragma once
// Restore points in local mode, where no server agent runs: the program does
// the agent's backup and restore orders itself with Debian's MariaDB client
// tools. A backup dumps the session's database (every table but the restore
// points' own, so a restore keeps the list) into the data folder's
// "restore_points" folder, which only its owner can read; a restore loads
// that dump back. Each answers false with the reason in *error and leaves
// the point's work flag for the caller; nothing here raises. A unit of the
// data handler, on its data context's connection, reached through the
// administration data that takes it (h.AdminData()).
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

class TLocalRestorePoints : public TDataUnit {
 public:
  // folder empty: DataFolder() + "/restore_points", as the data folder is
  // when a point is made or loaded.
  explicit TLocalRestorePoints(TDataContext& context, QString folder = QString());

  bool Backup(int restorePointId, QString* error);
  bool Restore(int restorePointId, QString* error);
  QString DumpPath(int restorePointId) const;
  QString Folder() const;
  // Longest run of one tool (tests shorten it).
  int FToolWaitMs = 30 * 60 * 1000;

 private:
  bool PrepareFolder(QString* error) const;
  bool RunTool(const QString& program, const QStringList& arguments, const QString& input, const QString& output,
               QString* error) const;

  QString FFolder;
};

}  // namespace ledvik
