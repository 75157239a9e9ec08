#include "core/net/TPLinkConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "core/Log.h"

namespace ledvik {
namespace {

const QString kTunnelPrefix = QStringLiteral("NODREL_TUNNEL");

struct ProcessEntry {
  qint64 pid = 0;
  qint64 parent = 0;
  QString name;  // argv[0] without its folder
};

// argv[0] of a process as the process list shows it; empty for kernel threads
// and processes that are gone.
QString ProgramName(const QString& procDir) {
  QFile f(procDir + QStringLiteral("/cmdline"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.read(4096);
  const int end = all.indexOf('\0');
  const QString argv0 = QString::fromLocal8Bit(end >= 0 ? all.left(end) : all);
  return argv0.mid(argv0.lastIndexOf(QLatin1Char('/')) + 1);
}

qint64 ParentOf(const QString& procDir) {
  QFile f(procDir + QStringLiteral("/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // Files under /proc report no size, so read them whole rather than by atEnd().
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("PPid:")) return line.mid(5).trimmed().toLongLong();
  return 0;
}

QList<ProcessEntry> RunningProcesses() {
  QList<ProcessEntry> list;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok) continue;
    const QString dir = proc.filePath(entry);
    ProcessEntry p;
    p.pid = pid;
    p.name = ProgramName(dir);
    if (p.name.isEmpty()) continue;
    p.parent = ParentOf(dir);
    list.append(p);
  }
  return list;
}

void EndProcess(qint64 pid) {
  if (pid > 0 && pid != getpid()) ::kill(static_cast<pid_t>(pid), SIGTERM);
}

// ssh would read a leading "-" as an option and a blank splits nothing in an
// argument vector but names no host either.
bool IsPlainHostName(const QString& server) {
  if (server.isEmpty() || server.startsWith(QLatin1Char('-'))) return false;
  for (const QChar c : server)
    if (c.unicode() <= 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

}  // namespace

bool IsOwnTunnelProcess(const QString& name, const QString& instance) {
  return name.toUpper() == kTunnelPrefix + instance.toUpper();
}

bool IsTunnelProcess(const QString& name) { return name.toUpper().startsWith(kTunnelPrefix); }

bool IsClientProcess(const QString& name, const QString& prefix) { return name.toUpper().startsWith(prefix.toUpper()); }

QString TunnelInstanceTag(const QString& name) { return name.toUpper().remove(kTunnelPrefix); }

int FindFreeLocalPort(int start) {
  for (int port = qMax(start, 1); port <= 65535; ++port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (bound) return port;
  }
  return 0;
}

static TPLinkConnection* g_programTunnel = nullptr;
TPLinkConnection* ProgramTunnel() { return g_programTunnel; }
void SetProgramTunnel(TPLinkConnection* tunnel) { g_programTunnel = tunnel; }

TunnelSettings ProgramTunnelSettings() {
  const InstallConfig& config = InstallConfig::Current();
  TunnelSettings s;
  s.dataFolder = DataFolder();
  s.instance = InstanceText();
  s.sshProgram = QStringLiteral("/usr/bin/ssh");
  s.login = config.SshLogin();
  s.keyFile = config.SshKeyFile();
  s.knownHostsFile = config.SshKnownHostsFile();
  s.userKnownHostsFile = QDir(s.dataFolder).filePath(QStringLiteral("known_hosts"));
  s.localMode = Program().localMode;
  s.serverDatabasePort = kDirectDatabasePort;
  s.serverAgentPort = Program().agentPort;
  s.firstDatabasePort = Program().tunnelDatabasePort;
  s.publishPorts = true;
  return s;
}

QString TunnelProgramPath(const TunnelSettings& s) {
  return QDir(s.dataFolder).filePath(QStringLiteral("nodrel_tunnel") + s.instance);
}

QString TunnelKeyPath(const TunnelSettings& s) {
  return QDir(s.dataFolder).filePath(QStringLiteral("nodkey") + s.instance);
}

bool WriteTunnelFiles(const TunnelSettings& s) {
  if (!QDir().mkpath(s.dataFolder)) {
    TPLinkConnection::Log(QStringLiteral("Cannot create the data folder: ") + s.dataFolder);
    return false;
  }
  const QString link = TunnelProgramPath(s);
  if (!QFileInfo(link).isSymLink() && !QFile::link(s.sshProgram, link)) {
    TPLinkConnection::Log(QStringLiteral("Cannot link the tunnel program: ") + link);
    return false;
  }
  const QString key = TunnelKeyPath(s);
  if (QFileInfo::exists(key)) return true;
  if (s.keyFile.isEmpty()) {
    TPLinkConnection::Log(QStringLiteral("No tunnel key file in the installation configuration"));
    return false;
  }
  QFile source(s.keyFile);
  if (!source.open(QIODevice::ReadOnly)) {
    TPLinkConnection::Log(QStringLiteral("Cannot read the tunnel key: ") + s.keyFile);
    return false;
  }
  // Created owner-only before a byte of the key is in it.
  QFile copy(key);
  if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      !copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      copy.write(source.readAll()) < 0 || !copy.flush()) {
    TPLinkConnection::Log(QStringLiteral("Cannot write the tunnel key copy: ") + key);
    copy.remove();
    return false;
  }
  return true;
}

TPLinkConnection::TPLinkConnection(TunnelSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
  databasePort_ = settings_.firstDatabasePort;
  agentPort_ = settings_.firstDatabasePort + 1;
}

TPLinkConnection::~TPLinkConnection() {
  if (started_) Stop();
  DropProcess();
}

void TPLinkConnection::Log(const QString& text) { ledvik::Log(QStringLiteral("<PLINK>:") + text); }

bool TPLinkConnection::Running() const { return process_ && process_->state() != QProcess::NotRunning; }

qint64 TPLinkConnection::ProcessId() const { return Running() ? process_->processId() : 0; }

QStringList TPLinkConnection::BuildArguments(const QString& server, int sshPort) const {
  const bool ownKnownHosts = !settings_.knownHostsFile.isEmpty();
  return {QStringLiteral("-F"), QStringLiteral("none"), QStringLiteral("-N"), QStringLiteral("-T"),
          QStringLiteral("-n"), QStringLiteral("-p"), QString::number(sshPort),
          QStringLiteral("-l"), settings_.login, QStringLiteral("-i"), TunnelKeyPath(settings_),
          QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
          QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes"),
          QStringLiteral("-o"), QStringLiteral("ExitOnForwardFailure=yes"),
          QStringLiteral("-o"),
          ownKnownHosts ? QStringLiteral("StrictHostKeyChecking=yes") : QStringLiteral("StrictHostKeyChecking=accept-new"),
          QStringLiteral("-o"),
          QStringLiteral("UserKnownHostsFile=") + (ownKnownHosts ? settings_.knownHostsFile : settings_.userKnownHostsFile),
          QStringLiteral("-L"),
          QStringLiteral("127.0.0.1:%1:localhost:%2").arg(databasePort_).arg(settings_.serverDatabasePort),
          QStringLiteral("-L"),
          QStringLiteral("127.0.0.1:%1:localhost:%2").arg(agentPort_).arg(settings_.serverAgentPort),
          server};
}

bool TPLinkConnection::Start(const QString& server, int sshPort) {
  server_ = server;
  sshPort_ = sshPort;
  restarts_ = 0;
  return Launch();
}

bool TPLinkConnection::RestartAfterPortClash() {
  const int kMaxRestarts = 3;
  if (Running() || !forwardingRefused_ || restarts_ >= kMaxRestarts) return false;
  ++restarts_;
  Log(QStringLiteral("A helyi port foglalt lett, PLink ujrainditasa uj portokkal..."));
  // The search goes on past the ports just refused.
  databasePort_ = qMax(databasePort_, agentPort_) + 1;
  return Launch();
}

bool TPLinkConnection::Launch() {
  const QString server = server_;
  const int sshPort = sshPort_;
  forwardingRefused_ = false;
  KillStaleTunnels();
  // The program's tunnel exists before the login sets local mode.
  if (settings_.localMode || (settings_.publishPorts && Program().localMode)) {
    started_ = true;
    return false;
  }
  if (!IsPlainHostName(server)) {
    Log(QStringLiteral("Hibas szerver cim: ") + server);
    return false;
  }
  Log(QStringLiteral("Port kereses a MYSQL kapcsolathoz LOCALHOST-on..."));
  databasePort_ = FindFreeLocalPort(databasePort_);
  Log(QStringLiteral("MYSQL local port: ") + QString::number(databasePort_));
  Log(QStringLiteral("Port kereses az AGENT kapcsolathoz LOCALHOST-on..."));
  agentPort_ = databasePort_ > 0 ? FindFreeLocalPort(databasePort_ + 1) : 0;
  Log(QStringLiteral("AGENT local port: ") + QString::number(agentPort_));
  if (settings_.publishPorts) {
    Program().tunnelDatabasePort = databasePort_;
    Program().tunnelAgentPort = agentPort_;
  }

  if (!WriteTunnelFiles(settings_)) return false;
  DropProcess();
  arguments_ = BuildArguments(server, sshPort);
  Log(QStringLiteral("PLink inditasa..."));
  Log(QStringLiteral("Paraméterek: ") + arguments_.join(QLatin1Char(' ')));

  process_ = new QProcess(this);
  process_->setProgram(TunnelProgramPath(settings_));
  process_->setArguments(arguments_);
  process_->setWorkingDirectory(settings_.dataFolder);
  process_->setStandardInputFile(QProcess::nullDevice());
  process_->setStandardOutputFile(QProcess::nullDevice());
  const pid_t owner = getpid();
  process_->setChildProcessModifier([owner] {
    // The tunnel must not outlive the copy that started it; if the owner is
    // already gone by now, the signal would never come.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != owner) ::_exit(1);
  });
  connect(process_, &QProcess::readyReadStandardError, this, [this] {
    const QList<QByteArray> lines = process_->readAllStandardError().split('\n');
    for (const QByteArray& line : lines) {
      if (line.trimmed().isEmpty()) continue;
      if (line.contains("cannot listen to port") || line.contains("Could not request local forwarding"))
        forwardingRefused_ = true;
      Log(QString::fromLocal8Bit(line.trimmed()));
    }
  });
  process_->start();
  if (!process_->waitForStarted()) {
    Log(QStringLiteral("PLink inditasa sikertelen: ") + process_->errorString());
    DropProcess();
    return false;
  }
  Log(QStringLiteral("PLink elinditva, handle: ") +
      QStringLiteral("%1").arg(process_->processId(), 8, 16, QLatin1Char('0')).toUpper());
  started_ = true;
  return true;
}

void TPLinkConnection::DropProcess() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
      process_->kill();
      process_->waitForFinished(3000);
    }
  }
  delete process_;
  process_ = nullptr;
}

