/*
 * Takes the program from its arguments to a running main window and back down again. ProgramMain
 * loads the configuration, creates the shared objects and calls TMainForm::FormCreate, which logs
 * in, applies the mode switches and passes the maintenance, invoicing-test and cash desk gates. A
 * negative answer from FormCreate means go on to the event loop; any other is the exit code.
 * RequestProgramEnd can be called at any stage: it records a code in g_exitCode, which the steps
 * here check between them and which outranks their own result. On closing, FormClose clears files
 * that no running copy needs out of the data folder.
 */
#include "ui/StartUp.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QThread>
#include <QTimer>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Files.h"
#include "core/IniFile.h"
#include "core/InstallConfig.h"
#include "core/InstanceGuard.h"
#include "core/Ipv4.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "data/MySQLHandler.h"
#include "data/admin/CashDesks.h"
#include "data/clients/ClientData.h"
#include "data/admin/ServerMaintenance.h"
#include "core/ProgramLogs.h"
#include "core/ReportTemplateStore.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/Vocabulary.h"
#include "core/db/ClientLibrary.h"
#include "core/net/TAgentClient.h"
#include "core/net/TPLinkConnection.h"
#include "ui/AboutForm.h"
#include "ui/HelpForm.h"
#include "ui/ListForm.h"
#include "ui/LoginForm.h"
#include "ui/MainForm.h"
#include "ui/PenztarForm.h"
#include "ui/UserValues.h"
#include "ui/VclCompat.h"
#include "ui/WaitForm.h"
#include "ui/WidgetWaitWindows.h"

