// The SSH tunnel: the key copy, names, the local port search, the argument
// vector the client gets, the stale-tunnel sweep over the process list, and one
// real tunnel through a loopback sshd to the agent stand-in and the test database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "core/InstanceGuard.h"
#include "core/net/TAgentClient.h"
#include "core/net/TPLinkConnection.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/LoopbackSshd.h"
#include "tests/support/TestDatabase.h"

namespace ledvik {
namespace {

// Waits for another process to do something, pumping events meanwhile.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  const QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

bool Alive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray s = stat.readAll();
  const int close = s.lastIndexOf(')');
  return close > 0 && s.mid(close + 2, 1) != "Z";
}

QString Argv0(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLocal8Bit(f.readAll().split('\0').value(0));
}

// The stand-in for a live program copy: a shell under a program file of its
// own, which the sweep is told is the program.
const QString kCopyProgram = QStringLiteral("ledvik_copy");

// An instance number no other test process uses.
QString Instance(int n) { return QString::number(900000 + (getpid() % 50000) * 10 + n); }

class TunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAgentClient::SetIgnoreSocketError(true);
    QFile key(tmp.filePath(QStringLiteral("installation_key")));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("-----BEGIN OPENSSH PRIVATE KEY-----\nnot a real key\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/bash"), CopyProgram()));
    ASSERT_TRUE(QFile::setPermissions(CopyProgram(), QFile::ReadOwner | QFile::ExeOwner));
  }
  QString CopyProgram() const { return tmp.filePath(kCopyProgram); }
  TunnelSettings Settings(int n) const {
    TunnelSettings s;
    s.dataFolder = tmp.filePath(QStringLiteral("Nodrel"));
    s.instance = Instance(n);
    s.sshProgram = QStringLiteral("/usr/bin/ssh");
    s.login = QStringLiteral("nodrel");
    s.keyFile = tmp.filePath(QStringLiteral("installation_key"));
    s.userKnownHostsFile = tmp.filePath(QStringLiteral("known_hosts"));
    s.serverDatabasePort = 3306;
    s.serverAgentPort = 5011;
    s.firstDatabasePort = 10000;
    s.clientPrograms = {CopyProgram()};
    return s;
  }
  QTemporaryDir tmp;
};

mode_t ModeOf(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const QByteArray kKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nnot a real key\n";

// First in the program, while it has no other threads: the child forked here
// runs the program's own code.
TEST_F(TunnelTest, KeyCopyIsOwnerOnlyFromItsFirstMomentWhateverTheUmask) {
  TunnelSettings s = Settings(12);
  const QByteArray key = QFile::encodeName(TunnelKeyPath(s));
  const QByteArray folder = QFile::encodeName(s.dataFolder);
  // The child stops at every system call; the first stop at which the file
  // (or the folder) exists shows the mode it was made with, before any
  // later narrowing.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(42);
    ::raise(SIGSTOP);
    ::umask(0);
    ::_exit(WriteTunnelFiles(s) ? 0 : 1);
  }
  mode_t keyMode = 0, folderMode = 0;
  int status = 0;
  bool traced = false;
  const QDeadlineTimer deadline(30000);
  for (;;) {
    const pid_t got = ::waitpid(child, &status, WNOHANG);
    if (got == 0) {
      if (deadline.hasExpired()) break;
      ::usleep(200);
      continue;
    }
    if (got < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
    int deliver = 0;
    if (!traced) {
      traced = true;
      ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    } else if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // a signal of the child's own: passed on
    }
    struct stat info {};
    if (!folderMode && ::stat(folder.constData(), &info) == 0) folderMode = info.st_mode & 07777;
    if (!keyMode && ::lstat(key.constData(), &info) == 0) keyMode = info.st_mode & 07777;
    ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(deliver)));
  }
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the traced child did not finish";
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 42) GTEST_SKIP() << "system calls cannot be traced here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(keyMode, 0600u) << std::oct << keyMode;
  EXPECT_EQ(folderMode & 077, 0u) << std::oct << folderMode;
  EXPECT_EQ(ModeOf(TunnelKeyPath(s)), 0600u);
}

