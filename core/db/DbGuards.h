#pragma once
// Guards over one connection for statements that belong together.
// TTransaction opens a transaction and rolls it back on every way out unless
// Commit ran. Guards nest: an inner one joins the open transaction, only the
// outermost sends COMMIT, and an inner rollback fails the whole unit, so the
// outermost Commit then rolls back and answers false. TTableLock takes a
// WRITE lock of one table of a fixed list and always sends "UNLOCK TABLES"
// when it ends, also when taking the lock failed. TNamedLock takes a named
// lock of the server that copies of the program hold in turn.
// Neither raises: failures are answered by Ok()/Held() and Commit(). After a
// unit that failed, LastError() holds the first error inside it, not the
// answer of the guard's own ROLLBACK or UNLOCK.
#include <QString>

namespace ledvik {

class TMySQLConnection;

class TTransaction {
 public:
  explicit TTransaction(TMySQLConnection& connection);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  // Open, and no guard of the unit has rolled back.
  bool Ok() const;
  // true when the unit is whole: the outermost guard's COMMIT succeeded, or
  // (an inner guard) nothing in the unit failed so far.
  bool Commit();
  void Rollback();

 private:
  void Close(bool failed);

  TMySQLConnection& FConnection;
  bool FOpen = false;
  bool FJoined = false;  // an inner guard: the outer one commits
};

// The tables a counter lives in (the client pids are drawn from clients).
enum class TLockedTable { Settings, Companies, Clients };

class TTableLock {
 public:
  // A lock with autocommit on and no transaction open only: LOCK TABLES
  // would commit a caller's open transaction behind its back.
  TTableLock(TMySQLConnection& connection, TLockedTable table);
  ~TTableLock();
  TTableLock(const TTableLock&) = delete;
  TTableLock& operator=(const TTableLock&) = delete;

  // Held also under the connection's TLockPolicy::LeaveOut, which sends no lock.
  bool Held() const { return FHeld; }

 private:
  TMySQLConnection& FConnection;
  bool FHeld = false;
};

// A named lock of the server (GET_LOCK) that copies of the program take in
// turn, waiting up to waitSeconds for the holder; released when the guard
// ends (and by the server when the session ends). It is taken with no
// transaction open, so that what its holder reads afterwards is what the one
// before it committed. Not held (the reason in LastError()) after the wait
// or a failed statement; held also under TLockPolicy::LeaveOut, which sends
// no lock.
class TNamedLock {
 public:
  TNamedLock(TMySQLConnection& connection, const QString& name, int waitSeconds);
  ~TNamedLock();
  TNamedLock(const TNamedLock&) = delete;
  TNamedLock& operator=(const TNamedLock&) = delete;

  bool Held() const { return FHeld; }

 private:
  TMySQLConnection& FConnection;
  QString FName;
  bool FHeld = false;
  bool FTaken = false;  // sent and granted: released at the end
};

}  // namespace ledvik
