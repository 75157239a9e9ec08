#pragma once
// An OpenSSH server of the test's own on 127.0.0.1 and a free port: host and
// user keys made in a temporary folder, key login only, for the current user
// through an authorized-keys file of its own, port forwarding allowed.
// Available() is false (with Error()) when sshd is missing or does not come up.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "core/net/TPLinkConnection.h"

namespace ledvik::test {

class LoopbackSshd {
 public:
  LoopbackSshd();
  ~LoopbackSshd();
  LoopbackSshd(const LoopbackSshd&) = delete;
  LoopbackSshd& operator=(const LoopbackSshd&) = delete;

  bool Available() const { return available_; }
  const QString& Error() const { return error_; }
  int Port() const { return port_; }
  QString Login() const;
  QString UserKeyFile() const;
  // Known-hosts files: one with the server's key, one with some other key.
  QString KnownHostsFile() const;
  QString WrongKnownHostsFile() const;
  QString Folder() const { return dir_.path(); }
  // The program's tunnel settings pointed at this server, whose far ends are
  // databasePort and agentPort; local ports are searched from FirstLocalPort().
  TunnelSettings ProgramTunnelTo(int databasePort, int agentPort) const;
  // Where a test process searches its tunnel's local ports: below the
  // system's ephemeral range (32768 up), where outgoing connections of the
  // parallel suites would take them, and ten apart per process id.
  static int FirstLocalPort();

 private:
  bool MakeKey(const QString& name);
  bool WriteKnownHosts(const QString& file, const QString& keyName);

  QTemporaryDir dir_;
  QProcess sshd_;
  int port_ = 0;
  bool available_ = false;
  QString error_;
};

}  // namespace ledvik::test
