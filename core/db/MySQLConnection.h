#pragma once
// The one connection to the shared database and the row model of its results.
// TMySQLConnection runs statements, keeps the last error text (and logs it),
// and writes every data-changing statement into the audit table ledvik_logs.
// Its operations never raise: failures are results (false, null, -1) with the
// error text in LastError(). Values enter statements through the builder
// (SqlBuilder.h); a TSql keeps a twin of the statement with secrets masked,
// and only that twin reaches the log and the audit table.
// The session is strict: a value its column cannot hold (a text longer than
// the column) is refused with the column's name, never cut. A session the
// server ended is found on the first call that fails by it: from then on
// Connected() is false and the lost-connection hooks have run once.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

#include "core/db/PackedTexts.h"
#include "core/db/Sql.h"

struct st_mysql;
struct st_mysql_res;

namespace ledvik {

// The server's answer to a statement that lost a deadlock: its transaction
// was rolled back and may be run again.
constexpr unsigned int kLockDeadlockCode = 1213;

// Column kinds as the list windows sort them.
enum TFieldKind { kExactNumber = 0, kFloatNumber = 1, kDateTime = 2, kOtherKind = 3 };
int MySQLFieldKind(int serverTypeCode);

struct TFieldName {
  QString name;
  int kind = kExactNumber;
};
using TFieldNames = QList<TFieldName>;

// Protocol compression: it pays where the bytes cross a slow link (the
// tunnel, a remote server) and costs client and server time for nothing on
// loopback. Auto decides by the route: on through the tunnel and to a remote
// host, off to a loopback address.
enum class TCompression { Auto, On, Off };
// The installation's "compression" value: "on", "off", anything else Auto.
TCompression CompressionFromText(const QString& text);
// Whether a connection to host (through the tunnel or not) compresses.
bool UsesCompression(TCompression mode, const QString& host, bool throughTunnel);

// One fetched row as the client library hands it over; values null for a
// missing row, a null entry for a NULL column.
struct TFetchedRow {
  const char* const* values = nullptr;
  const unsigned long* lengths = nullptr;
};
// Column i (which the row has) as the row model reads it: its text, and as
// a whole number (0 for NULL and for a text that is not one).
QString FetchedText(const TFetchedRow& row, int i);
int FetchedInt(const TFetchedRow& row, int i);

// One column value, held as the text the server sent (NULL is the empty text).
class TMySQLField {
 public:
  explicit TMySQLField(const QString& value = QString()) : FValue(value) {}
  const QString& AsString() const { return FValue; }
  int AsInteger() const;          // 0 when not an integer
  double AsFloat() const;         // "1 234.50 Ft" style amounts; 0 when not a number
  double AsMoney() const;         // to whole cents, halves to the even cent
  double AsDateTime() const;      // day number; 0 for "0000-00-00" and unreadable text
  QString AsDateTimeText() const;
  QString AsDateText() const;
  QString AsMoneyText() const;
  QString AsFloatText() const;
  std::unique_ptr<TMySQLField> Clone() const { return std::make_unique<TMySQLField>(FValue); }
  void SetValue(const QString& value) { FValue = value; }

 private:
  QString FValue;
};

// One row: fields by index with their column names and kinds, plus free tags
// that windows attach. Subclasses are the row classes callers choose; they are
// built through the same constructor the connection calls. The values are
// held packed, one block of UTF-8 texts a row (a list of 100,000 rows keeps no
// object per value): Text, Int and the RowAccess readers answer from there.
// The first GetField unpacks the row into field objects, which from then on
// hold its values (a caller may change one through the pointer); a field
// pointer holds until the row's next AddField.
class TMySQLRow {
 public:
  TMySQLRow() = default;
  TMySQLRow(const TFetchedRow& row, const TFieldNames& names);
  TMySQLRow(const TFetchedRow& row, const QStringList& names);  // kind 0
  // CreateFromValues: value texts taken as they stand (a fetched row's are
  // decoded already, so a copy is never decoded twice); a missing value is
  // the empty text; kind 0 unless names carry kinds.
  TMySQLRow(const QStringList& values, const QStringList& names);
  TMySQLRow(const QStringList& values, const TFieldNames& names);
  virtual ~TMySQLRow() = default;
  TMySQLRow(const TMySQLRow&) = delete;
  TMySQLRow& operator=(const TMySQLRow&) = delete;

  virtual std::unique_ptr<TMySQLRow> Clone() const;  // a plain row, names upper case, kind 0
  void Assign(const TMySQLRow& other);               // fields and names copied, own tags kept