TEST_F(TunnelTest, KeyCopyMadeAgainUnlessOwnerOnly) {
  // What holds the copy's name beforehand, and the data folder's mode.
  struct Case {
    const char* before;  // "", "wide", "link", "own"
    mode_t folder;
    bool replaced;
  };
  const Case cases[] = {{"", 0755, true}, {"wide", 0700, true}, {"link", 0777, true}, {"own", 0750, false}};
  int n = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TunnelSettings s = Settings(n++);
    ASSERT_TRUE(QDir().mkpath(s.dataFolder));
    ::chmod(QFile::encodeName(s.dataFolder).constData(), c.folder);
    const QString copy = TunnelKeyPath(s);
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere") + s.instance);
    const QByteArray old = "old bytes";
    QFile(elsewhere).open(QIODevice::WriteOnly);
    if (QByteArray(c.before) == "link") {
      ASSERT_TRUE(QFile::link(elsewhere, copy));
    } else if (*c.before) {
      QFile f(copy);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
      f.close();
      ::chmod(QFile::encodeName(copy).constData(), QByteArray(c.before) == "wide" ? 0644 : 0600);
    }
    ASSERT_TRUE(WriteTunnelFiles(s));
    EXPECT_EQ(ModeOf(s.dataFolder), 0700u);
    EXPECT_EQ(ModeOf(copy), 0600u);
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.replaced ? kKey : old);
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray()) << "never written through a link";
  }
}

TEST(TunnelNames, ProcessNameTests) {
  struct Case {
    const char* name;
    bool own, tunnel;
    const char* tag;
  };
  const Case cases[] = {
      {"nodrel_tunnel4711", true, true, "4711"},
      {"NODREL_TUNNEL4711", true, true, "4711"},
      {"nodrel_tunnel4712", false, true, "4712"},
      {"ledvik", false, false, ""},
      {"Ledvik-8.46", false, false, "LEDVIK-8.46"},
      {"ssh", false, false, "SSH"},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(IsOwnTunnelProcess(name, QStringLiteral("4711")), c.own) << c.name;
    EXPECT_EQ(IsTunnelProcess(name), c.tunnel) << c.name;
    if (c.tunnel) {
      EXPECT_EQ(TunnelInstanceTag(name), QString::fromLatin1(c.tag)) << c.name;
    }
  }
}

TEST_F(TunnelTest, PortsSkipWhatOthersHold) {
  QTcpServer first, second;
  first.listen(QHostAddress::LocalHost, 10000);   // may already be held elsewhere:
  second.listen(QHostAddress::LocalHost, 10001);  // taken either way
  const int port = FindFreeLocalPort(10000);
  EXPECT_GE(port, 10002);
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port)));
  probe.close();
  EXPECT_EQ(FindFreeLocalPort(70000), 0);

  TunnelSettings s = Settings(0);
  s.sshProgram = QStringLiteral("/bin/true");
  TPLinkConnection tunnel(s);
  ASSERT_TRUE(tunnel.Start(QStringLiteral("example.invalid"), 5012));
  EXPECT_GE(tunnel.DatabasePort(), 10002);
  EXPECT_GT(tunnel.AgentPort(), tunnel.DatabasePort());
}

TEST_F(TunnelTest, StartsTheClientAsAnArgumentVector) {
  // A stand-in client that writes down how it was called.
  const QString fake = tmp.filePath(QStringLiteral("fake_ssh"));
  QFile script(fake);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > args.tmp && mv args.tmp args.txt\nexec sleep 300\n");
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  TunnelSettings s = Settings(1);
  s.sshProgram = fake;
  s.knownHostsFile = tmp.filePath(QStringLiteral("installation_known_hosts"));
  TPLinkConnection tunnel(s);
  ASSERT_TRUE(tunnel.Start(QStringLiteral("srv.example"), 5012));
  const QString args = QFileInfo(s.dataFolder).filePath() + QStringLiteral("/args.txt");
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(args); }));
  QFile f(args);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString link = s.dataFolder + QStringLiteral("/nodrel_tunnel") + s.instance;
  const QString key = s.dataFolder + QStringLiteral("/nodkey") + s.instance;
  const QStringList expected = {
      link, "-F", "none", "-N", "-T", "-n", "-p", "5012", "-l", "nodrel", "-i", key,
      "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-o", "ExitOnForwardFailure=yes",
      "-o", "ServerAliveInterval=15", "-o", "ServerAliveCountMax=3", "-o", "TCPKeepAlive=yes",
      "-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + s.knownHostsFile,
      "-L", QStringLiteral("127.0.0.1:%1:localhost:3306").arg(tunnel.DatabasePort()),
      "-L", QStringLiteral("127.0.0.1:%1:localhost:5011").arg(tunnel.AgentPort()), "srv.example"};
  EXPECT_EQ(QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);

  // The key copy is the installation's key, readable by its owner only.
  QFile copy(key);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("-----BEGIN OPENSSH PRIVATE KEY-----\nnot a real key\n"));
  EXPECT_EQ(copy.permissions() & 0x0077, 0);
  EXPECT_TRUE(QFileInfo(link).isSymLink());

  const qint64 pid = tunnel.ProcessId();
  tunnel.Stop();
  EXPECT_FALSE(Alive(pid));
  EXPECT_FALSE(QFileInfo(link).exists() || QFileInfo(link).isSymLink());
  EXPECT_FALSE(QFile::exists(key));
  EXPECT_TRUE(QFile::exists(s.keyFile));
}

