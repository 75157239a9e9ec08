#pragma once
// Two copies raced at one chosen statement, the same way every run: a
// trigger stops each session that reaches the statement at a user lock the
// gate holds on its own connection. The race starts the copies, waits until
// all their sessions are stopped (at the gate, or for a while in one
// statement: behind a row lock another stopped copy holds; the test account
// may not read the server's lock tables), opens the gate and lets them run on.
// Without the locks under test both copies pass the gate with what they read
// before it (the control run); with them, one waits for the other's commit.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "tests/support/ClientThreads.h"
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

// Another operator's program: its own connection, settings and data handler,
// logged in as user 5 with the settings of keys copied from the test's store.
struct RaceCopy {
  TMySQLConnection connection;
  TSystemSettings store{&connection};
  TMySQLHandler handler{&connection, &store};
  int session = 0;
};

inline std::vector<std::unique_ptr<RaceCopy>> RaceCopies(const TestDatabase& db, TLockPolicy policy,
                                                         TSystemSettings& from, const QStringList& keys) {
  std::vector<std::unique_ptr<RaceCopy>> copies;
  for (int i = 0; i < 2; ++i) {
    RaceCopy& copy = *copies.emplace_back(std::make_unique<RaceCopy>());
    EXPECT_TRUE(ConnectTestDatabase(copy.connection, db));
    copy.connection.SetLockPolicy(policy);
    for (const QString& key : keys) copy.store.RegisterNewValue(key, from.GetSetting(key).AsString(), true);
    copy.store.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    EXPECT_TRUE(copy.connection.SelectInt(copy.session, TSql("SELECT CONNECTION_ID()")));
  }
  return copies;
}

// Runs step (copy, its index) for each copy on a thread of its own, the copies
// stopped together at the gate at; how many steps answered true.
inline int RaceAt(const TestDatabase& db, const QString& at, std::vector<std::unique_ptr<RaceCopy>>& copies,
                  const std::function<bool(RaceCopy&, int)>& step) {
  RaceGate gate(db, at);
  EXPECT_TRUE(gate.Held());
  QList<int> sessions;
  for (const auto& copy : copies) sessions << copy->session;
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < copies.size(); ++i)
    threads.emplace_back([&, i] {
      ClientThreadCall("mysql_thread_init");
      if (step(*copies[i], int(i))) ++answered;
      ClientThreadCall("mysql_thread_end");
    });
  EXPECT_TRUE(gate.AllStopped(sessions)) << "the copies did not meet at the gate";
  gate.Open();
  for (auto& t : threads) t.join();
  return answered.load();
}

}  // namespace ledvik::test