  int FieldCount() const { return static_cast<int>(FNames.size()); }
  // The value of a column, without unpacking the row; the empty text (0) for
  // a column the row lacks, without a log line. Int reads as AsInteger does.
  QString Text(int index) const;
  int Int(int index) const;
  // The value's UTF-8 appended to out, as Text would give it (nothing for a
  // column the row lacks); a packed row's bytes are copied as they stand.
  void AppendUtf8(int index, QByteArray& out) const;
  TMySQLField* GetField(int index) const;  // null (and a log line) when out of range
  TMySQLField* FieldByName(const QString& name) const;
  int FieldIndex(const QString& name) const;  // -1 when missing
  QString FieldName(int index) const;
  int FieldKind(int index) const;  // kOtherKind when out of range
  void AddField(const QString& name, const QString& value);
  void LoadValues(const TFetchedRow& row);

  void AddTag(const QString& tag) { FTags.Append(tag); }
  void AddTags(const QStringList& tags);
  QString GetTag(int index) const;
  QString TagsText() const;
  QStringList Tags() const;

  void Log(const QString& text) const;

 private:
  bool BadIndex(int index) const;

  // The fields as objects, made on the first GetField; mutable: a const row
  // hands out its fields for change, as GetField always did. Until then
  // FPacked holds the values, after it nothing.
  std::vector<TMySQLField>& Unpacked() const;
  mutable std::unique_ptr<std::vector<TMySQLField>> FFields;
  mutable TPackedTexts FPacked;
  TFieldNames FNames;
  TPackedTexts FTags;  // packed too: a list's rows may carry half a dozen each
};

// The row class of most queries.
class TAncientDataObject : public TMySQLRow {
 public:
  using TMySQLRow::TMySQLRow;
};

using TRowList = std::vector<std::unique_ptr<TMySQLRow>>;
// The caller's choice of row class: builds one object from a fetched row.
using TRowClass = std::function<std::unique_ptr<TMySQLRow>(const TFetchedRow&, const TFieldNames&)>;
template <class T>
TRowClass RowClass() {
  return [](const TFetchedRow& row, const TFieldNames& names) -> std::unique_ptr<TMySQLRow> {
    return std::make_unique<T>(row, names);
  };
}

// All rows of one stored result, plain TMySQLRow objects in server order.
class TMySQLDataSet {
 public:
  TMySQLDataSet() = default;
  explicit TMySQLDataSet(st_mysql_res* result);
  int RowCount() const { return static_cast<int>(FRows.size()); }
  TMySQLRow* GetRow(int index) const;  // null (and an error) when out of range
  TRowList& Rows() { return FRows; }

 private:
  TRowList FRows;
};

// Whether a session's counter draws and table locks take their locks. The
// program always locks; a race test hands its connections LeaveOut for the
// control run that shows its check notices a missing lock (the unlock still
// runs).
enum class TLockPolicy { Lock, LeaveOut };

class TMySQLConnection {
 public:
  TMySQLConnection();
  ~TMySQLConnection();
  TMySQLConnection(const TMySQLConnection&) = delete;
  TMySQLConnection& operator=(const TMySQLConnection&) = delete;

  // Opens the connection to "radius" (DatabaseName() in tests): to host at the
  // direct database port, or to localhost at the tunnel's port. port is only
  // logged. Shows its failures as prefixed error boxes.
  bool Connect(const QString& host, const QString& user, const QString& password, int port,
               bool useTunnel);
  // Opens twin as a new session of this connection's server, database and
  // account, with its port, wait for answers and compression: one that can
  // read on after this session was lost. Its failures as Connect's.
  bool OpenTwin(TMySQLConnection& twin) const;
  // Taken by the next Connect.
  void SetCompression(TCompression mode) { FCompression = mode; }
  // Seconds a statement may wait for its answer or its sending before the
  // session counts as lost (the lost-connection hook runs); 0 never. Taken
  // by the next Connect; without it the installation's setting holds.
  void SetIoTimeout(int seconds) { FIoTimeout = seconds; }
  // The wait in force: the one set here, else the installation's.
  int IoTimeout() const;
  bool Compressed() const { return FCompressed; }
  void DoDisconnect();
  bool Connected() const { return FConnected; }
  // The server went away or ended this session (killed, shut down, timed
  // out) since the last Connect; every later call answers false with
  // kConnectionLostText and sends nothing.
  bool ConnectionLost() const { return FConnectionLost; }
  // Run once, on the call that found the session lost, after its own answer
  // is recorded; a batch stops there and the main window ends the program.
  // The id removes the hook again.
  int AddConnectionLostHook(std::function<void()> hook);
  void RemoveConnectionLostHook(int id);

