#pragma once
// Program-wide constants and the few values the program sets once at start:
// the version, the instance number that every per-copy file carries, the ports
// of the server and the tunnel, the local-mode flag, the HTML skeletons and the
// fixed word tables. The values live in one struct so tests can set them and
// put them back (ResetProgramValues).
#include <QString>
#include <QStringList>

namespace ledvik {

inline constexpr int kBuildNumber = 46;
inline constexpr int kAgentPort = 5011;              // server agent, far end of the tunnel
inline constexpr int kDirectDatabasePort = 3306;     // database without the tunnel
inline constexpr int kLocalModeDatabasePort = 33306; // database in local mode
inline constexpr int kTunnelDatabasePort = 10000;    // first local port tried for the tunnel
inline constexpr int kTunnelAgentPort = 10001;
inline constexpr const char* kDatabaseName = "radius";

// "8." + build number.
QString VersionText();

struct ProgramValues {
  qint64 instanceNumber = 0;  // the process id unless "/instance=" says otherwise
  int agentPort = kAgentPort;
  int databasePort = kDirectDatabasePort;
  int tunnelDatabasePort = kTunnelDatabasePort;
  int tunnelAgentPort = kTunnelAgentPort;
  QString databaseName = QString::fromLatin1(kDatabaseName);
  bool localMode = false;  // set by the login when the server address is "localhost"
  int localModeDatabasePort = kLocalModeDatabasePort;  // tests point it at their server
  QString clientsTable = QStringLiteral("clients");    // after a dialog login: setting clients_table

  // HTML skeletons, filled at start from the program's resources.
  QString befizEmailSkeleton;
  QString folyoEmailSkeleton;
  QString kintlEmailSkeleton;
  QString tavszamlaKiall;
  QString newsSkeleton;
  QString newsBoxSkeleton;
};

// The program's values; only the start-up (and tests) write them.
ProgramValues& Program();
// Back to the defaults, with the instance number set to the process id.
void ResetProgramValues();
// The instance number as it appears in per-copy file names.
QString InstanceText();

// The first argument that begins with "/instance=" (exact case) sets the
// instance number to the five characters after "=" read as an integer, 0 when
// they are not one. Answers whether such an argument was there.
bool ApplyInstanceSwitch(const QStringList& arguments);

// Word tables.
const QStringList& DayNames();                // "monday" .. "sunday"
const QStringList& MonthNames();              // "Január" .. "December"
const QStringList& RightLetters();            // 15 letters, index 0 to 14
const QStringList& RestrictionStatusTexts();  // statuses 1 to 5 in order

// Folders. Each can be pointed elsewhere, for tests, by a setter or an
// environment variable (LEDVIK_DATA_FOLDER, LEDVIK_DOCUMENTS_FOLDER,
// LEDVIK_TEMP_FOLDER); the setter wins. An empty text removes a setter's override.
//
// The user's application-data folder; the fallback when the system names none,
// the program's folder when no fallback is given either.
QString DataFolderBase(const QString& fallback = QString());
// The program's data folder: DataFolderBase() + "/Nodrel", or the override.
QString DataFolder();
// DataFolder(), created with every missing parent; empty when that fails.
QString EnsureDataFolder();
QString DocumentsFolder(const QString& fallback = QString());
QString TempFolder();

void SetDataFolder(const QString& path);
void SetDocumentsFolder(const QString& path);
void SetTempFolder(const QString& path);

}  // namespace ledvik