namespace ledvik {
namespace {

// -1 means that no end was requested; any value from 0 up is the requested exit code.
int g_exitCode = -1;

// The tunnel the entry made; replaced when the login's local mode differs
// from the one it was made for. A tunnel a test installed is left as it is.
std::unique_ptr<TPLinkConnection>& OwnTunnel() {
  static std::unique_ptr<TPLinkConnection> tunnel;
  return tunnel;
}

void MatchTunnelToMode() {
  std::unique_ptr<TPLinkConnection>& own = OwnTunnel();
  // Nothing happens without an own tunnel, with another one installed, or when the mode already
  // fits. Otherwise the old tunnel is stopped before the new one is made, and the program's
  // pointer is moved at once, as the assignment has freed the object it pointed to.
  if (!own || ProgramTunnel() != own.get() || own->Settings().localMode == Program().localMode) return;
  own->Stop();
  own = std::make_unique<TPLinkConnection>(ProgramTunnelSettings());
  SetProgramTunnel(own.get());
}

const QString kDefaultSshPort = QStringLiteral("5012");

// "Lua5.1" before "Ledvik": the per-instance names the program writes.
const QStringList& InstancePrefixes() {
  static const QStringList p = {"nodkey", "version", "screenshot", "nodrel_tunnel", "Lua5.1"};
  return p;
}

bool AllDigits(const QString& text) {
  // Empty text is refused, so a bare "Ledvik.log" is not taken for the log of a numbered process.
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (!c.isDigit()) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- switches

bool HasLoginSwitch(const QStringList& arguments) {
  for (const QString& a : arguments)
    if (a.startsWith(QStringLiteral("/LOGIN:"), Qt::CaseInsensitive)) return true;
  return false;
}

QStringList ParseLoginSwitch(const QStringList& arguments) {
  // Builds user, password, host, port and "ssl" or "nossl", in that order. "/LOGIN:u:p@h" becomes
  // "u,p,h", three items; the port 5012 makes four and "ssl" five. With "/NOSSL" the fifth is
  // "nossl" and the last test no longer matches. The three steps must keep their order, since each
  // goes by the count the one before left. The first "/LOGIN:" that yields items wins, while
  // "/NOSSL" may stand anywhere.
  QStringList items;
  bool noSsl = false;
  for (const QString& a : arguments) {
    if (a.startsWith(QStringLiteral("/NOSSL"), Qt::CaseInsensitive)) noSsl = true;
    if (items.isEmpty() && a.startsWith(QStringLiteral("/LOGIN:"), Qt::CaseInsensitive)) {
      QString rest = a.mid(a.indexOf(QLatin1Char(':')) + 1);
      rest.replace(QLatin1Char(':'), QLatin1Char(',')).replace(QLatin1Char('@'), QLatin1Char(','));
      items = SplitCommaText(rest);
    }
  }
  if (items.size() == 3) items << kDefaultSshPort;
  if (noSsl) items << QStringLiteral("nossl");
  if (items.size() == 4) items << QStringLiteral("ssl");
  return items;
}

LoginDialog& StartUpLoginDialog() {
  // The function is handed out by reference, so a caller can put another dialog in its place;
  // FormCreate fetches it anew for each attempt.
  static LoginDialog dialog = [](TLoginChoice& choice, QWidget* parent) { return TLoginForm::Execute(choice, parent); };
  return dialog;
}

void RequestProgramEnd(int exitCode) {
  // The first request keeps its code: after a 0, a later 123 changes nothing.
  if (g_exitCode < 0) g_exitCode = exitCode;
  TAgentClient::SetTerminating(true);  // long steps stop waiting
  // Every running loop ends, modal ones too. With none running nothing is
  // asked of the application: an exit before its loop would leave every
  // later wait of the start-up returning at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(g_exitCode);
}

bool ProgramEndRequested() { return g_exitCode >= 0; }
int RequestedExitCode() { return g_exitCode; }
void ResetProgramEnd() {
  // Both halves of RequestProgramEnd are undone together; otherwise agent clients would still see
  // the program as terminating.
  g_exitCode = -1;
  TAgentClient::SetTerminating(false);
}

// ---------------------------------------------------------------- the main window's start-up

int TMainForm::FormCreate(const QStringList& arguments) {
  // Returns -1 to let the program run and an exit code from 0 up to end it. The order matters:
  // connection, login, rights, then the gates that read settings from the database.
  FIniFileName = GetIniFileName();
  Log(QStringLiteral("Form create (inifile = ") + FIniFileName + QStringLiteral(")"));
  ExtractTunnelFiles();

  const InstallConfig& config = InstallConfig::Current();
  const QString account = config.DatabaseUser();
  const QString accountPassword = config.DatabasePassword();
  Log(QStringLiteral("Running mode: NORMAL"));
  FHandler = std::make_unique<TMySQLHandler>();
  // Only a borrowed pointer is shared; FHandler keeps the ownership, so ProgramMain clears the
  // shared one before this window is destroyed.
  SetSharedHandler(FHandler.get());
  TSystemSettings& settings = FHandler->Settings();
  bool loggedIn = false;

  // A login code 0 still needs the invoicing right and a program the
  // database accepts; the other codes are the login's own refusals.
  auto acceptLogin = [&](int code, const QString& user, bool record) {
    // The right is looked at only after code 0, as it belongs to the user just logged in. A
    // missing right is always written to the login log; the login's own refusals are written only
    // when record is true, which the dialog passes and the command line switch does not.
    if (code == kLoginOk && InvoicingRightLevel() > 0) {
      if (FHandler->TestLoginVersion()) return true;
      Log(QStringLiteral("ERROR: Too old app"));
      ShowPrefixedError(QStringLiteral("A belépéshez újabb LedVIK verzióra lesz szüksége! Használja a LedVIK automatikus "
                                       "frissítését, vagy pedig a ") +
                        config.MakerWebSite() + QStringLiteral(" weboldalről töltse le a legfrissebb LedVIK-et!"));
      return false;
    }
    if (code == kLoginOk) {
      Log(QStringLiteral("ERROR: Nincs joga a usernek belepni a szamlazoba!"));
      ShowPrefixedError(QStringLiteral("Sajnálom, Önnek nincs jogosultsága a számlázó rendszer használatához! A LedVIK "
                                       "most kijelentkezik a szerverről."));
      FHandler->LogLogin(false, user, kLoginNoRight, LocalIpList());
      return false;
    }
    ShowPrefixedError(LoginFailureText(code, false));
    Log(QStringLiteral("Sikertelen belepes"));
    if (record) FHandler->LogLogin(false, user, code, LocalIpList());
    return false;
  };
  auto connect = [&](const QString& host, bool useTunnel, int sshPort) {
    // "localhost" means the database on this machine, from the switch as from the dialog.
    Program().localMode = host.trimmed().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
    // Has to follow the setting of localMode, which it compares with the tunnel's, and precede
    // Connect, so that the connection finds a tunnel made for the right mode.
    MatchTunnelToMode();
    T_WaitForm wait;  // hidden until a step shows its text
    FUsesTunnel = useTunnel && !Program().localMode;
    return FHandler->Connect(host, account, useTunnel, sshPort, accountPassword);
  };

  if (HasLoginSwitch(arguments)) {
    const QStringList login = ParseLoginSwitch(arguments);
    const QString host = login.value(2).trimmed();
    // value() answers an empty string for a missing item, so a short switch gives an empty host or
    // user instead of an index error, and a port that is no number becomes 5012. If this login
    // fails, the dialog loop below takes over, unless the handler has asked for an exit.
    if (connect(host, login.value(4) != QLatin1String("nossl"), StrToIntDef(login.value(3), 5012))) {
      const QString user = login.value(0).trimmed();
      loggedIn = acceptLogin(FHandler->Login(user, login.value(1).trimmed()), user, false);
    }
    if (FHandler->ExitRequested() >= 0) return FHandler->ExitRequested();
  }

  bool shiftHeld = false;
  // Each round is a full attempt with a new connection. The loop ends on success or a requested
  // end; cancelling the dialog leaves the method with 1, and a handler's exit request with its own
  // code.
  while (!loggedIn && !ProgramEndRequested()) {
    ExtractTunnelFiles();
    TLoginChoice choice;
    if (!StartUpLoginDialog()(choice, this)) return 1;
    shiftHeld = choice.shiftHeld;
    const bool connected = connect(choice.serverAddress, choice.useTunnel, choice.port);
    if (FHandler->ExitRequested() >= 0) return FHandler->ExitRequested();
    if (!connected) {
      Log(QStringLiteral("Sikertelen kapcsolodas"));
      continue;
    }
    const QString clientsTable = settings.GetSetting(QStringLiteral("clients_table")).AsString();
    // An empty setting leaves the table name the program already has.
    if (!clientsTable.isEmpty()) Program().clientsTable = clientsTable;
    if (acceptLogin(FHandler->Login(choice.userName, choice.password), choice.userName, true)) {
      StartWatchdog();
      Log(QStringLiteral("Sikeres belepes!"));
      FHandler->LogLogin(true, choice.userName, kLoginOk, LocalIpList());
      settings.Load();
      loggedIn = true;
    }
  }
  // The loop also ends when a request came in the middle of a login, so success cannot be assumed
  // here.
  if (ProgramEndRequested()) return RequestedExitCode();
  // Shift held in the login dialog counts as "/NORULES" and so meets the same rights check and
  // warning below.
  FNoRules = FNoRules || shiftHeld;
  // From here the windows keep their values per user in the database.
  InstallUserSettingValues(&FHandler->Connection());

  raise();
  activateWindow();
  // FNoRules is not reset with these two, because the line above may just have set it from the
  // Shift key.
  FDebugMode = FServiceMode = false;
  for (const QString& a : arguments) {
    const QString upper = a.toUpper();
    if (upper == QLatin1String("/NORULES")) FNoRules = true;
    if (upper == QLatin1String("/DEBUG")) FDebugMode = true;
    if (upper == QLatin1String("/SERVICE")) FServiceMode = true;
    if (upper == QLatin1String("/NOCOMMIT")) FNoCommit = true;
    if (upper == QLatin1String("/TEST")) FTestMode = true;
    if (upper == QLatin1String("/UNITTEST")) FUnitTestMode = true;
    // "/PENZTAR=" is 9 characters long, so "/PENZTAR=12" gives "12". The value is cut from the
    // argument as typed, not from its upper-case copy.
    if (upper.contains(QLatin1String("/PENZTAR="))) FCashDeskSwitch = a.mid(9);
  }
  FHandler->ClientData().FNoCommit = FNoCommit;  // the handler's change notices read it

  // The release-test window opens by itself and runs its scripts' statements
  // on this login's connection: the same full level as the other modes.
  const bool fullLevel = InvoicingRightLevel() == 2;
  // Any level above 0 may log in, but these modes ask for exactly 2. Testing this before the
  // warning below spares users without the right a question that could not help them.
  if ((FNoRules || FServiceMode || FDebugMode || FTestMode) && !fullLevel) {
    ShowErrorMessage(QStringLiteral("Önnek nincsen joga a programot a kívánt üzemmódban használni!"));
    return 1;
  }
  if (FNoRules &&
      !AskYesNoLines({QStringLiteral("Figyelem!"), QString(),
                      QStringLiteral("Ön egy speciális paraméterrel indította a programot. Az így elérhetővé vált funckiók "
                                     "helyrehozhatatlan hibákat, károkat okozhatnak a rendszerben."),
                      QStringLiteral("A program ezen módon történő használatáért a ") + config.MakerCompanyName() +
                          QStringLiteral(" semmilyen felelősséget, illetve garanciát nem vállal. "),
                      QStringLiteral("Amennyiben továbbra is így szeretné futtatni a programot, nyomja meg az IGEN "
                                     "gombot, ellenkező esetben a NEM gombot, aminek hatására a program kilép.")}))
    return 1;

  // Maintenance: the server's clock decides how long it still runs.
  if (settings.GetSetting(QStringLiteral("maintenance_active")).AsBoolean() &&
      !settings.GetSetting(QStringLiteral("maintenance_time")).IsEmpty()) {
    // Unread, no maintenance window is known and the gate stays open.
    const std::optional<long long> read = FHandler->ServerMaintenance().SecondsSinceMaintenanceEnd();
    const bool ok = read.has_value();
    const qint64 sinceEnd = read.value_or(-1);
    if (!ok || sinceEnd < 0) {
      const qint64 left = ok ? -sinceEnd : 60;
      // A negative sinceEnd is the time still left: -100 gives 100 seconds, 1.67 minutes, shown as
      // 2. With -20 the rounding gives 0, which is lifted to 1 so that the message never promises
      // 0 minutes. From 0 up the end has passed and the start goes on.
      const qint64 minutes = qMax<qint64>(1, RoundHalfEven(static_cast<double>(left) / 60.0));
      ShowErrorLines({QStringLiteral("Figyelem!"), QString(), QStringLiteral("A NodREL szerver KARBANTARTÁS MÓDBAN van!"),
                      QString(), QStringLiteral("A karbantartás még ") + QString::number(minutes) + QStringLiteral(" percig tart."),
                      QStringLiteral("Ezt követően jelentkezhet majd be a LedVIK-vel!")});
      return 1;
    }
  }

  if (QDateTime::currentDateTime() > QDateTime(QDate(2018, 7, 1), QTime(0, 0)) &&
      settings.GetSetting(QStringLiteral("last_success_nav_test")).IsEmpty()) {
    Log(QStringLiteral("ERROR Invalid NAV test date!"));
    ShowPrefixedError(QStringLiteral("A program nem indítható, NAV online számla kommunikáció még nem lett tesztelve! "
                                     "(NodREL -> Ügyviteli beállítások menüpont)"));
    // Only records the end; the method runs on. The cash desk dialog below is then skipped, and
    // the last line answers with the 0 given here.
    RequestProgramEnd(0);
  }

  if (FNoRules) mdiArea->setBackground(VclColor(clRed));
  if (FNoRules) AddAppLog(QStringLiteral("Felhasználó NORULES paraméterrel lépett be."), 1);
  if (FServiceMode) AddAppLog(QStringLiteral("Felhasználó SERVICE paraméterrel lépett be."), 1);
  if (FDebugMode) AddAppLog(QStringLiteral("Felhasználó DEBUG paraméterrel lépett be."), 1);

  {
    TCashDesks& cashDesks = FHandler->CashDesks();
    TPenztarForm desks(&cashDesks, &settings, this);
    // With no cash desk listed the whole choice is skipped and the settings keep the desk values
    // they have.
    if (desks.lbPenztar->count() > 0) {
      QString code = FCashDeskSwitch;
      // Neither read books anything: whatever they cannot find, the operator picks.
      QString own;
      // The user's own desk outranks the one from the switch. If the resulting code is empty or
      // unknown, the dialog asks.
      if (cashDesks.CodeOfUser(settings.UserId(), own)) code = own;
      TCashDesk desk;
      const bool found = !code.isEmpty() && cashDesks.ByCode(code, desk);
      if (found) {
        settings.FCashDeskCode = desk.ledgerCode;
        settings.FCashDeskName = desk.name;
      } else if (ProgramEndRequested() || desks.exec() != QDialog::Accepted) {
        return ProgramEndRequested() ? RequestedExitCode() : 1;
      }
    }
  }
  FHandler->WriteAppLog(QStringLiteral("Felhasznalo belepett (penztar: ") + settings.FCashDeskCode +
                            QStringLiteral(", felhasznalo: ") + QString::number(settings.UserId()) + QStringLiteral(")"),
                        QStringLiteral("operation"));
  const QString tmp = QDir(DataFolder()).filePath(QStringLiteral("tmp"));
  if (QDir(tmp).exists()) DeleteFolderTree(tmp);
  return ProgramEndRequested() ? RequestedExitCode() : -1;
}

void TMainForm::FormClose() {
  AddAppLog(QStringLiteral("exit application"), 2);
  // Written while the window still exists, since the value describes its present state.
  WriteUserValue(QStringLiteral("MainForm_FormDescriptor"), GetMainFormDescriptor());
  const QString folder = DataFolder();
  const QString ownLog = QDir(folder).filePath(QStringLiteral("Ledvik") + QString::number(getpid()) + QStringLiteral(".log"));
  const QStringList removed = CleanUpDataFolder(folder, ownLog, CurrentCleanUpFacts());
  if (!removed.isEmpty()) Log(QStringLiteral("Cleanup: ") + removed.join(QLatin1Char(' ')));
}

// ---------------------------------------------------------------- exit clean-up

CleanUpFacts CurrentCleanUpFacts() {
  CleanUpFacts facts;
  facts.ownInstance = InstanceText();
  facts.ownProcessId = getpid();
  facts.runningInstances = RunningInstances();
  // Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it
  // exists but belongs to another user, so it counts as alive. The pid > 0 test comes first
  // because kill takes 0 and negative numbers as process groups.
  facts.processAlive = [](qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); };
  return facts;
}

QStringList CleanUpDataFolder(const QString& folder, const QString& keepFile, const CleanUpFacts& facts) {
  static const QStringList patterns = {"*.exe", "*.dll", "nodkey*", "*.log", "*.pem", "*.jpg", "version*",
                                       "*.properties", "*.ttf", "nodrel_tunnel*"};
  // The own instance is taken out, so an empty list means that no other copy is running.
  QStringList others = facts.runningInstances;
  others.removeAll(facts.ownInstance);
  const QDir dir(folder);
  QStringList removed;
  for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::System | QDir::Hidden)) {
    const QString path = dir.filePath(name);
    if (QFileInfo(path) == QFileInfo(keepFile)) continue;
    QString stem = name;
    // Each of these extensions is four characters long, which is why chop(4) fits them all; any
    // other extension stays part of the stem.
    for (const char* ext : {".jpg", ".dll", ".log", ".exe"})
      if (stem.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) stem.chop(4);
    bool remove;
    // A log named after a process: "Ledvik4711.log" leaves "4711" behind the six letters and is
    // kept while process 4711 lives. Without a processAlive function such a log is removed.
    if (name.endsWith(QLatin1String(".log"), Qt::CaseInsensitive) &&
        stem.startsWith(QLatin1String("Ledvik"), Qt::CaseInsensitive) && AllDigits(stem.mid(6))) {
      remove = !(facts.processAlive && facts.processAlive(stem.mid(6).toLongLong()));
    } else {
      // The digits after a known prefix name the owning instance: "screenshot2.jpg" belongs to
      // "2", and "Lua5.12.dll" also to "2", as "Lua5.1" is the prefix. An owned file goes when its
      // owner is this copy, which is just ending, or is not running.
      QString owner;
      for (const QString& prefix : InstancePrefixes())
        if (stem.startsWith(prefix, Qt::CaseInsensitive) && AllDigits(stem.mid(prefix.size()))) owner = stem.mid(prefix.size());
      if (owner.isEmpty())
        remove = others.isEmpty();  // a file all copies share
      else
        remove = owner == facts.ownInstance || !facts.runningInstances.contains(owner);
    }
    // A file that cannot be deleted stays in place and is left out of the answer; the next
    // clean-up will meet it again.
    if (remove && QFile::remove(path)) removed << name;
  }
  return removed;
}

