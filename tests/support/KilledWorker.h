#pragma once
// A copy of the program killed at a point of its work: a child process runs
// the work on a connection of its own and is killed (SIGKILL) where the work
// calls halt(), as a machine switched off there; then its session is ended on
// the server too and waited for, so what the copy left is what the server
// kept. The child uses only what it builds itself after the fork.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QThread>

#include <functional>

#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/TestConnection.h"

namespace ledvik::test {

// false when the copy could not start or ended without reaching halt().
inline bool RunKilled(const TestDatabase& db,
                      const std::function<void(TMySQLConnection& connection, const std::function<void()>& halt)>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(channel[0]);
    TMySQLConnection connection;
    int session = -1;
    if (!ConnectTestDatabase(connection, db) || !connection.SelectInt(session, TSql("SELECT CONNECTION_ID()")))
      ::_exit(2);
    const auto halt = [&] {
      [[maybe_unused]] const ssize_t sent = ::write(channel[1], &session, sizeof session);
      for (;;) ::pause();
    };
    work(connection, halt);
    const int ended = -1;
    [[maybe_unused]] const ssize_t sent = ::write(channel[1], &ended, sizeof ended);
    ::_exit(0);
  }
  ::close(channel[1]);
  int session = -1;
  const bool halted = ::read(channel[0], &session, sizeof session) == static_cast<ssize_t>(sizeof session) && session > 0;
  ::close(channel[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  if (!halted) return false;
  try {
    db.Exec(QStringLiteral("KILL %1").arg(session));
  } catch (const std::exception&) {
    // gone already
  }
  for (int i = 0; i < 200; ++i) {
    if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1").arg(session))
            .toInt() == 0)
      return true;
    QThread::msleep(25);
  }
  return false;
}

}  // namespace ledvik::test