void TPLinkConnection::Stop() {
  if (process_) {
    Log(QStringLiteral("Stopping plink..."));
    DropProcess();
  }
  Log(QStringLiteral("PLink stopped successfully!"));
  const QString link = TunnelProgramPath(settings_);
  if (QFileInfo(link).isSymLink() || QFileInfo::exists(link)) QFile::remove(link);
  RemoveKeyFile();
}

void TPLinkConnection::RemoveKeyFile() {
  const QString key = TunnelKeyPath(settings_);
  if (QFileInfo::exists(key)) QFile::remove(key);
}

void TPLinkConnection::KillStaleTunnels() {
  const QList<ProcessEntry> all = RunningProcesses();
  QHash<qint64, QString> names;
  for (const ProcessEntry& p : all) names.insert(p.pid, p.name);
  const qint64 self = getpid();
  for (const ProcessEntry& p : all) {
    if (IsOwnTunnelProcess(p.name, settings_.instance)) {
      Log(QStringLiteral("Regi tunnel leallitasa (sajat peldany), pid: ") + QString::number(p.pid));
      if (process_ && process_->processId() == p.pid)
        DropProcess();
      else
        EndProcess(p.pid);
      continue;
    }
    if (!IsTunnelProcess(p.name)) continue;
    // A tunnel is another copy's while its parent runs as a program copy
    // (this one included, whatever instance number it was started with).
    const bool ownerAlive = p.parent == self || IsClientProcess(names.value(p.parent), settings_.clientPrefix);
    if (ownerAlive) continue;
    Log(QStringLiteral("Gazdatlan tunnel leallitasa, pid: ") + QString::number(p.pid) +
        QStringLiteral(", peldany: ") + TunnelInstanceTag(p.name));
    EndProcess(p.pid);
  }
}

}  // namespace ledvik
