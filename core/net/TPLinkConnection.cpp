#include "core/net/TPLinkConnection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include "core/Constants.h"
#include "core/Files.h"
#include "core/InstallConfig.h"
#include "core/InstanceGuard.h"
#include "core/Log.h"

namespace ledvik {
namespace {

const QString kTunnelPrefix = QStringLiteral("NODREL_TUNNEL");

// A file of /proc/<pid> whole (they report no size, so not by atEnd()).
QByteArray ProcFile(qint64 pid, const char* name) {
  QFile f(QStringLiteral("/proc/") + QString::number(pid) + QLatin1Char('/') + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The owner a tunnel's environment records; none when it holds no record.
void ReadTunnelOwner(ProcessEntry& p) {
  const QByteArray name = QByteArray(kTunnelOwnerVariable) + '=';
  for (const QByteArray& entry : ProcFile(p.pid, "environ").split('\0')) {
    if (!entry.startsWith(name)) continue;
    const QList<QByteArray> parts = entry.mid(name.size()).split(':');
    bool pidOk = false, startOk = false;
    const qint64 pid = parts.value(0).toLongLong(&pidOk);
    const quint64 start = parts.value(1).toULongLong(&startOk);
    if (parts.size() == 2 && pidOk && startOk && pid > 0) {
      p.ownerPid = pid;
      p.ownerStartTime = start;
    }
    return;
  }
}

// The file a process runs, as /proc links it (" (deleted)" after the file was
// replaced or removed); empty when it cannot be read (another user's).
QString ProgramFileOf(const QString& pid) {
  char target[4096];
  const QByteArray link = QFile::encodeName(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
  const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
  return n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString();
}

QString WithoutDeletedMark(QString file) {
  if (file.endsWith(QLatin1String(" (deleted)"))) file.chop(10);
  return file;
}

// What /proc says of one process; nothing for kernel threads (no argv) and
// for processes gone meanwhile.
std::optional<ProcessEntry> ReadProcess(qint64 pid) {
  ProcessEntry p;
  p.pid = pid;
  const QByteArray cmdline = ProcFile(pid, "cmdline");
  const qsizetype end = cmdline.indexOf('\0');
  p.path = QString::fromLocal8Bit(end >= 0 ? cmdline.left(end) : cmdline);
  p.name = p.path.mid(p.path.lastIndexOf(QLatin1Char('/')) + 1);
  if (p.name.isEmpty()) return std::nullopt;
  bool haveParent = false, haveUid = false;
  for (const QByteArray& line : ProcFile(pid, "status").split('\n')) {
    if (line.startsWith("PPid:")) {
      p.parent = line.mid(5).trimmed().toLongLong(&haveParent);
    } else if (line.startsWith("Uid:")) {
      const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
      if (ids.size() >= 2) {
        bool realOk = false, effectiveOk = false;
        p.uid = ids[0].toLongLong(&realOk);
        p.euid = ids[1].toLongLong(&effectiveOk);
        haveUid = realOk && effectiveOk;
      }
    }
  }
  // Field 22 of stat, counted after the name in parentheses (which may hold blanks).
  const QByteArray stat = ProcFile(pid, "stat");
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  bool haveStart = false;
  if (fields.size() > 19) p.startTime = fields[19].toULongLong(&haveStart);
  if (!haveParent || !haveUid || !haveStart) return std::nullopt;
  p.exe = ProgramFileOf(QString::number(pid));
  if (p.name.toUpper().startsWith(kTunnelPrefix)) ReadTunnelOwner(p);
  return p;
}

QList<ProcessEntry> RunningProcesses() {
  QList<ProcessEntry> list;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok) continue;
    if (std::optional<ProcessEntry> p = ReadProcess(pid)) list.append(*p);
  }
  return list;
}

// Ends the process the sweep judged, and no other: the process is held by a
// pidfd before it is checked again, so a number that a new process took over
// meanwhile is never signalled. True when the signal went.
bool EndSameProcess(const ProcessEntry& judged) {
  if (judged.pid <= 0 || judged.pid == getpid()) return false;
  // Through syscall(): this C library's header declares the wrappers for C only.
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(judged.pid), 0));
  if (handle < 0 && errno != ENOSYS) return false;  // gone already
  const std::optional<ProcessEntry> now = ReadProcess(judged.pid);
  bool sent = false;
  if (now && now->startTime == judged.startTime && now->uid == judged.uid && now->path == judged.path) {
    if (handle >= 0)
      sent = ::syscall(SYS_pidfd_send_signal, handle, SIGTERM, nullptr, 0) == 0;
    else  // a kernel without pidfds: the check above narrows the gap only
      sent = ::kill(static_cast<pid_t>(judged.pid), SIGTERM) == 0;
  }
  if (handle >= 0) ::close(handle);
  return sent;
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

const char* const kTunnelOwnerVariable = "LEDVIK_TUNNEL_OWNER";

bool IsOwnTunnelProcess(const QString& name, const QString& instance) {
  return name.toUpper() == kTunnelPrefix + instance.toUpper();
}

bool IsTunnelProcess(const QString& name) { return name.toUpper().startsWith(kTunnelPrefix); }

bool IsProgramCopy(const ProcessEntry& p, const TunnelSettings& s) {
  if (p.exe.isEmpty()) return false;
  static const QString own = WithoutDeletedMark(ProgramFileOf(QStringLiteral("self")));
  const QString file = WithoutDeletedMark(p.exe);
  if (!own.isEmpty() && file == own) return true;
  for (const QString& program : s.clientPrograms) {
    const QString canonical = QFileInfo(program).canonicalFilePath();
    if (file == program || (!canonical.isEmpty() && file == canonical)) return true;
  }
  return false;
}

QString TunnelInstanceTag(const QString& name) { return name.toUpper().remove(kTunnelPrefix); }

bool IsStaleTunnel(const ProcessEntry& p, const ProcessEntry* parent, const TunnelSettings& s, qint64 uid,
                   qint64 self) {
  if (!IsTunnelProcess(p.name) || p.uid != uid || p.euid != uid) return false;
  // Started through this data folder's link: not another installation's or program's.
  if (QDir::cleanPath(QFileInfo(p.path).path()) != QDir(s.dataFolder).absolutePath()) return false;
  if (p.parent == self) return false;
  // A tunnel is its starter's child; once the starter is gone it belongs to
  // whatever process adopted it, never to a program copy. The starter is
  // known by the record the tunnel carries, whatever file it runs (another
  // installation, a new build beside an old one); a tunnel without one by
  // the file its parent runs, not by the name it was started under.
  if (!parent || parent->uid != uid) return true;
  if (p.ownerPid > 0) return !(parent->pid == p.ownerPid && parent->startTime == p.ownerStartTime);
  return !IsProgramCopy(*parent, s) && !parent->holdsInstanceLock;
}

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
  // The key copy goes here: the folder is the user's alone before it does.
  if (!EnsureOwnerOnlyFolder(s.dataFolder)) {
    TPLinkConnection::Log(QStringLiteral("Cannot make the data folder owner-only: ") + s.dataFolder);
    return false;
  }
  const QString link = TunnelProgramPath(s);
  if (!QFileInfo(link).isSymLink() && !QFile::link(s.sshProgram, link)) {
    TPLinkConnection::Log(QStringLiteral("Cannot link the tunnel program: ") + link);
    return false;
  }
  const QString key = TunnelKeyPath(s);
  if (IsOwnerOnlyFile(key)) return true;
  // Whatever else holds the name (a copy others could reach, a link) is not used.
  if (QFileInfo::exists(key) || QFileInfo(key).isSymLink()) QFile::remove(key);
  if (s.keyFile.isEmpty()) {
    TPLinkConnection::Log(QStringLiteral("No tunnel key file in the installation configuration"));
    return false;
  }
  QFile source(s.keyFile);
  QByteArray secret;
  if (source.open(QIODevice::ReadOnly)) secret = source.readAll();
  if (!source.isOpen() || source.error() != QFileDevice::NoError) {
    TPLinkConnection::Log(QStringLiteral("Cannot read the tunnel key: ") + s.keyFile);
    return false;
  }
  const bool written = WriteOwnerOnlyFile(key, secret);
  secret.fill('\0');
  if (!written) {
    TPLinkConnection::Log(QStringLiteral("Cannot write the tunnel key copy: ") + key);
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
          // A silent link ends the tunnel within a minute instead of hanging it.
          QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=15"),
          QStringLiteral("-o"), QStringLiteral("ServerAliveCountMax=3"),
          QStringLiteral("-o"), QStringLiteral("TCPKeepAlive=yes"),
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
  // The tunnel records its owner, so that a sweep of any copy knows it for
  // this copy's while this process lives.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (const std::optional<ProcessEntry> self = ReadProcess(getpid()))
    environment.insert(QString::fromLatin1(kTunnelOwnerVariable),
                       QString::number(self->pid) + u':' + QString::number(self->startTime));
  process_->setProcessEnvironment(environment);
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

QList<qint64> TPLinkConnection::KillStaleTunnels() {
  const QList<ProcessEntry> all = RunningProcesses();
  QHash<qint64, const ProcessEntry*> byPid;
  for (const ProcessEntry& p : all) byPid.insert(p.pid, &p);
  const qint64 uid = ::getuid();
  const qint64 self = ::getpid();
  QList<qint64> ended;
  for (const ProcessEntry& p : all) {
    std::optional<ProcessEntry> parent;
    if (const ProcessEntry* found = byPid.value(p.parent)) {
      parent = *found;
      if (IsTunnelProcess(p.name)) parent->holdsInstanceLock = HoldsInstanceMutex(parent->pid);
    }
    if (!IsStaleTunnel(p, parent ? &*parent : nullptr, settings_, uid, self) || !EndSameProcess(p)) continue;
    if (IsOwnTunnelProcess(p.name, settings_.instance))
      Log(QStringLiteral("Regi tunnel leallitasa (sajat peldany), pid: ") + QString::number(p.pid));
    else
      Log(QStringLiteral("Gazdatlan tunnel leallitasa, pid: ") + QString::number(p.pid) +
          QStringLiteral(", peldany: ") + TunnelInstanceTag(p.name));
    ended.append(p.pid);
  }
  return ended;
}

}  // namespace ledvik
