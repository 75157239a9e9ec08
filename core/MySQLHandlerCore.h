#pragma once
// The data handler's core: construction over the shared connection and
// settings store, the four query primitives, the operator login under the
// login policy, the login records, the application log, the contract
// template list and the connect sequence. The domain methods are the data
// handler's own (data/MySQLHandler.h). No method raises: each answers a
// boolean, or an id or count of -1 on failure, with the error text kept by
// the connection.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/db/MySQLConnection.h"

namespace ledvik {

class TSystemSettings;
class TAgentClient;

// Login codes: 0 logged in, -1 wrong user or password, -2 inactive too long,
// -3 too many rejects, -4 legal statement missing, -5 password too old,
// -6 (set by the caller) no invoicing right.
enum TLoginCode { kLoginOk = 0, kLoginWrong = -1, kLoginInactive = -2, kLoginLocked = -3, kLoginEula = -4,
                  kLoginExpired = -5, kLoginNoRight = -6 };

class TMySQLHandlerCore {
 public:
  // Null arguments mean the program's shared connection and settings store.
  explicit TMySQLHandlerCore(TMySQLConnection* connection = nullptr, TSystemSettings* settings = nullptr);
  virtual ~TMySQLHandlerCore();
  TMySQLHandlerCore(const TMySQLHandlerCore&) = delete;
  TMySQLHandlerCore& operator=(const TMySQLHandlerCore&) = delete;

  [[nodiscard]] bool QueryInt(int& value, const TSql& statement);
  [[nodiscard]] bool QueryList(TRowList* list, const TSql& statement, const TRowClass& rowClass = RowClass<TAncientDataObject>());
  [[nodiscard]] bool Execute(const TSql& statement);
  // A write held back under write-behind (TMySQLConnection::ExecuteLater).
  [[nodiscard]] bool ExecuteLater(const TSql& statement);
  [[nodiscard]] int InsertGetId(const TSql& insert, const TSql& idQuery);

  int Login(const QString& userName, const QString& password);
  // The login record: an application-log row and a row of Nodrel's logs;
  // addresses is the client's IPv4 list. Never carries the password. A name
  // or text Latin-2 cannot hold, or too long, is stored converted and cut;
  // false when either row could not be written.
  bool LogLogin(bool success, const QString& userName, int code, const QString& addresses);
  bool WriteAppLog(const QString& text, const QString& kind);
  bool LoadContractTemplateNames(QStringList& list, const QString& folder);
  void Disconnect();

  // The connect sequence: update offer, tunnel, database, server version,
  // schema steps, settings, release news, contract templates. false also when
  // the program is to end; ExitRequested() then holds the exit code.
  bool Connect(const QString& host, const QString& account, bool useTunnel, int sshPort, const QString& password);
  bool WaitForTunnel(std::unique_ptr<TAgentClient>& agent, const QString& host, int sshPort);
  // Verifies the downloaded program (signature fetched through agent) and
  // installs it; true when the program is to end for the restart.
  bool InstallUpdate(TAgentClient& agent, int offeredBuild);
  int ExitRequested() const { return FExitCode; }
  // Injectable for tests: the web port, the tunnel wait, the program file replaced.
  int FWebPort = 80;
  int FTunnelWaitMs = 60000;
  QString FProgramPath;  // empty: the running program

  // The connect sequence's step of the administration data: the release
  // notes offered as news. The data handler fills it in.
  virtual void InitReleaseNews() {}

  // The key phrase of local mode's encrypted passwords: the installation
  // configuration's at construction and again at each Connect.
  void SetKeyPhrase(const QString& phrase) { FKeyPhrase = phrase; }

  void Log(const QString& text) const;

  TMySQLConnection& Connection() const;
  TSystemSettings& Settings() const;
  // The connection's last error text, for the messages and log lines that
  // follow a failed call.
  const QString& LastError() const { return Connection().LastError(); }

  // The session itself, for the main window's watch and caption: whether it
  // is open, whether a call found it lost, the hooks run when one does.
  // ConnectionLostNow also sends a test statement over an open session.
  bool Connected() const { return Connection().Connected(); }
  bool ConnectionLost() const { return Connection().ConnectionLost(); }
  bool ConnectionLostNow();
  int AddConnectionLostHook(std::function<void()> hook);
  void RemoveConnectionLostHook(int id);
  // Whether the program may work on this database (core/DBUpdates.h).
  bool TestLoginVersion();
  // Which database the session speaks to (core/db/DatabaseIdentity.h).
  QString DatabaseIdentity() const;

  // The client log and the client groups (core/ProgramLogs.h) and the
  // operator's own values (core/UserSettings.h), on this session.
  bool AddClientLog(int clientId, int locationId, int invoiceSerial, int kind, int operation, double issueDate);
  std::unique_ptr<TMySQLDataSet> LoadClientLogs(int clientId, bool allKinds);
  bool LoadClientGroups(std::unique_ptr<TMySQLDataSet>& groups);
  int ReadUserSettingInt(const QString& section, const QString& key, int defaultValue);
  bool ReadUserSettingBool(const QString& section, const QString& key, bool defaultValue);
  void WriteUserSettingInt(const QString& section, const QString& key, int value);
  void WriteUserSettingBool(const QString& section, const QString& key, bool value);

 private:
  int PolicyCode(const TMySQLRow& row) const;
  TRowList LoginRows(const QString& userName, const QString& password, bool hashed);
  void SessionFromRow(const TMySQLRow& row, const QString& userName);
  void CountReject(const QString& userName);

  TMySQLConnection* FConnection;
  TSystemSettings* FSettings;
  QString FKeyPhrase;
  int FExitCode = -1;
};

// The server version from the agent's "version" file: what follows the first
// "=", blanks trimmed, one pair of double quotes removed.
QString ServerVersionFromFile(const QString& text);
// Compares point-separated versions part by part as numbers (a part that is
// no number counts as 0); true when version is at least minimum.
bool VersionAtLeast(const QString& version, const QString& minimum);

// The data handler of the running program as its core, for the core's own
// callers (the application log); null before start-up registered it.
TMySQLHandlerCore* SharedHandlerCore();
void SetSharedHandlerCore(TMySQLHandlerCore* handler);

// True when password verifies against a bcrypt hash ("$2a$", "$2b$" or "$2y$"
// form); any other stored text never verifies. Compares in constant time.
bool VerifyBcrypt(const QString& password, const QString& hash);

}  // namespace ledvik