// ---------------------------------------------------------------- the entry routine

int ProgramMain(const QStringList& arguments) {
  // The checks that can refuse the start come before the shared objects are made, so their early
  // returns have none of those to take down.
  QString error;
  if (!InstallConfig::LoadCurrent(&error)) {
    Log(QStringLiteral("<MainForm>: ") + error);
    ShowErrorMessage(error);
    return 1;
  }
  ApplyInstanceSwitch(arguments);
  try {
    LoadClientLibrary();
  } catch (const ClientLibraryError& e) {
    ShowErrorMessage(e.message());
    return 1;
  }
  // A true answer means that another copy already holds the mutex.
  if (AcquireInstanceMutex()) {
    ShowErrorMessage(QStringLiteral("A LedVIK már fut!"));
    return 1;
  }

  // The program's single shared objects, freed in reverse at the end.
  LoadHtmlSkeletons();
  // Templates first: the settings load points the cheque templates at them.
  ReportTemplates().LoadAll();
  // These objects are owned here, outside the block of the main window, and so outlive it. The Set
  // calls hand out plain pointers, which must be cleared before the owners go.
  auto settings = std::make_unique<TSystemSettings>();
  SetSharedSettings(settings.get());
  auto connection = std::make_unique<TMySQLConnection>();
  connection->SetAuditEnabled(true);
  SetSharedConnection(connection.get());
  // Made with the settings known before the login; MatchTunnelToMode may replace it later, so the
  // clean-up goes through OwnTunnel() and keeps no pointer of its own.
  OwnTunnel() = std::make_unique<TPLinkConnection>(ProgramTunnelSettings());
  SetProgramTunnel(OwnTunnel().get());
  WidgetWaitWindows::Install();
  T_WaitForm::SetCloseProgramHandler([] { RequestProgramEnd(123); });
  TAncientListForm::UserRightsSource() = UserRights;

  int exitCode;
  {
    // The inner block destroys the window, and with it the handler, while connection, tunnel and
    // settings still exist.
    TMainForm main;
    exitCode = main.FormCreate(arguments);
    // A request to end that came before the loop ran is honoured here (a
    // signal that closed the login dialog, the wait window's X).
    if (ProgramEndRequested()) exitCode = RequestedExitCode();
    if (exitCode < 0) {
      main.FHelpForm = new THelpForm(&main);
      main.FAboutForm = new TAboutForm(&main);
      main.show();
      exitCode = qApp->exec();
      // The loop may also end with a code of its own; a requested one takes its place.
      if (ProgramEndRequested()) exitCode = RequestedExitCode();
    }
    SetSharedHandler(nullptr);
  }
  ReleaseInstanceMutex();
  // The database connection may run through the tunnel, so it is closed before the tunnel is
  // stopped. Each shared pointer is cleared before its object is freed.
  connection->DoDisconnect();
  SetSharedConnection(nullptr);
  OwnTunnel()->Stop();
  SetProgramTunnel(nullptr);
  OwnTunnel().reset();
  SetSharedSettings(nullptr);
  return exitCode;
}

}  // namespace ledvik