TEST_F(TunnelTest, RefusesAddressesThatReadAsOptions) {
  TunnelSettings s = Settings(2);
  s.sshProgram = QStringLiteral("/bin/true");
  TPLinkConnection tunnel(s);
  for (const QString& server : {QStringLiteral("-oProxyCommand=touch x"), QStringLiteral("a b"), QString()})
    EXPECT_FALSE(tunnel.Start(server, 5012)) << server.toStdString();
  EXPECT_FALSE(tunnel.Running());
}

TEST_F(TunnelTest, LocalModeStartsNothing) {
  TunnelSettings s = Settings(3);
  s.localMode = true;
  TPLinkConnection tunnel(s);
  EXPECT_FALSE(tunnel.Start(QStringLiteral("localhost"), 5012));
  EXPECT_TRUE(tunnel.Started());
  EXPECT_FALSE(tunnel.Running());
  EXPECT_FALSE(QFileInfo(s.dataFolder + QStringLiteral("/nodrel_tunnel") + s.instance).isSymLink());
}

TEST(TunnelSweep, WhichTunnelIsStale) {
  TunnelSettings s;
  s.dataFolder = QStringLiteral("/home/op/.local/share/Nodrel");
  s.instance = QStringLiteral("42");
  const qint64 me = 1000, self = 700;
  s.clientPrograms = {QStringLiteral("/opt/ledvik/bin/ledvik")};
  const QString program = s.clientPrograms.front();
  const ProcessEntry init{1, 0, 0, 0, 1, QStringLiteral("/sbin/init"), QStringLiteral("init"), QString()};
  const ProcessEntry copy{600, 1, me, me, 5, QStringLiteral("/usr/bin/ledvik"), QStringLiteral("ledvik"), program};
  const ProcessEntry shell{602, 1, me, me, 5, QStringLiteral("/bin/bash"), QStringLiteral("bash"),
                           QStringLiteral("/usr/bin/bash")};
  // A copy started under a name of its own (a link, "exec -a"), one whose
  // file an update replaced, and a shell named as a copy would be.
  const ProcessEntry renamed{604, 1, me, me, 5, QStringLiteral("/home/op/bin/szamlazo"), QStringLiteral("szamlazo"),
                             program};
  const ProcessEntry updated{605, 1, me, me, 5, QStringLiteral("ledvik"), QStringLiteral("ledvik"),
                             program + QStringLiteral(" (deleted)")};
  const ProcessEntry impostor{606, 1, me, me, 5, QStringLiteral("LEDVIK"), QStringLiteral("LEDVIK"),
                              QStringLiteral("/usr/bin/bash")};
  // A copy of another installation (or a new build beside an old one): its
  // program file is not this one, the record its tunnel carries names it.
  const ProcessEntry second{610, 1, me, me, 42, QStringLiteral("/srv/ledvik-2/bin/ledvik"), QStringLiteral("ledvik"),
                            QStringLiteral("/srv/ledvik-2/bin/ledvik")};
  // The same copy as the kernel shows it, holding its instance lock.
  ProcessEntry locked = second;
  locked.holdsInstanceLock = true;
  const QString folder = s.dataFolder + QLatin1Char('/');
  struct Case {
    const char* what;
    QString path;
    qint64 uid, euid, parentPid;
    const ProcessEntry* parent;
    bool stale;
    qint64 ownerPid = 0;  // the owner the tunnel records
    quint64 ownerStart = 0;
  };
  const Case cases[] = {
      {"orphan of this instance", folder + "nodrel_tunnel42", me, me, 1, &init, true},
      {"orphan of another instance", folder + "nodrel_tunnel43", me, me, 1, &init, true},
      {"adopted by a shell", folder + "nodrel_tunnel43", me, me, 602, &shell, true},
      {"parent gone from the list", folder + "nodrel_tunnel43", me, me, 603, nullptr, true},
      {"a live copy's, this instance", folder + "nodrel_tunnel42", me, me, 600, &copy, false},
      {"a live copy's, another instance", folder + "nodrel_tunnel43", me, me, 600, &copy, false},
      {"a live copy's started under another name", folder + "nodrel_tunnel43", me, me, 604, &renamed, false},
      {"a live copy's whose file was updated", folder + "nodrel_tunnel43", me, me, 605, &updated, false},
      {"adopted by a shell named as a copy", folder + "nodrel_tunnel43", me, me, 606, &impostor, true},
      {"a live copy's of a second binary", folder + "nodrel_tunnel43", me, me, 610, &second, false, 610, 42},
      {"recording this program's own copy", folder + "nodrel_tunnel43", me, me, 600, &copy, false, 600, 5},
      {"its owner's number taken by a new process", folder + "nodrel_tunnel43", me, me, 610, &second, true, 610, 41},
      {"its owner gone, adopted by a copy", folder + "nodrel_tunnel43", me, me, 600, &copy, true, 610, 42},
      {"its owner gone, adopted by init", folder + "nodrel_tunnel43", me, me, 1, &init, true, 610, 42},
      {"a second binary's recording nothing, holding no instance lock", folder + "nodrel_tunnel43", me, me, 610,
       &second, true},
      {"a second binary's recording nothing, holding its instance lock", folder + "nodrel_tunnel43", me, me, 610,
       &locked, false},
      {"its owner gone, adopted by a copy holding its lock", folder + "nodrel_tunnel43", me, me, 610, &locked, true,
       611, 42},
      {"this process's own", folder + "nodrel_tunnel42", me, me, self, nullptr, false},
      {"another user's orphan", folder + "nodrel_tunnel43", 1001, 1001, 1, &init, false},
      {"run as another effective user", folder + "nodrel_tunnel43", me, 0, 1, &init, false},
      {"another folder's", "/srv/other/Nodrel/nodrel_tunnel43", me, me, 1, &init, false},
      {"a folder below the data folder", folder + "x/nodrel_tunnel43", me, me, 1, &init, false},
      {"the name without a folder", "nodrel_tunnel43", me, me, 1, &init, false},
      {"an ssh of the data folder", folder + "ssh", me, me, 1, &init, false},
  };
  for (const Case& c : cases) {
    ProcessEntry p{900, c.parentPid, c.uid, c.euid, 7, c.path, c.path.section(QLatin1Char('/'), -1),
                   QStringLiteral("/usr/bin/ssh")};
    p.ownerPid = c.ownerPid;
    p.ownerStartTime = c.ownerStart;
    EXPECT_EQ(IsStaleTunnel(p, c.parent, s, me, self), c.stale) << c.what;
  }
}

