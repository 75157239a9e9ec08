/*
 * Plays the agent's side of the protocol for tests, one command to a connection. Serve reads up to
 * a zero byte, notes the command, splits it into verb and argument, and answers from the files in
 * dir_, the outputs set by the test or the restore hook. A misbehaviour set for the argument can
 * bend the answer. The settings and records are shared with the test under mutex_; the files are
 * not covered by it.
 */
#include "tests/support/AgentStandIn.h"

#include <QDir>
#include <QFile>
#include <cstring>

#include "core/Codec.h"

namespace ledvik::test {
namespace {

// The agent's own form of the header, written independently of the client's.
QByteArray Header(qint64 size) {
  // A size travels as the 8 bytes of a double: 5 goes out as 00 00 00 00 00 00 14 40.
  static_assert(sizeof(double) == 8);
  const double d = static_cast<double>(size);
  char bytes[8];
  std::memcpy(bytes, &d, 8);  // the test machines are little-endian
  return QByteArray(bytes, 8);
}

qint64 ReadHeader(const QByteArray& bytes) {
  double d = 0;
  std::memcpy(&d, bytes.constData(), 8);
  return static_cast<qint64>(d);
}

}  // namespace

AgentStandIn::AgentStandIn() { StartServing(); }

// Stops here, while mutex_, dir_ and the maps that Serve uses still exist.
AgentStandIn::~AgentStandIn() { Stop(); }

void AgentStandIn::WriteFile(const QString& name, const QByteArray& bytes) const {
  QFile f(QDir(dir_.path()).filePath(name));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// A missing file and an empty one both give an empty array, so getfile checks that the file exists
// first.
QByteArray AgentStandIn::ReadFile(const QString& name) const {
  QFile f(QDir(dir_.path()).filePath(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The key is the command's argument, not its verb: "getfile a.txt" is looked up as "a.txt".
void AgentStandIn::SetMisbehaviour(const QString& key, Misbehaviour m) {
  std::lock_guard<std::mutex> lock(mutex_);
  misbehaviour_.insert(key, m);
}

void AgentStandIn::SetCommandOutput(const QString& command, const QByteArray& output) {
  std::lock_guard<std::mutex> lock(mutex_);
  outputs_.insert(command, output);
}

void AgentStandIn::SetRestoreHook(RestoreHook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

QStringList AgentStandIn::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

QStringList AgentStandIn::Notices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_;
}

AgentStandIn::Misbehaviour AgentStandIn::MisbehaviourFor(const QString& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return misbehaviour_.value(key, Misbehaviour::None);
}

bool AgentStandIn::NameAllowed(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."));
}

void AgentStandIn::Serve(int fd) {
  QByteArray buffer;
  if (!ReadUntil(fd, buffer, QByteArray(1, '\0'))) return;
  const int nul = buffer.indexOf('\0');
  const QString command = FromLatin2(buffer.left(nul));
  // Bytes after the zero may have arrived with the command; they stay in the buffer as the start
  // of putfile's header.
  buffer.remove(0, nul + 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.append(command);
  }
  // Only the first blank splits, so "commit inv12 3" keeps "inv12 3" as its argument.
  const int blank = command.indexOf(QLatin1Char(' '));
  const QString verb = blank < 0 ? command : command.left(blank);
  const QString argument = blank < 0 ? QString() : command.mid(blank + 1);
  const Misbehaviour m = MisbehaviourFor(argument);
  if (m == Misbehaviour::NeverClose) {
    WaitForClose(fd);
    return;
  }

  if (verb == QLatin1String("getfile")) {
    if (m == Misbehaviour::NoHeader || !NameAllowed(argument) || !QFile::exists(QDir(dir_.path()).filePath(argument))) {
      SendAll(fd, "ERROR: no such file");
      return;
    }
    const QByteArray body = ReadFile(argument);
    if (m == Misbehaviour::JunkBeforeHeader) SendAll(fd, "junk before the header");
    SendAll(fd, Header(body.size()));
    // The header has promised the full size: for 10 bytes it says 10 and 5 follow.
    if (m == Misbehaviour::ShortBody) {
      SendAll(fd, body.left(body.size() / 2));
      return;
    }
    SendAll(fd, body);
    if (m == Misbehaviour::ExtraBytes) SendAll(fd, "EXTRA BYTES");
    return;
  }
  if (verb == QLatin1String("putfile")) {
    if (!ReadCount(fd, buffer, 8)) return;
    const qint64 size = ReadHeader(buffer.left(8));
    buffer.remove(0, 8);
    if (!ReadCount(fd, buffer, size)) return;
    // Checked only after the whole body is read, so the client can finish sending before it is
    // refused.
    if (!NameAllowed(argument)) {
      SendAll(fd, "ERROR: name refused");
      return;
    }
    WriteFile(argument, buffer.left(size));
    SendAll(fd, "OK");
    return;
  }
  if (verb == QLatin1String("exec")) {
    QByteArray output;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A command with no output set is echoed, so "exec ls" answers "exec: ls".
      output = outputs_.value(argument, "exec: " + ToLatin2(argument));
    }
    SendAll(fd, output);
    return;
  }
  if (verb == QLatin1String("reindex")) {
    SendAll(fd, "reindex done");
    return;
  }
  if (verb == QLatin1String("commit")) {
    RestoreHook hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      notices_.append(argument);
      // Copied under the lock but called outside it, so the hook may itself call Commands() or
      // Notices(), which take the same mutex.
      hook = hook_;
    }
    if (argument.startsWith(QLatin1String("inv"))) {
      // An order: carried out, marked done, no words.
      const QStringList parts = argument.mid(3).split(QLatin1Char(' '));
      // "inv12 3" calls the hook with "12" and 3. Without a hook or exactly two parts nothing is
      // carried out, and the client still gets no answer.
      if (hook && parts.size() == 2) hook(parts[0], parts[1].toInt());
      WaitForClose(fd);
      return;
    }
    SendAll(fd, "OK");
    return;
  }
  SendAll(fd, "ERROR: unknown command");
}

}  // namespace ledvik::test
