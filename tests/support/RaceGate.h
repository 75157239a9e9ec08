#pragma once
// Two copies raced at one chosen statement, the same way every run: a
// trigger stops each session that reaches the statement at a user lock the
// gate holds on its own connection. The test starts the copies, waits until
// the sessions it names are all stopped (at the gate, or for a while in one
// statement: behind a row lock another stopped copy holds; the test account
// may not read the server's lock tables), opens the gate and lets them run on. Without
// the locks under test both copies pass the gate with what they read before
// it (the control run); with them, one waits for the other's commit.
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/TestConnection.h"

namespace ledvik::test {

class RaceGate {
 public:
  // at: the trigger's timing and table, e.g. "BEFORE INSERT ON inv_main_trans".
  RaceGate(const TestDatabase& db, const QString& at) : FDb(db) {
    FDb.Exec(QStringLiteral("DROP TRIGGER IF EXISTS race_gate"));
    FDb.Exec(QStringLiteral("CREATE TRIGGER race_gate %1 FOR EACH ROW BEGIN SET @gate = GET_LOCK('%2', 60); "
                            "SET @gate = RELEASE_LOCK('%2'); END")
                 .arg(at, Name()));
    int held = 0;
    FHeld = ConnectTestDatabase(FHolder, FDb) &&
            FHolder.SelectInt(held, Sql("SELECT GET_LOCK(%1, 5)", {SqlText(Name())})) && held == 1;
  }
  ~RaceGate() {
    Open();
    FDb.Exec(QStringLiteral("DROP TRIGGER IF EXISTS race_gate"));
  }
  RaceGate(const RaceGate&) = delete;
  RaceGate& operator=(const RaceGate&) = delete;

  bool Held() const { return FHeld; }
  // Whether all of the sessions stopped within about ten seconds.
  bool AllStopped(const QList<int>& sessions) const {
    QStringList ids;
    for (int s : sessions) ids << QString::number(s);
    const QString in = ids.join(u',');
    for (int i = 0; i < 400; ++i) {
      const int stopped =
          FDb.Scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id IN (%1) "
                                    "AND (state = 'User lock' OR (command = 'Query' AND time_ms > 300))")
                         .arg(in))
              .toInt();
      if (stopped >= sessions.size()) return true;
      QThread::msleep(25);
    }
    return false;
  }
  void Open() {
    if (!FHeld) return;
    int released = 0;
    (void)FHolder.SelectInt(released, Sql("SELECT RELEASE_LOCK(%1)", {SqlText(Name())}));
    FHeld = false;
  }

 private:
  QString Name() const { return QStringLiteral("race_gate_") + FDb.name(); }
  const TestDatabase& FDb;
  TMySQLConnection FHolder;
  bool FHeld = false;
};

// The session id of a connection (0 when it cannot be read).
inline int SessionOf(TMySQLConnection& connection) {
  int id = 0;
  return connection.SelectInt(id, TSql("SELECT CONNECTION_ID()")) ? id : 0;
}

}  // namespace ledvik::test