// Processes a sweep test starts, all ended when the test ends. Each is a
// stand-in (sleep) under the argv[0] the process list shows (exec -a).
class Spawned {
 public:
  ~Spawned() {
    for (const auto& [pid, argv0] : started_)
      if (Argv0(pid) == argv0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    for (auto& owner : owners_) {
      owner->kill();
      owner->waitForFinished();
    }
  }
  // Left without its parent, as a crashed copy's tunnel is. ignoreTerm: it
  // outlives a SIGTERM, so only the sweep's answer tells whether it was ended
  // (and a sweep of another test program cannot end it meanwhile). asUser:
  // started under that user id (needs root).
  qint64 Orphan(const QString& argv0, bool ignoreTerm = false, int asUser = -1) {
    const QString as = asUser < 0 ? QString()
                                  : QStringLiteral("setpriv --reuid=%1 --regid=%1 --clear-groups ").arg(asUser);
    QProcess shell;
    shell.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"), QStringLiteral("( %1exec %2/bin/bash -c \"exec -a '%3' /bin/sleep 300\" ) "
                                                      "</dev/null >/dev/null 2>&1 & echo $!")
                                           .arg(ignoreTerm ? QStringLiteral("trap '' TERM; ") : QString(), as, argv0)});
    shell.waitForFinished();
    return Started(shell.readAll(), argv0);
  }
  // A process of the program file program, started under the name owner,
  // whose child's argv[0] is argv0.
  // first: shell commands the owner runs before it starts the child.
  qint64 Owned(const QString& program, const QString& owner, const QString& argv0, QProcess** ownerProcess = nullptr,
               const QString& first = QString()) {
    auto shell = std::make_unique<QProcess>();
    shell->start(QStringLiteral("/bin/bash"),
                 {QStringLiteral("-c"), QStringLiteral("exec -a %1 %3 -c \"%4exec -a '%2' /bin/sleep 300 "
                                                       "</dev/null >/dev/null 2>&1 & echo \\$!; wait\"")
                                            .arg(owner, argv0, program, first)});
    shell->waitForReadyRead(10000);
    const qint64 pid = Started(shell->readLine(), argv0);
    if (ownerProcess) *ownerProcess = shell.get();
    owners_.push_back(std::move(shell));
    return pid;
  }

 private:
  qint64 Started(const QByteArray& echoed, const QString& argv0) {
    const qint64 pid = echoed.trimmed().toLongLong();
    started_.emplace_back(pid, argv0);
    EXPECT_TRUE(WaitFor([&] { return Argv0(pid) == argv0; }, 10000)) << argv0.toStdString();
    return pid;
  }
  std::vector<std::pair<qint64, QString>> started_;
  std::vector<std::unique_ptr<QProcess>> owners_;
};

