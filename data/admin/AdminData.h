#pragma once
// The administration data: restore points, the release news shown at login,
// the bug list and the bulk deletion of invoices. The news are written at
// connect: the handler's InitReleaseNews hook of the core calls this unit's.
// In local mode the restore points are served by the local restore-point
// unit it is handed.
#include <QString>
#include <QStringList>

#include "data/DataContext.h"

namespace ledvik {

class TLocalRestorePoints;

// The columns of LoadRestorePoints' rows: the newest invoice's date and
// number, the user, the comment, the moment made and the point's id.
namespace restore_point_col {
enum : int { kDate = 0, kNumber = 1, kUser = 2, kComment = 3, kCreated = 4, kId = 5 };
}

class TAdminData : public TDataUnit {
 public:
  TAdminData(TDataContext& context, TLocalRestorePoints& localRestorePoints)
      : TDataUnit(context), FLocalRestorePoints(localRestorePoints) {}

  bool AddRestorePoint(const QString& comment);
  // A point of the in-database scheme: one inv_restore_points row with the
  // date and number of the newest issued invoice (none: the zero date and 0),
  // the user, the comment and today; no agent order. false, with nothing
  // written, when the newest invoice cannot be read.
  bool AddRestorePointLegacy(const QString& comment);
  bool RestoreToPoint(int restorePointId);
  bool LoadRestorePoints(TRowList* list);  // restore_point_col
  bool IsRestorePointDone(int restorePointId);
  void InitReleaseNews();
  void InsertNews(const QString& resourceName, const QString& header, const QString& version);
  TRowList LoadNews(int userId, bool& somethingNew);  // news_id, data, header, status
  void FormatNewsList(const TRowList& list, QString& html) const;
  bool SetNewsState(bool closed, const TRowList& list);
  bool LoadBugs(TRowList* list, bool all);  // bug_id, bug_username, bug_date, bug_status, bug_msg
  int NewBug();
  bool UpdateBug(int statusCode, const QString& message, int bugId);
  bool LoadCoreFileNames(QStringList& list);
  bool DeleteAllInvoices();
  // How long a restore-point order waits for the agent (tests shorten it).
  int FRestorePointWaitMs = 60000;

 private:
  QString FirstValue(const TSql& sql);
  // Orders a backup or restore of the point from the server agent, or
  // serves it here without one.
  bool OrderRestorePoint(int id, const QString& action);
  bool ServeRestorePointLocally(int id, const QString& action);

  TLocalRestorePoints& FLocalRestorePoints;
};

// Status texts of the bug list: 1 "working", 2 "finished", 3 "failed", else "noticed".
QString BugStatusName(int statusCode);

// The release-note versions "8.0" .. "8.46" in order.
const QStringList& ReleaseNoteVersions();

}  // namespace ledvik
