#include "tests/support/LoopbackSshd.h"

#include <pwd.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include "core/net/TPLinkConnection.h"

namespace ledvik::test {
namespace {
const QString kSshd = QStringLiteral("/usr/sbin/sshd");
const QString kKeygen = QStringLiteral("/usr/bin/ssh-keygen");
}  // namespace

// The account running the tests, since an sshd started without root rights can log in no other
// user. The same name goes into AllowUsers, so the client and the server agree.
QString LoopbackSshd::Login() const {
  const passwd* pw = ::getpwuid(::getuid());
  return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QString LoopbackSshd::UserKeyFile() const { return dir_.filePath(QStringLiteral("user_key")); }
QString LoopbackSshd::KnownHostsFile() const { return dir_.filePath(QStringLiteral("known_hosts")); }
QString LoopbackSshd::WrongKnownHostsFile() const { return dir_.filePath(QStringLiteral("wrong_known_hosts")); }

// Writes the private key under name and the public one under name.pub. A program that cannot
// start, or runs past 30 seconds, counts as failure just like a nonzero exit code.
bool LoopbackSshd::MakeKey(const QString& name) {
  QProcess keygen;
  keygen.start(kKeygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                         QString(), QStringLiteral("-f"), dir_.filePath(name)});
  return keygen.waitForFinished(30000) && keygen.exitCode() == 0;
}

bool LoopbackSshd::WriteKnownHosts(const QString& file, const QString& keyName) {
  QFile pub(dir_.filePath(keyName + QStringLiteral(".pub")));
  QFile out(file);
  if (!pub.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
  const QList<QByteArray> parts = pub.readAll().trimmed().split(' ');
  out.write("[127.0.0.1]:" + QByteArray::number(port_) + ' ' + parts.value(0) + ' ' + parts.value(1) + '\n');
  return true;
}

LoopbackSshd::LoopbackSshd() {
  if (!QFile::exists(kSshd) || !QFile::exists(kKeygen)) {
    error_ = QStringLiteral("sshd or ssh-keygen missing");
    return;
  }
  // The third pair never serves as a host key. Its public half goes into the wrong known hosts
  // file under this server's address, so a client that checks against that file meets a mismatch.
  if (!MakeKey(QStringLiteral("host_key")) || !MakeKey(QStringLiteral("user_key")) ||
      !MakeKey(QStringLiteral("other_host_key"))) {
    error_ = QStringLiteral("ssh-keygen failed");
    return;
  }
  QFile::copy(dir_.filePath(QStringLiteral("user_key.pub")), dir_.filePath(QStringLiteral("authorized_keys")));
  // Apart from parallel suites and their tunnels, below the ephemeral range.
  port_ = FindFreeLocalPort(30000 + static_cast<int>(::getpid() % 2000));
  // Both files contain the port, so it has to be chosen before they are written.
  if (!WriteKnownHosts(KnownHostsFile(), QStringLiteral("host_key")) ||
      !WriteKnownHosts(WrongKnownHostsFile(), QStringLiteral("other_host_key"))) {
    error_ = QStringLiteral("cannot write known hosts");
    return;
  }
  const QString config = dir_.filePath(QStringLiteral("sshd_config"));
  QFile c(config);
  if (!c.open(QIODevice::WriteOnly)) return;
  // StrictModes is off because sshd would otherwise refuse authorized_keys when the owner or mode
  // of its directories does not suit it. Root may log in with a key, for test runs under root, and
  // forwarding is what the tunnels need. The port is filled in first, and the remaining three
  // texts in a single call, so a percent sign in a path is not taken for a placeholder.
  c.write(QStringLiteral("Port %1\n"
                         "ListenAddress 127.0.0.1\n"
                         "HostKey %2\n"
                         "AuthorizedKeysFile %3\n"
                         "StrictModes no\n"
                         "UsePAM no\n"
                         "PubkeyAuthentication yes\n"
                         "PasswordAuthentication no\n"
                         "KbdInteractiveAuthentication no\n"
                         "PermitRootLogin prohibit-password\n"
                         "AllowUsers %4\n"
                         "AllowTcpForwarding yes\n"
                         "LogLevel ERROR\n")
              .arg(port_)
              .arg(dir_.filePath(QStringLiteral("host_key")), dir_.filePath(QStringLiteral("authorized_keys")), Login())
              .toUtf8());
  // Flushes the text to disk before sshd reads it.
  c.close();
  // sshd insists on its privilege-separation folder.
  QDir().mkpath(QStringLiteral("/run/sshd"));
  sshd_.setProcessChannelMode(QProcess::MergedChannels);
  sshd_.setStandardOutputFile(dir_.filePath(QStringLiteral("sshd.log")));
  // With -D sshd stays in the foreground, so sshd_ follows the server itself and the destructor
  // can end it. With -e it logs to standard error, which the merged channels carry into sshd.log.
  sshd_.start(kSshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config, QStringLiteral("-o"),
                      QStringLiteral("PidFile=") + dir_.filePath(QStringLiteral("sshd.pid"))});
  if (!sshd_.waitForStarted(10000)) {
    error_ = QStringLiteral("sshd did not start");
    return;
  }
  // Up once it accepts a connection.
  const QDeadlineTimer deadline(20000);
  // Also stops when sshd exits, for instance over a configuration it rejects, rather than waiting
  // out the 20 seconds. The log then becomes part of error_.
  while (!deadline.hasExpired() && sshd_.state() == QProcess::Running) {
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
    if (probe.waitForConnected(500)) {
      available_ = true;
      return;
    }
    QThread::msleep(50);
  }
  error_ = QStringLiteral("sshd did not come up: ") + [this] {
    QFile log(dir_.filePath(QStringLiteral("sshd.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
  }();
}

LoopbackSshd::~LoopbackSshd() {
  if (sshd_.state() != QProcess::NotRunning) {
    sshd_.terminate();
    // A server that ignores the polite request for five seconds is killed; the second wait
    // collects it.
    if (!sshd_.waitForFinished(5000)) sshd_.kill();
    sshd_.waitForFinished(5000);
  }
}

// Gives each process a block of ten ports between 10000 and 29999, below the range where the
// search for sshd's own port begins. Process 4321 gets 321 * 10 + 10000 = 13210; two processes
// share a block only when their ids differ by a multiple of 2000.
int LoopbackSshd::FirstLocalPort() { return 10000 + static_cast<int>(::getpid() % 2000) * 10; }

TunnelSettings LoopbackSshd::ProgramTunnelTo(int databasePort, int agentPort) const {
  // Fields not assigned below keep the program's own values, so the tests run with its settings
  // apart from the login, files and ports.
  TunnelSettings s = ProgramTunnelSettings();
  s.login = Login();
  s.keyFile = UserKeyFile();
  s.knownHostsFile = KnownHostsFile();
  s.serverDatabasePort = databasePort;
  s.serverAgentPort = agentPort;
  s.firstDatabasePort = FirstLocalPort();
  return s;
}

}  // namespace ledvik::test