  // The answers say whether the statement ran: a caller checks them, or says
  // with a (void) and a word why a failure changes nothing for it.
  [[nodiscard]] std::unique_ptr<TMySQLDataSet> Select(const TSql& statement);
  [[nodiscard]] bool SelectInt(int& value, const TSql& statement);
  [[nodiscard]] bool Execute(const TSql& statement);
  [[nodiscard]] bool ExecuteScript(const TSql& statement) { return Execute(statement); }
  // A write inside a guarded transaction whose caller needs nothing of it
  // but that it ran. While write-behind is on it is held back and reaches
  // the server in one packet with the next statement this connection sends,
  // in the order written: a transaction then costs a round trip for each
  // answer it needs, not for each statement. A held write that fails fails
  // the statement it went with and the whole transaction, with its own error
  // text; the guard's rollback drops what is still held. Outside a
  // transaction, or with write-behind off, it is Execute. AffectedRows() is
  // not its answer.
  [[nodiscard]] bool ExecuteLater(const TSql& statement);
  // Write-behind on or off for this session (the server then takes several
  // statements a packet); false, and off, when the server refused. Turned
  // on only around runs of statements the program built itself.
  bool SetWriteBehind(bool on);
  bool WriteBehind() const { return FWriteBehind; }
  // While on, a held insert of rows joins an earlier held insert of the same
  // table and columns when nothing held between names that table: a run of
  // finalisations then sends each table's rows of a batch in a few
  // statements. The joined statement's LastInsertId is its first row's.
  void SetJoinHeldInserts(bool on) { FJoinHeldInserts = on; }
  bool JoinHeldInserts() const { return FJoinHeldInserts; }
  [[nodiscard]] bool SelectObjects(TRowList* list, const TSql& statement,
                     const TRowClass& rowClass = RowClass<TAncientDataObject>());
  [[nodiscard]] bool SelectRows(TRowList* list, const TSql& statement) {
    return SelectObjects(list, statement, RowClass<TMySQLRow>());
  }
  // Each row handed to visit as it arrives, none kept: a list of ten
  // thousand figures read without a row object each. visit sends nothing on
  // this connection. false, with the error, when the statement failed or its
  // rows broke off (some rows may have been visited).
  [[nodiscard]] bool SelectEach(const TSql& statement, const std::function<void(const TFetchedRow&)>& visit);
  // Rows of a caller's class T straight into a list of T.
  template <class T>
  [[nodiscard]] bool SelectObjectsOf(std::vector<std::unique_ptr<T>>* list, const TSql& statement);
  [[nodiscard]] int InsertGetId(const TSql& insert, const TSql& idQuery);
  [[nodiscard]] int ExecAffected(const TSql& statement);
  // The id the last successful INSERT or REPLACE generated (not a log row's),
  // whether or not statements are audited.
  int LastInsertId() const { return FLastInsertId; }
  // Rows the last successful Execute changed (changed, not found, rows).
  qint64 AffectedRows() const { return FAffectedRows; }
  bool TestConnection();
  bool EnsureIndex(const QString& table, const QString& column);
  // Whether the server numbers the rows of one multi-row insert in a row
  // (innodb_autoinc_lock_mode 0 or 1, an increment of 1), asked once a
  // session; false when it could not be asked.
  bool NumbersRowsInARow(bool& yes);

  // The session switch for a server whose server_mysql_charcode is "utf8".
  void SwitchSessionToLatin2();

  const QString& LastError() const { return FLastError; }
  // The server's (or the client library's) number of the error LastError()
  // holds; 0 after success and for a failure the program noted itself.
  unsigned int LastErrorCode() const { return FLastErrorCode; }
  // A failure the caller found in answers that did run (a counter holding no
  // number): kept like a statement's error, also as the first of a unit.
  void NoteError(const QString& text) { SetLastError(text); }
  // Guarded transactions (TTransaction) open on this session; 0 outside one.
  int TransactionDepth() const { return FTransactionDepth; }
  // Counts the outermost transactions opened on this session: what a unit
  // holds for the transaction it was taken in is known by it.
  qint64 TransactionSerial() const { return FTransactionSerial; }
  void SetUserId(int userId) { FUserId = userId; }
  int UserId() const { return FUserId; }
  void SetAuditEnabled(bool on) { FAuditEnabled = on; }
  bool AuditEnabled() const { return FAuditEnabled; }
  void SetLockPolicy(TLockPolicy policy) { FLockPolicy = policy; }
  TLockPolicy LockPolicy() const { return FLockPolicy; }
  bool Locking() const { return FLockPolicy == TLockPolicy::Lock; }
  int ElapsedMsec() const { return FStartTick; }

