#pragma once
// The SSH tunnel: one child process of the system's OpenSSH client, started
// under the per-instance link name "nodrel_tunnel" + instance so the process
// list shows which program copy owns it. It forwards two loopback ports to the
// server's database and agent ports. Start answers whether the process was
// launched; whether the tunnel stands is for the agent probe to find out. The
// child dies with its owner (parent-death signal) and carries its owner's
// process number and start time in its environment; a tunnel that outlived
// its owner all the same (re-parented after a crash) is ended by the next
// Start of any copy of the same user, and nothing else is: not a live copy's
// tunnel of whatever instance or program file, not another user's or another
// program's process.
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace ledvik {

// What the tunnel needs of the installation and the program constants.
struct TunnelSettings {
  QString dataFolder;          // the program's data folder: the link and the key copy live here
  QString instance;            // the instance number as text
  QString sshProgram;          // absolute path of the system's ssh client
  QString login;               // the tunnel's SSH login name (installation configuration)
  QString keyFile;             // the installation's private key; copied, never deleted
  QString knownHostsFile;      // the installation's known hosts; empty: accept-new into userKnownHostsFile
  QString userKnownHostsFile;  // per-user file that learns the server's key on first use
  bool localMode = false;
  int serverDatabasePort = 0;  // far ends of the two forwardings
  int serverAgentPort = 0;
  int firstDatabasePort = 0;   // where the local port search starts
  bool publishPorts = false;   // Start writes the ports it chose into the program's values
  // Program files whose processes count as live program copies besides this
  // process's own (tests: the stand-in copies they start).
  QStringList clientPrograms;
};

// The program's tunnel: its data folder, instance, ports and local mode, and
// the installation's SSH login, key and known hosts.
TunnelSettings ProgramTunnelSettings();

// Process-name tests of the stale-tunnel sweep, on a program's file name
// (argv[0] without its folder), upper-cased inside.
bool IsOwnTunnelProcess(const QString& name, const QString& instance);
bool IsTunnelProcess(const QString& name);
QString TunnelInstanceTag(const QString& name);

// One process as the stale-tunnel sweep reads it from /proc.
struct ProcessEntry {
  qint64 pid = 0;
  qint64 parent = 0;
  qint64 uid = -1;         // real user
  qint64 euid = -1;        // effective user
  quint64 startTime = 0;   // clock ticks after boot: tells a reused process number apart
  QString path;            // argv[0] as started
  QString name;            // argv[0] without its folder
  QString exe;             // the program file it runs (/proc/<pid>/exe); empty when unreadable
  // A tunnel's recorded owner (kTunnelOwnerVariable of its environment):
  // the copy that started it, by process number and start time; 0 when it
  // records none.
  qint64 ownerPid = 0;
  quint64 ownerStartTime = 0;
  // It holds a program copy's instance lock (core/InstanceGuard.h); read by
  // the sweep for a tunnel's parent only.
  bool holdsInstanceLock = false;
};

// The environment variable through which a tunnel records its owner:
// "<process number>:<start time in clock ticks after boot>".
extern const char* const kTunnelOwnerVariable;

// Whether p runs this program: this process's own program file or one of
// s.clientPrograms, whatever name it was started under. A file replaced
// while the copy runs (an update) still counts.
bool IsProgramCopy(const ProcessEntry& p, const TunnelSettings& s);

// Whether the sweep of the tunnel s, run by user uid in process self, may end
// p: a tunnel started through the link in s's data folder, run by uid (real
// and effective), whose owner is gone. Its owner lives when its parent (null:
// gone too) is self, or is the owner the tunnel recorded (the same process
// number and start time, of uid), whatever program file that copy runs; a
// tunnel that records no owner (an older copy's) is owned by a parent of uid
// that is a program copy: by its program file (IsProgramCopy), or, whatever
// file it runs, by the instance lock it holds.
bool IsStaleTunnel(const ProcessEntry& p, const ProcessEntry* parent, const TunnelSettings& s, qint64 uid,
                   qint64 self);

// The first port from start up to 65535 that a TCP socket can bind on
// 127.0.0.1; 0 when there is none.
int FindFreeLocalPort(int start);

QString TunnelProgramPath(const TunnelSettings& s);
QString TunnelKeyPath(const TunnelSettings& s);

// Writes the link to the system's ssh and the owner-only copy of the key when
// they are missing. False (and logged) when either cannot be made.
bool WriteTunnelFiles(const TunnelSettings& s);

class TPLinkConnection : public QObject {
  Q_OBJECT
 public:
  explicit TPLinkConnection(TunnelSettings settings, QObject* parent = nullptr);
  ~TPLinkConnection() override;

  // Sweeps stale tunnels, picks free local ports and launches the client.
  // False in local mode (started all the same), for an address ssh would
  // take as an option, and when the process cannot be launched.
  bool Start(const QString& server, int sshPort);
  // A local port can be taken by another program between the search and the
  // client's own bind, and the client then exits. For that exit only, starts
  // the client again on newly searched ports (a few times per Start); false
  // when the client is running, ended for another reason, or retries are used up.
  bool RestartAfterPortClash();
  // The client reported that it could not listen on a forwarded local port.
  bool ForwardingRefused() const { return forwardingRefused_; }
  // Ends the tunnel process and removes the link and the key copy.
  void Stop();
  // Ends every tunnel that IsStaleTunnel gives up (this user's, of this data
  // folder, owner gone, whatever its instance); answers their process ids.
  QList<qint64> KillStaleTunnels();
  // Removes the per-instance key copy once the connection stands.
  void RemoveKeyFile();

  bool Started() const { return started_; }
  bool Running() const;
  qint64 ProcessId() const;
  int DatabasePort() const { return databasePort_; }
  int AgentPort() const { return agentPort_; }
  // The argument vector of the last Start (for the log and for tests).
  const QStringList& Arguments() const { return arguments_; }
  const TunnelSettings& Settings() const { return settings_; }

  static void Log(const QString& text);

 private:
  QStringList BuildArguments(const QString& server, int sshPort) const;
  bool Launch();
  void DropProcess();

  TunnelSettings settings_;
  QProcess* process_ = nullptr;
  bool started_ = false;
  int databasePort_ = 0;
  int agentPort_ = 0;
  QStringList arguments_;
  QString server_;
  int sshPort_ = 0;
  int restarts_ = 0;
  bool forwardingRefused_ = false;
};

// The one tunnel of the program, made at start-up (null before).
TPLinkConnection* ProgramTunnel();
void SetProgramTunnel(TPLinkConnection* tunnel);

}  // namespace ledvik
