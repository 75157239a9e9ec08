#pragma once
// Guards over one connection for statements that belong together.
// TTransaction opens a transaction and rolls it back on every way out unless
// Commit ran; TTableLock takes a WRITE lock of one table of a fixed list and
// always sends "UNLOCK TABLES" when it ends, also when taking the lock failed.
// Neither raises: failures are answered by Ok()/Held() and Commit().
#include <QString>

namespace ledvik {

class TMySQLConnection;

class TTransaction {
 public:
  explicit TTransaction(TMySQLConnection& connection);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  bool Ok() const { return FOpen; }
  // true when the transaction was open and its COMMIT succeeded.
  bool Commit();
  void Rollback();

 private:
  TMySQLConnection& FConnection;
  bool FOpen = false;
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

  bool Held() const { return FHeld; }

  // Test-only: with false the lock statements are left out (the unlock still
  // runs), so a test can show that its race check notices a missing lock.
  static void SetLockingForTest(bool on);

 private:
  TMySQLConnection& FConnection;
  bool FHeld = false;
};

}  // namespace ledvik