  // Statements sent to the server since construction (audit rows included),
  // and the packets they went in.
  qint64 StatementCount() const { return FStatementCount; }
  qint64 RoundTrips() const { return FRoundTrips; }

  // The ports, the database name and local mode are the program's values
  // (core/Constants.h); a test may point one connection elsewhere.
  void SetDirectPort(int port) { FDirectPort = port; }
  void SetDatabaseName(const QString& name) { FDatabase = name; }
  int DirectPort() const;
  QString DatabaseName() const;
  bool LocalMode() const;
  const QString& Host() const { return FHost; }
  // The options file through which Debian's MariaDB client tools (mariadb,
  // mariadb-dump) reach this session's server and database as its account:
  // host and port over TCP, user, password, database; created readable by
  // its owner only, so the password is on no command line. False when it
  // cannot be written.
  bool WriteClientOptionsFile(const QString& path) const;

  st_mysql* Handle() const { return FHandle; }

 private:
  friend class TTransaction;
  friend class TTableLock;
  friend class TNamedLock;
  // The statements of one guard (outermost transaction or table lock): the
  // first error among them is what LastError() answers once the unit ended
  // failed, not the error or success of the guard's own closing statement.
  void BeginUnit();
  void EndUnit(bool failed);
  // After a failed call: a client or server code of a session that is gone
  // marks the connection lost; FireLostHooks then runs the hooks once.
  void CheckLost();
  void FireLostHooks();
  void Log(const QString& text) const;
  void StartTimer();
  bool CheckConnected();
  bool RunQuery(const TSql& statement);
  // CheckConnected and RunQuery: false with the error text when not sent.
  bool Send(const TSql& statement, QString& error);
  QString QueryError(const TSql& statement) const;
  // The query flow: send, fetch (which may set the error), finish and audit.
  bool Run(const TSql& statement, const std::function<void(QString& error)>& fetch);
  // Run with the rows fetched as the server sends them: begin sees the result
  // before its first row (may be empty), visit each row.
  bool StreamRows(const TSql& statement, const std::function<void(st_mysql_res*)>& begin,
                  const std::function<void(const TFetchedRow&)>& visit);
  void LogFetchTime(const QElapsedTimer& fetch) const;
  bool SendRaw(const QByteArray& bytes);
  // Write-behind: whether a write is held now, holding one (its audit row
  // taken at once: a failure fails the transaction and drops the row with
  // it), sending the held writes ahead of bytes in one packet (false with
  // FHeldError when one of them failed: then neither the rest nor bytes
  // ran), or on their own, and dropping them with a rollback.
  bool Holding() const { return FWriteBehind && FTransactionDepth > 0 && !FTablesLocked; }
  // What the connection needs to know of a statement's head, read once.
  struct TStatementHead {
    bool writes = false;     // INSERT, UPDATE, DELETE or REPLACE: audited, may be held
    bool insertsId = false;  // an INSERT or REPLACE whose generated id LastInsertId answers
    bool logInsert = false;  // into ledvik_logs or logs: neither audited nor an id
  };
  static TStatementHead HeadOf(const QString& statement);
  // A held write: its Latin-2 text as it goes, the statement as built (the
  // first of a joined insert), and whether rows of later ones joined it.
  struct THeld {
    QByteArray bytes;
    TSql statement;
    bool joined = false;  // also: audit rows, whose text is only their bytes
    bool insertsId = false;
    bool auditDue = false;  // an insert open to rows whose audit row is taken when it takes no more
  };
  // A held insert later inserts of the same head may still give their rows to.
  struct TJoinable {
    QString head;  // "INSERT INTO table (columns) VALUES "
    QString table;
    size_t held;   // its place in FHeld
  };
  bool Hold(const TSql& statement) { return Hold(statement, HeadOf(statement.text())); }
  bool Hold(const TSql& statement, const TStatementHead& head);
  // Hold without its log line and audit row; bytes: the statement in Latin-2.
  // auditedLater: its audit row is its joined insert's (AuditHeldInsert).
  bool Keep(const TSql& statement, const TStatementHead& head, const QByteArray& bytes, bool& auditedLater);
  void AuditHeldInsert(THeld& held);
  // Every held insert's audit row still due, taken now; they take no more rows.
  void AuditHeldInserts();
  static TSql HeldStatement(const THeld& held);
  bool SendWithHeld(const QByteArray& bytes);
  bool SendHeld();
  void DropHeld();
  void NoteInsertId();
  // The statement's audit row; bytes, when given, its text in Latin-2.
  void AuditRowOf(const TSql& statement, const TStatementHead& head, const QByteArray* bytes = nullptr);
  void SetLastError(const QString& text);
  void FinishQuery(const TSql& statement, const QString& error);
  void AuditQuery(const TSql& statement, const TStatementHead& head);  // failed statements are recorded too
  // Audit rows as the VALUES of one insert, Latin-2, each built once.
  void WriteAuditRows(const QByteArray& values);
  // The rows held back under a table lock or a transaction: written, or
  // (the transaction rolled back) dropped.
  void FlushDeferredAudit();
  void DropDeferredAudit();
  bool LocksAuditTable(QStringView statement) const;
  void TrackTableLocks(QStringView statement, bool auditTableLocked);
  TFieldNames FieldKinds(st_mysql_res* result) const;
  QString ClientError() const;
  void ErrorBox(const QString& text) const;
  void WaitText(const QString& text) const;
  void CloseHandle();

