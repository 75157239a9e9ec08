// The connect sequence of the data handler: from a server address and the
// program's database account to a database ready for work, with the offer of
// a newer program version on the way.
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <stdexcept>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/DBUpdates.h"
#include "core/InstallConfig.h"
#include "core/MessageBoxes.h"
#include "core/MySQLHandlerCore.h"
#include "core/SystemSettings.h"
#include "core/WaitWindows.h"
#include "core/net/SelfUpdate.h"
#include "core/net/TAgentClient.h"
#include "core/net/TPLinkConnection.h"

namespace ledvik {
namespace {

const QString kUpdateProgramPath = QStringLiteral("/releases/ledvik.exe");
// The error text in Connect spells out this version as well, so both have to change together.
const QString kMinimumServerVersion = QStringLiteral("6.5");

// Waits in a local event loop instead of sleeping, so timers and window events are still handled
// meanwhile.
void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// An unreadable file gives the same empty array as an empty one.
QByteArray ReadFileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Takes what follows the first "=", so version = "6.5" gives 6.5. The inner trim lets DequotedText
// see the quotes at both ends, the outer one drops blanks that stood inside them. Without "=" the
// result is empty, which VersionAtLeast reads as 0.
QString ServerVersionFromFile(const QString& text) {
  const int eq = text.indexOf(QLatin1Char('='));
  return DequotedText((eq < 0 ? QString() : text.mid(eq + 1)).trimmed()).trimmed();
}

// Compares part by part as numbers, so "6.10" is newer than "6.5". A missing or non-numeric part
// counts as 0: "6" fails against "6.5", while "6.5" satisfies "6.5.0".
bool VersionAtLeast(const QString& version, const QString& minimum) {
  const QStringList a = version.split(QLatin1Char('.'));
  const QStringList b = minimum.split(QLatin1Char('.'));
  for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
    const int x = a.value(i).trimmed().toInt();
    const int y = b.value(i).trimmed().toInt();
    if (x != y) return x > y;
  }
  return true;
}

// Probes about every 100 ms until FTunnelWaitMs has passed or the program is terminating. The
// client is handed back through agent on failure too, because Connect takes the error code from
// it.
bool TMySQLHandlerCore::WaitForTunnel(std::unique_ptr<TAgentClient>& agent, const QString& host, int sshPort) {
  TPLinkConnection* tunnel = ProgramTunnel();
  if (tunnel) tunnel->Start(host, sshPort);
  TAgentClient::SetIgnoreSocketError(true);
  agent = std::make_unique<TAgentClient>(QStringLiteral("localhost"), Program().tunnelAgentPort, Program().localMode);
  const QDeadlineTimer deadline(FTunnelWaitMs);
  while (!deadline.hasExpired() && !TAgentClient::Terminating()) {
    Pause(100);
    if (agent->Probe()) {
      Log(QStringLiteral("Secure connection established!"));
      return true;
    }
    // A client that has exited (a refused host key, a failed login) brings no
    // tunnel; one that lost a local port to another program gets new ones.
    if (tunnel && !Program().localMode && !tunnel->Running()) {
      if (!tunnel->RestartAfterPortClash()) break;
      // The old client was built with the previous port, so it is replaced by one using the
      // current tunnelAgentPort. The deadline is not extended by a restart.
      agent = std::make_unique<TAgentClient>(QStringLiteral("localhost"), Program().tunnelAgentPort, false);
    }
  }
  return false;
}

bool TMySQLHandlerCore::InstallUpdate(TAgentClient& agent, int offeredBuild) {
  DownloadedUpdate update;
  update.offeredBuild = offeredBuild;
  // Body, length and status are copied before the signature is fetched: the same agent makes that
  // request, and its Content() is then the signature.
  update.body = agent.Content();
  update.contentLength = agent.ContentLength();
  update.httpStatus = agent.HttpStatus();
  // A failed signature download leaves the signature empty, and the decision stays with
  // VerifyUpdate.
  if (agent.DownloadUpdate(UpdateSignaturePath(kUpdateProgramPath))) update.signature = agent.Content();
  const QByteArray key = ReadFileBytes(InstallConfig::Current().UpdatePublicKeyFile());
  const UpdateVerdict verdict = VerifyUpdate(update, kBuildNumber, key);
  if (verdict != UpdateVerdict::Accepted) {
    Log(QStringLiteral("Update discarded, verification failed: %1").arg(static_cast<int>(verdict)));
    return false;
  }
  QStringList arguments = QCoreApplication::arguments();
  // The first argument is the program's own name, so only the real arguments are passed on.
  if (!arguments.isEmpty()) arguments.removeFirst();
  const QString program = FProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : FProgramPath;
  QString error;
  // The qualification is needed: inside the class the plain name finds this member function, not
  // the free function that does the installing.
  if (!ledvik::InstallUpdate(update.body, program, arguments, getpid(), &error)) {
    Log(QStringLiteral("Update not installed: ") + error);
    return false;
  }
  return true;
}

// Runs the update offer, the tunnel, the database login, the server version check and the database
// updates in that order, since each later step uses what the earlier ones set up. On false,
// FExitCode tells the cases apart: -1 for a plain failure, 1 after an installed update or a server
// that is too old, or the code TDBUpdates gives.
bool TMySQLHandlerCore::Connect(const QString& host, const QString& account, bool useTunnel, int sshPort,
                            const QString& password) {
  FExitCode = -1;
  const bool localMode = Program().localMode;
  const InstallConfig& config = InstallConfig::Current();
  Log(QStringLiteral("Doconnect..."));
  ShowWait(QStringLiteral("Frissítések keresése..."));

  // Only an update host the installation names is ever asked.
  if (!localMode && !config.UpdateHost().isEmpty()) {
    try {
      TAgentClient check(config.UpdateHost(), FWebPort, localMode);
      check.CheckUpdateVersion();
      const QString site = config.MakerCompanyName().isEmpty() ? config.UpdateHost() : config.MakerCompanyName();
      // The question appears only when the offered build is higher, as the && stops before
      // AskYesNo otherwise. The else branch therefore covers both "nothing newer" and a refusal.
      if (check.UpdateBuild() > kBuildNumber &&
          AskYesNo(QStringLiteral("A ") + site +
                   QStringLiteral(" szerverén elérhető frissítés a programhoz! Szeretne frissíteni?"))) {
        ShowWait(QStringLiteral("Frissítések letöltése..."));
        TAgentClient download(config.UpdateHost(), FWebPort, localMode);
        // Only a completed installation ends the connect here. If the download or the verification
        // fails, the sequence goes on with the running version.
        if (download.DownloadUpdate(kUpdateProgramPath) && InstallUpdate(download, check.UpdateBuild())) {
          FExitCode = 1;
          return false;
        }
      } else {
        Log(QStringLiteral("Nem kell frissiteni a programot, vagy nem sikerult"));
      }
    } catch (const std::exception&) {
      // A failed update check is reported but does not stop the connection.
      ShowErrorMessage(QStringLiteral("Hiba történt a frissítések keresése vagy telepítése közben!\n"));
    }
  }

  ShowWait(QStringLiteral("Kapcsolódás a kiszolgálóhoz..."));
  std::unique_ptr<TAgentClient> agent;
  // Local mode passes through here as well, since the agent has to answer a probe before the
  // database is tried.
  const bool tunnelStands = WaitForTunnel(agent, host, sshPort);
  ShowWait(QStringLiteral("Adatok betöltése..."));
  if (!tunnelStands) {
    ShowErrorLines({QStringLiteral("Adatok betöltése sikertelen, próbálja meg később! "),
                    QStringLiteral("Hibakód: ") + QString::number(agent ? agent->ErrorCode() : -1)});
    return false;
  }

  TMySQLConnection& c = Connection();
  c.SetCompression(CompressionFromText(config.DatabaseCompression()));
  const bool connected = c.Connect(host, account, password, sshPort, useTunnel);
  // What the session found is the program's to keep: the server it went to
  // and, in local mode, the local server's port.
  if (TSystemSettings* settings = FSettings ? FSettings : SharedSettings()) settings->FServerAddress = c.Host();
  if (localMode) Program().databasePort = c.DirectPort();
  // Tested only after the host and port are stored, so a failed attempt records them too.
  if (!connected) return false;

  try {
    if (TPLinkConnection* tunnel = ProgramTunnel()) tunnel->RemoveKeyFile();
    Log(QStringLiteral("Sikeres kapcsolodas az adatbazishoz!"));
    TRowList company;
    // Unread, the company name stays empty; a broken connection fails the later steps.
    (void)QueryList(&company, "SELECT param_value FROM settings WHERE param_name = 'company_name'");
    Settings().SetCompanyValue(QStringLiteral("CompanyName"),
                               company.empty() ? QString() : company[0]->GetField(0)->AsString(), true);

    if (!localMode) {
      // The instance number in the name keeps copies of the program that share the data folder
      // from overwriting each other's file: instance 42 uses "version42".
      const QString versionFile = QDir(DataFolder()).filePath(QStringLiteral("version") + InstanceText());
      if (!agent->GetFile(QStringLiteral("version"), versionFile))
        throw std::runtime_error("a szerver verzió fájlja nem olvasható");
      const QString version = ServerVersionFromFile(QString::fromUtf8(ReadFileBytes(versionFile)));
      // An empty or unreadable version text compares as 0 and is refused like an old server.
      if (!VersionAtLeast(version, kMinimumServerVersion)) {
        Log(QStringLiteral("ERROR: Nem jo a szerver verzioja! (") + version + QStringLiteral(")"));
        ShowPrefixedError(QStringLiteral("A LedVIK alkalmazás ezen verziója csak a 6.5, vagy újabb NodREL szerverrel "
                                         "tud együttműködni! A NodREL szerver verziója: ") +
                          version + QStringLiteral(".\nA LedVIK most kilép."));
        Disconnect();
        FExitCode = 1;
        return false;
      }
    }

    TDBUpdateOptions options;
    options.localMode = localMode;
    options.keyPhrase = config.KeyPhrase();
    SetKeyPhrase(config.KeyPhrase());  // the login compares under the phrase the steps encrypted with
    options.supportPhone = config.MakerSupportPhone();
    TDBUpdates updates(c, options);
    // The updates come before Settings().Load(), so the settings are read from the database as the
    // updates leave it.
    if (!updates.ApplyAll()) {
      FExitCode = updates.ExitCode();
      return false;
    }
    Settings().Load();
    InitReleaseNews();

    QStringList templates;
    LoadContractTemplateNames(templates, DataFolder());
    // The list holds pairs, the name on the server followed by the local file, hence the step of
    // 2; i + 1 < size skips an unpaired last entry. The result of GetFile is not tested, so a
    // template that cannot be fetched does not fail the connect.
    for (int i = 0; i + 1 < templates.size(); i += 2) agent->GetFile(templates[i], templates[i + 1]);
    return true;
  } catch (const std::exception& e) {
    // Read as UTF-8 because messages thrown above contain accented letters.
    const QString message = QString::fromUtf8(e.what());
    Log(QStringLiteral("EXCEPTION: kapcsolodas hiba (") + message + QStringLiteral(")"));
    ShowPrefixedError(QStringLiteral("NodREL-Server kapcsolódás hiba: ") + message);
    Disconnect();
    return false;
  }
}

}  // namespace ledvik