TEST_F(TunnelTest, StaleSweepEndsOnlyTunnelsWithoutALiveOwner) {
  const TunnelSettings s = Settings(6);
  auto tunnel = [&](int n) { return s.dataFolder + QStringLiteral("/nodrel_tunnel") + Instance(n); };
  Spawned spawned;
  QProcess* owner = nullptr;
  // A live program copy (started with "/instance=" or not) owning a tunnel,
  // under a name that is not the program's.
  const qint64 ownedPid = spawned.Owned(CopyProgram(), QStringLiteral("szamlazo"), tunnel(4), &owner);
  // Another program named as the program is: no copy, so its tunnel is stale.
  const qint64 impostorPid = spawned.Owned(QStringLiteral("/bin/bash"), QStringLiteral("ledvik_copy"), tunnel(3));
  // A tunnel whose owner has exited.
  const qint64 orphanPid = spawned.Orphan(tunnel(5));
  // A live copy's tunnel under this very instance number (both copies were
  // given the same "/instance="): a live copy's, so it stays.
  const qint64 sameInstancePid = spawned.Owned(CopyProgram(), QStringLiteral("ledvik"), tunnel(6));
  // This instance's own tunnel left from a crashed run.
  const qint64 ownOldPid = spawned.Orphan(tunnel(6));

  TPLinkConnection sweep(s);
  const QList<qint64> ended = sweep.KillStaleTunnels();
  EXPECT_TRUE(WaitFor([&] { return !Alive(orphanPid) && !Alive(ownOldPid) && !Alive(impostorPid); }));
  EXPECT_TRUE(Alive(ownedPid));
  EXPECT_TRUE(Alive(sameInstancePid));
  EXPECT_FALSE(ended.contains(ownedPid) || ended.contains(sameInstancePid));

  // Once the owner has gone, its tunnel is stale too.
  ::kill(static_cast<pid_t>(owner->processId()), SIGKILL);
  owner->waitForFinished();
  sweep.KillStaleTunnels();
  EXPECT_TRUE(WaitFor([&] { return !Alive(ownedPid); }));
}

// Run only by ACopyFromASecondBinaryKeepsItsTunnel, in this program started
// from another file: a program copy that starts its tunnel through the
// program's own code and holds it until its input ends.
TEST(TunnelSecondCopy, DISABLED_HoldsATunnel) {
  const QString folder = qEnvironmentVariable("LEDVIK_TEST_TUNNEL_FOLDER");
  if (folder.isEmpty()) return;
  TunnelSettings s;
  s.dataFolder = folder;
  s.instance = qEnvironmentVariable("LEDVIK_TEST_TUNNEL_INSTANCE");
  s.sshProgram = qEnvironmentVariable("LEDVIK_TEST_TUNNEL_SSH");
  s.login = QStringLiteral("nodrel");
  s.keyFile = qEnvironmentVariable("LEDVIK_TEST_TUNNEL_KEY");
  s.userKnownHostsFile = QDir(folder).filePath(QStringLiteral("known_hosts"));
  s.serverDatabasePort = 3306;
  s.serverAgentPort = 5011;
  s.firstDatabasePort = 10000;
  TPLinkConnection tunnel(s);
  ASSERT_TRUE(tunnel.Start(QStringLiteral("localhost"), 5012));
  std::printf("TUNNEL_PID=%lld\n", static_cast<long long>(tunnel.ProcessId()));
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
  tunnel.Stop();
}

