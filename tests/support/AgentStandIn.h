#pragma once
// Stand-in for Nodrel's server agent: one NUL-terminated Latin-2 command per
// connection ("getfile", "putfile", "exec", "reindex", "commit"), files with
// the 8-byte size header kept in a temporary folder (names with "/" or ".."
// refused), change notices recorded, restore-point orders handed to a hook
// that marks the point done. Misbehaviours are set per file name or command
// text, so a well-behaved exchange can run beside a broken one.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <mutex>

#include "tests/support/LoopbackServer.h"

namespace ledvik::test {

class AgentStandIn : public LoopbackServer {
 public:
  enum class Misbehaviour {
    None,
    JunkBeforeHeader,  // text before the size header
    ShortBody,         // announces the size, sends half, closes
    NoHeader,          // a text without a header, then closes
    ExtraBytes,        // more bytes after the announced body
    NeverClose,        // reads the command and then says and does nothing
  };
  // Runs on the connection's thread when an order "commit inv<action> <id>" comes.
  using RestoreHook = std::function<void(const QString& action, int id)>;

  AgentStandIn();
  ~AgentStandIn() override;

  QString Folder() const { return dir_.path(); }
  void WriteFile(const QString& name, const QByteArray& bytes) const;
  QByteArray ReadFile(const QString& name) const;

  // key: the remote file name, the exec command or the commit text.
  void SetMisbehaviour(const QString& key, Misbehaviour m);
  void SetCommandOutput(const QString& command, const QByteArray& output);
  void SetRestoreHook(RestoreHook hook);

  QStringList Commands() const;  // every command as received
  QStringList Notices() const;   // the commit texts, orders included

 protected:
  void Serve(int fd) override;

 private:
  static bool NameAllowed(const QString& name);
  Misbehaviour MisbehaviourFor(const QString& key) const;

  QTemporaryDir dir_;
  mutable std::mutex mutex_;
  QHash<QString, Misbehaviour> misbehaviour_;
  QHash<QString, QByteArray> outputs_;
  QStringList commands_;
  QStringList notices_;
  RestoreHook hook_;
};

}  // namespace ledvik::test
