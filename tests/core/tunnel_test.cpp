// The SSH tunnel: names, the local port search, the argument vector the
// client gets, the stale-tunnel sweep over the process list, and one real
// tunnel through a loopback sshd to the agent stand-in and the test database.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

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

// Test programs are the live copies here, so parallel suites keep each
// other's tunnels.
const QString kTestPrefix = QStringLiteral("core_");

// An instance number no other test process uses.
QString Instance(int n) { return QString::number(900000 + (getpid() % 50000) * 10 + n); }

class TunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAgentClient::SetIgnoreSocketError(true);
    QFile key(tmp.filePath(QStringLiteral("installation_key")));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("-----BEGIN OPENSSH PRIVATE KEY-----\nnot a real key\n");
  }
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
    s.clientPrefix = kTestPrefix;
    return s;
  }
  QTemporaryDir tmp;
};

TEST(TunnelNames, ProcessNameTests) {
  struct Case {
    const char* name;
    bool own, tunnel, client;
    const char* tag;
  };
  const Case cases[] = {
      {"nodrel_tunnel4711", true, true, false, "4711"},
      {"NODREL_TUNNEL4711", true, true, false, "4711"},
      {"nodrel_tunnel4712", false, true, false, "4712"},
      {"ledvik", false, false, true, ""},
      {"Ledvik-8.46", false, false, true, "LEDVIK-8.46"},
      {"ssh", false, false, false, "SSH"},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(IsOwnTunnelProcess(name, QStringLiteral("4711")), c.own) << c.name;
    EXPECT_EQ(IsTunnelProcess(name), c.tunnel) << c.name;
    EXPECT_EQ(IsClientProcess(name), c.client) << c.name;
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

TEST_F(TunnelTest, StaleSweepEndsOnlyTunnelsWithoutALiveOwner) {
  // Each started under the name the process list shows (exec -a).
  auto spawn = [](const QString& script) {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script});
    p->waitForStarted();
    return p;
  };
  const QString owned = QStringLiteral("nodrel_tunnel") + Instance(4);
  const QString orphan = QStringLiteral("nodrel_tunnel") + Instance(5);
  const QString ownOld = QStringLiteral("nodrel_tunnel") + Instance(6);
  // A live program copy (started with "/instance=" or not) owning a tunnel.
  auto owner = spawn(QStringLiteral("exec -a core_fake_owner bash -c '(exec -a %1 sleep 300) & echo $!; wait'").arg(owned));
  // A tunnel whose owner has exited.
  auto gone = spawn(QStringLiteral("(exec -a %1 sleep 300) & echo $!").arg(orphan));
  // This instance's own tunnel left from an earlier run, owner alive or not.
  auto mine = spawn(QStringLiteral("exec -a core_fake_mine bash -c '(exec -a %1 sleep 300) & echo $!; wait'").arg(ownOld));
  ASSERT_TRUE(owner->waitForReadyRead(10000));
  ASSERT_TRUE(gone->waitForReadyRead(10000));
  ASSERT_TRUE(mine->waitForReadyRead(10000));
  const qint64 ownedPid = owner->readLine().trimmed().toLongLong();
  const qint64 orphanPid = gone->readLine().trimmed().toLongLong();
  const qint64 ownOldPid = mine->readLine().trimmed().toLongLong();
  gone->waitForFinished();
  ASSERT_TRUE(WaitFor([&] { return Argv0(ownedPid) == owned && Argv0(orphanPid) == orphan && Argv0(ownOldPid) == ownOld; }));

  TPLinkConnection tunnel(Settings(6));
  tunnel.KillStaleTunnels();
  EXPECT_TRUE(WaitFor([&] { return !Alive(orphanPid) && !Alive(ownOldPid); }));
  EXPECT_TRUE(Alive(ownedPid));

  // Once the owner has gone, its tunnel is stale too.
  ::kill(static_cast<pid_t>(owner->processId()), SIGKILL);
  owner->waitForFinished();
  tunnel.KillStaleTunnels();
  EXPECT_TRUE(WaitFor([&] { return !Alive(ownedPid); }));
  mine->kill();
  mine->waitForFinished();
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