// A copy of the program that runs from another file (a second installation,
// a new build beside an old one) sharing the data folder: its tunnel is a
// live copy's, and the sweep of this copy leaves it until that copy ends.
TEST_F(TunnelTest, ACopyFromASecondBinaryKeepsItsTunnel) {
  const TunnelSettings s = Settings(14);
  const QString second = tmp.filePath(QStringLiteral("ledvik_second"));
  const QString self = QCoreApplication::applicationFilePath();
  if (::link(QFile::encodeName(self).constData(), QFile::encodeName(second).constData()) != 0) {
    ASSERT_TRUE(QFile::copy(self, second));
  }
  // The stand-in for ssh keeps the name and the environment it was started with.
  const QString ssh = tmp.filePath(QStringLiteral("ssh_stand_in"));
  {
    QFile script(ssh);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/bash\nexec -a \"$0\" /bin/sleep 300\n");
  }
  ASSERT_TRUE(QFile::setPermissions(ssh, QFile::ReadOwner | QFile::ExeOwner));
  QProcess copy;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LEDVIK_TEST_TUNNEL_FOLDER"), s.dataFolder);
  environment.insert(QStringLiteral("LEDVIK_TEST_TUNNEL_INSTANCE"), s.instance);
  environment.insert(QStringLiteral("LEDVIK_TEST_TUNNEL_SSH"), ssh);
  environment.insert(QStringLiteral("LEDVIK_TEST_TUNNEL_KEY"), s.keyFile);
  copy.setProcessEnvironment(environment);
  copy.start(second, {QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=TunnelSecondCopy.DISABLED_HoldsATunnel")});
  QByteArray output;
  qint64 tunnelPid = 0;
  ASSERT_TRUE(WaitFor([&] {
    output += copy.readAllStandardOutput();
    const qsizetype at = output.indexOf("TUNNEL_PID=");
    if (at < 0 || output.indexOf('\n', at) < 0) return false;
    tunnelPid = output.mid(at + 11, output.indexOf('\n', at) - at - 11).toLongLong();
    return true;
  })) << output.constData() << copy.readAllStandardError().constData();
  const QString name = QStringLiteral("nodrel_tunnel") + s.instance;
  ASSERT_TRUE(WaitFor([&] { return Argv0(tunnelPid).section(QLatin1Char('/'), -1) == name; }, 10000))
      << Argv0(tunnelPid).toStdString();

  TPLinkConnection sweep(Settings(15));
  EXPECT_FALSE(sweep.KillStaleTunnels().contains(tunnelPid));
  QThread::msleep(200);
  EXPECT_TRUE(Alive(tunnelPid));

  copy.kill();
  copy.waitForFinished();
  sweep.KillStaleTunnels();
  EXPECT_TRUE(WaitFor([&] { return !Alive(tunnelPid); }));
}

// A live copy of a program file the sweep does not know whose tunnel records
// no owner (an older build beside a new one) keeps its tunnel: it holds its
// instance lock, as every running copy does. The same tunnel under a parent
// without the lock is ended (the control), and so is the first once its
// owner has gone.
TEST_F(TunnelTest, AnOlderCopyFromAnotherFileKeepsItsTunnelByItsInstanceLock) {
  const TunnelSettings s = Settings(16);
  const QString older = tmp.filePath(QStringLiteral("ledvik_older"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/bash"), older));
  ASSERT_TRUE(QFile::setPermissions(older, QFile::ReadOwner | QFile::ExeOwner));
  auto tunnel = [&](int n) { return s.dataFolder + QStringLiteral("/nodrel_tunnel") + Instance(n); };
  const QString lock = tmp.filePath(QStringLiteral("LedVIK_MUTEX") + Instance(17));
  Spawned spawned;
  QProcess* owner = nullptr;
  const qint64 keptPid = spawned.Owned(older, QStringLiteral("ledvik"), tunnel(17), &owner,
                                       QStringLiteral("exec 9>'%1'; flock -x 9; ").arg(lock));
  const qint64 unlockedPid = spawned.Owned(older, QStringLiteral("ledvik"), tunnel(18));
  ASSERT_TRUE(HoldsInstanceMutex(owner->processId()));

  TPLinkConnection sweep(s);
  const QList<qint64> ended = sweep.KillStaleTunnels();
  EXPECT_TRUE(WaitFor([&] { return !Alive(unlockedPid); }));
  EXPECT_TRUE(ended.contains(unlockedPid));
  EXPECT_FALSE(ended.contains(keptPid));
  EXPECT_TRUE(Alive(keptPid));

  ::kill(static_cast<pid_t>(owner->processId()), SIGKILL);
  owner->waitForFinished();
  sweep.KillStaleTunnels();
  EXPECT_TRUE(WaitFor([&] { return !Alive(keptPid); }));
}

TEST_F(TunnelTest, StaleSweepLeavesOtherUsersAndOtherProgramsAlone) {
  const TunnelSettings s = Settings(7);
  const QString name = QStringLiteral("nodrel_tunnel") + Instance(7);
  Spawned spawned;
  // All orphans that the sweep ended before, all outliving a SIGTERM.
  const qint64 own = spawned.Orphan(s.dataFolder + QLatin1Char('/') + name, true);  // the control: ended
  const qint64 otherFolder = spawned.Orphan(tmp.filePath(QStringLiteral("Other/")) + name, true);
  const qint64 noFolder = spawned.Orphan(name, true);
  const qint64 plainSsh = spawned.Orphan(s.dataFolder + QStringLiteral("/ssh"), true);
  const qint64 otherUser = ::geteuid() == 0 ? spawned.Orphan(s.dataFolder + QLatin1Char('/') + name, true, 65534) : 0;

  EXPECT_EQ(TPLinkConnection(s).KillStaleTunnels(), QList<qint64>{own});
  for (const qint64 pid : {otherFolder, noFolder, plainSsh, otherUser}) {
    if (pid) {
      EXPECT_TRUE(Alive(pid)) << pid;
    }
  }
  if (!otherUser) GTEST_SKIP() << "another user's process needs root to start";
}

class RealTunnelTest : public TunnelTest {
 protected:
  void SetUp() override {
    TunnelTest::SetUp();
    if (!sshd.Available()) GTEST_SKIP() << sshd.Error().toStdString();
  }
  TunnelSettings RealSettings(int n) const {
    TunnelSettings s = Settings(n);
    s.firstDatabasePort = test::LoopbackSshd::FirstLocalPort();
    s.login = sshd.Login();
    s.keyFile = sshd.UserKeyFile();
    s.knownHostsFile = sshd.KnownHostsFile();
    s.serverAgentPort = agent.Port();
    s.serverDatabasePort = test::TestServer().available ? test::TestServer().port : agent.Port();
    return s;
  }
  // The tunnel wait: probe the agent port until it answers.
  static bool AgentAnswers(const TPLinkConnection& tunnel, int ms) {
    TAgentClient probe(QStringLiteral("localhost"), tunnel.AgentPort(), false);
    return WaitFor([&] { return tunnel.Running() && probe.Probe(); }, ms);
  }

  test::LoopbackSshd sshd;
  test::AgentStandIn agent;
};

TEST_F(RealTunnelTest, ReachesTheAgentAndTheDatabase) {
  TPLinkConnection tunnel(RealSettings(7));
  ASSERT_TRUE(tunnel.Start(QStringLiteral("127.0.0.1"), sshd.Port()));
  // The child may still be between fork and exec when Start returns.
  const QString name = QStringLiteral("nodrel_tunnel") + Instance(7);
  EXPECT_TRUE(WaitFor([&] { return Argv0(tunnel.ProcessId()).section(QLatin1Char('/'), -1) == name; }, 10000))
      << Argv0(tunnel.ProcessId()).toStdString();
  ASSERT_TRUE(AgentAnswers(tunnel, 30000));

  agent.WriteFile(QStringLiteral("version"), "version=\"7.0\"\n");
  TAgentClient client(QStringLiteral("localhost"), tunnel.AgentPort(), false);
  QByteArray version;
  ASSERT_TRUE(client.GetFileToMemory(QStringLiteral("version"), version));
  EXPECT_EQ(version, "version=\"7.0\"\n");

  if (test::TestServer().available) {
    // The server greets first: protocol version 10 after the packet header.
    QTcpSocket db;
    db.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(tunnel.DatabasePort()));
    ASSERT_TRUE(db.waitForConnected(10000));
    ASSERT_TRUE(db.waitForReadyRead(10000));
    const QByteArray greeting = db.readAll();
    ASSERT_GT(greeting.size(), 5);
    EXPECT_EQ(greeting[4], '\x0a');
  }
  tunnel.Stop();
  EXPECT_FALSE(tunnel.Running());
}

TEST_F(RealTunnelTest, ACrashedCopysTunnelIsEndedByTheNextSweep) {
  const TunnelSettings s = RealSettings(13);
  QStringList arguments;
  {
    TPLinkConnection first(s);
    ASSERT_TRUE(first.Start(QStringLiteral("127.0.0.1"), sshd.Port()));
    arguments = first.Arguments();
    first.Stop();
  }
  // The same client, left behind with no owner (started detached: its parent
  // is whatever adopts orphans), as a crashed copy's tunnel is.
  ASSERT_TRUE(WriteTunnelFiles(s));
  qint64 orphan = 0;
  ASSERT_TRUE(QProcess::startDetached(TunnelProgramPath(s), arguments, s.dataFolder, &orphan));
  const int agentPort = arguments.filter(QStringLiteral(":localhost:") + QString::number(s.serverAgentPort))
                            .value(0).section(QLatin1Char(':'), 1, 1).toInt();
  TAgentClient probe(QStringLiteral("localhost"), agentPort, false);
  ASSERT_TRUE(WaitFor([&] { return probe.Probe(); }, 30000));

  const QList<qint64> ended = TPLinkConnection(s).KillStaleTunnels();
  EXPECT_TRUE(WaitFor([&] { return !Alive(orphan); }));
  EXPECT_TRUE(ended.isEmpty() || ended == QList<qint64>{orphan});
}

TEST_F(RealTunnelTest, APortTakenBeforeTheClientBindsBringsNewPorts) {
  TPLinkConnection tunnel(RealSettings(10));
  ASSERT_TRUE(tunnel.Start(QStringLiteral("127.0.0.1"), sshd.Port()));
  // Another program takes the database port while the client logs in.
  const int taken = tunnel.DatabasePort();
  QTcpServer thief;
  ASSERT_TRUE(thief.listen(QHostAddress::LocalHost, static_cast<quint16>(taken)));
  ASSERT_TRUE(WaitFor([&] { return !tunnel.Running(); }));
  EXPECT_TRUE(tunnel.ForwardingRefused());
  ASSERT_TRUE(tunnel.RestartAfterPortClash());
  EXPECT_GT(tunnel.DatabasePort(), taken);
  EXPECT_TRUE(AgentAnswers(tunnel, 30000));
  EXPECT_FALSE(tunnel.RestartAfterPortClash());  // running: nothing to do
  tunnel.Stop();
}

TEST_F(RealTunnelTest, AChangedHostKeyIsRefused) {
  TunnelSettings s = RealSettings(8);
  s.knownHostsFile = sshd.WrongKnownHostsFile();
  TPLinkConnection tunnel(s);
  ASSERT_TRUE(tunnel.Start(QStringLiteral("127.0.0.1"), sshd.Port()));
  EXPECT_TRUE(WaitFor([&] { return !tunnel.Running(); }));
  TAgentClient probe(QStringLiteral("localhost"), tunnel.AgentPort(), false);
  EXPECT_FALSE(probe.Probe());
  EXPECT_FALSE(tunnel.RestartAfterPortClash());

  // The per-user file that learnt another key refuses the server's new one.
  TunnelSettings changed = RealSettings(11);
  changed.knownHostsFile.clear();
  changed.userKnownHostsFile = sshd.WrongKnownHostsFile();
  TPLinkConnection learnt(changed);
  ASSERT_TRUE(learnt.Start(QStringLiteral("127.0.0.1"), sshd.Port()));
  EXPECT_TRUE(learnt.Arguments().contains(QStringLiteral("StrictHostKeyChecking=accept-new")));
  EXPECT_TRUE(WaitFor([&] { return !learnt.Running(); }));
  EXPECT_FALSE(TAgentClient(QStringLiteral("localhost"), learnt.AgentPort(), false).Probe());

  // Learning the key into a per-user file on first use works, and then holds.
  TunnelSettings learn = RealSettings(9);
  learn.knownHostsFile.clear();
  learn.userKnownHostsFile = tmp.filePath(QStringLiteral("user_known_hosts"));
  TPLinkConnection first(learn);
  ASSERT_TRUE(first.Start(QStringLiteral("127.0.0.1"), sshd.Port()));
  EXPECT_TRUE(AgentAnswers(first, 30000));
  first.Stop();
  QFile known(learn.userKnownHostsFile);
  ASSERT_TRUE(known.open(QIODevice::ReadOnly));
  EXPECT_TRUE(known.readAll().contains("ssh-ed25519"));
}

}  // namespace
}  // namespace ledvik