  QString FLastError;
  st_mysql* FHandle = nullptr;
  unsigned int FConnectTimeout = 30;
  int FIoTimeout = -1;  // seconds; -1: the installation's
  unsigned long FClientFlags = 0;  // affected rows are changed rows; the compression flag when compressing
  TCompression FCompression = TCompression::Auto;
  bool FCompressed = false;
  QString FHost;
  QString FDatabase;  // empty: the program's database name
  QString FUser;
  QString FPassword;
  int FPort = 0;
  bool FUseTunnel = false;
  bool FAuditEnabled = false;
  TLockPolicy FLockPolicy = TLockPolicy::Lock;
  bool FConnected = false;
  int FStartTick = 0;
  QElapsedTimer FTimer;
  int FUserId = 0;
  int FLastInsertId = 0;
  int FRowsInARow = -1;  // NumbersRowsInARow: -1 not asked this session, else its answer
  qint64 FAffectedRows = 0;
  qint64 FStatementCount = 0;
  int FDirectPort = 0;  // 0: the program's direct database port
  bool FTablesLocked = false;
  bool FAuditTableLocked = false;  // the lock holds ledvik_logs too: audit rows go at once
  // The audit rows held back, as VALUES of inserts of a few hundred KB each.
  std::vector<QByteArray> FDeferredAudit;
  qint64 FAuditSecond = -1;  // the second FAuditMoment shows
  QByteArray FAuditMoment;   // "yyyy-MM-dd hh:mm:ss", Latin-2
  bool FWriteBehind = false;
  bool FJoinHeldInserts = false;
  std::vector<THeld> FHeld;
  std::vector<TJoinable> FJoinable;
  qsizetype FHeldBytes = 0;
  QString FHeldError;
  qint64 FRoundTrips = 0;
  int FTransactionDepth = 0;
  qint64 FTransactionSerial = 0;
  bool FTransactionFailed = false;  // an inner guard rolled back: the outermost must too
  int FUnitDepth = 0;
  QString FUnitError;
  unsigned int FUnitErrorCode = 0;
  unsigned int FLastErrorCode = 0;
  // The number of the server error QueryError last described, taken by the
  // SetLastError that records that text.
  mutable unsigned int FPendingErrorCode = 0;
  bool FConnectionLost = false;
  bool FLostHooksDue = false;
  int FNextHookId = 1;
  QList<QPair<int, std::function<void()>>> FLostHooks;
};

// LastError() of every call after the session was found lost.
extern const QString kConnectionLostText;

// The program's one connection, created at start-up; null before that.
TMySQLConnection* SharedConnection();
void SetSharedConnection(TMySQLConnection* connection);

template <class T>
bool TMySQLConnection::SelectObjectsOf(std::vector<std::unique_ptr<T>>* list, const TSql& statement) {
  if (list) list->clear();
  TRowList rows;
  const bool ok = SelectObjects(list ? &rows : nullptr, statement, RowClass<T>());
  for (auto& r : rows) list->push_back(std::unique_ptr<T>(static_cast<T*>(r.release())));
  return ok;
}

}  // namespace ledvik
