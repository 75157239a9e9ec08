/*
 * Talks to a server agent over one TCP socket, one exchange at a time: file transfers, text
 * commands, a connection probe and small web requests. An exchange resets its state, connects,
 * sends its request, waits for data, closing or a time limit, and ends in Finish. Waiting runs a
 * nested event loop, so socket handlers and Abort work while a method is still on the stack; they
 * report through closed_, errorCode_ and busy_, which the wait conditions test. A failed connect
 * throws AgentSocketError unless socket errors are ignored or the exchange was aborted.
 */
#include "core/net/TAgentClient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/Codec.h"
#include "core/Log.h"

namespace ledvik {
namespace {

// Both flags are shared by all clients of the process and atomic, so another thread may set them.
std::atomic<bool> g_terminating{false};
std::atomic<bool> g_ignoreSocketError{false};

// The largest piece of an upload written in one go, in bytes.
constexpr qint64 kPiece = 10240;
constexpr qint64 kLargestCount = qint64(1) << 53;  // every count a double holds exactly

// The codes the operator may see as "Hibakód": errno values where the socket
// error has one, else 1000 + Qt's number.
int SocketErrorCode(QAbstractSocket::SocketError e) {
  // AgentErrorText turns the same numbers into text, so a code added here may want a case there.
  switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::HostNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return ENOBUFS;
    default: return 1000 + static_cast<int>(e);
  }
}

bool IsPlainWord(const QString& s) {
  if (s.isEmpty()) return false;
  // isLetterOrNumber also accepts accented letters, so the limit of 0x7f narrows the word to
  // ASCII.
  for (const QChar c : s)
    if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) || c.unicode() > 0x7f) return false;
  return true;
}

}  // namespace

// The size travels as the eight bytes of a double, lowest byte first whatever the host's byte
// order. 1000 is 0x408F400000000000 and goes out as 00 00 00 00 00 40 8F 40.
QByteArray EncodeSizeHeader(qint64 size) {
  const double d = static_cast<double>(size);
  quint64 bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  QByteArray out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  return out;
}

qint64 DecodeSizeHeader(const QByteArray& header) {
  if (header.size() < 8) return -1;
  quint64 bits = 0;
  // Without the unsigned cast a byte above 0x7f would be sign-extended and overwrite the higher
  // bits.
  for (int i = 0; i < 8; ++i) bits |= quint64(static_cast<unsigned char>(header[i])) << (8 * i);
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  // Tested before the conversion, because casting NaN, infinity or a value out of range to an
  // integer is undefined. Callers read -1 as an invalid header.
  if (!std::isfinite(d) || d < 0 || d >= static_cast<double>(kLargestCount)) return -1;
  return static_cast<qint64>(std::trunc(d));
}

QString AgentErrorText(int errorCode) {
  QString reason;
  // 0 means that no socket error was recorded; -1 is this client's own code, set for instance when
  // a wait runs out of time.
  switch (errorCode) {
    case 0: reason = QStringLiteral("a szerver ügynöke nem fogadta el a kérést"); break;
    case -1: reason = QStringLiteral("a szerver ügynöke nem válaszolt időben"); break;
    case ECONNREFUSED:
      reason = QStringLiteral("a szerver ügynöke nem fogad kapcsolatot: nem fut, vagy nem áll a kapcsolat a szerverrel");
      break;
    case EHOSTUNREACH: reason = QStringLiteral("a szerver nem érhető el"); break;
    case ETIMEDOUT: reason = QStringLiteral("a kapcsolat időtúllépés miatt megszakadt"); break;
    case 1000 + QAbstractSocket::RemoteHostClosedError:
      reason = QStringLiteral("a szerver ügynöke bontotta a kapcsolatot");
      break;
    default: reason = QStringLiteral("hálózati hiba"); break;
  }
  return reason + QStringLiteral(" (hibakód: ") + QString::number(errorCode) + u')';
}

// Accepts leading blanks, one sign and digits up to the end of the text. Anything else gives 0, so
// " +812" is 812 while "812 beta" and a lone "-" are 0.
int ParseBuildNumber(const QByteArray& text) {
  int i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return 0;
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value never grows past ten times the int range and cannot
    // overflow its 64 bits.
    if (value > 0x7fffffff) return 0;
  }
  return static_cast<int>(negative ? -value : value);
}

// Raises no signal: a running wait notices the flag when its current WaitForEvent returns, then
// gives up.
void TAgentClient::SetTerminating(bool terminating) { g_terminating = terminating; }
bool TAgentClient::Terminating() { return g_terminating; }
void TAgentClient::SetIgnoreSocketError(bool ignore) { g_ignoreSocketError = ignore; }

// The socket is a child of the client and is deleted with it.
TAgentClient::TAgentClient(const QString& host, int port, bool localMode, QObject* owner)
    : QObject(owner), host_(host), port_(port), localMode_(localMode), socket_(new QTcpSocket(this)) {
  connect(socket_, &QTcpSocket::disconnected, this, [this] {
    Log(QStringLiteral("Socket disconnected"));
    closed_ = true;
  });
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    // The far end closing is how most exchanges end, not a failure.
    if (e == QAbstractSocket::RemoteHostClosedError) {
      // errorCode_ stays 0 here, so an exchange that the server ends by closing can still succeed.
      closed_ = true;
      return;
    }
    // The code is set before closed_, and both are then there for the wait condition that runs
    // next.
    errorCode_ = SocketErrorCode(e);
    Log(QStringLiteral("Socker ERROR: ") + QString::number(errorCode_));
    closed_ = true;
  });
}

// Aborting here lets the signals this raises reach the handlers while the members they use still
// exist; the child socket itself is deleted later, by the QObject base.
TAgentClient::~TAgentClient() { socket_->abort(); }

void TAgentClient::Log(const QString& text) {
  // The qualified name is needed: a plain Log would call this method again.
  ledvik::Log(QStringLiteral("<AGENT>: ") + text);
  emit LogLine(text);
}

void TAgentClient::Abort() {
  // busy_ goes first, as the transfer loops and most wait conditions take it as the order to stop.
  // Wake then ends a running WaitForEvent at once instead of at its timer.
  busy_ = false;
  if (!localMode_ && socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
  closed_ = true;
  emit Wake();
}

void TAgentClient::WaitForEvent(qint64 maxMs) {
  // Events of the whole program run in this loop, so user actions and Abort can arrive in the
  // middle of an exchange. After it returns, callers have to test their state again.
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(socket_, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
  connect(socket_, &QTcpSocket::bytesWritten, &loop, &QEventLoop::quit);
  connect(socket_, &QTcpSocket::stateChanged, &loop, &QEventLoop::quit);
  connect(socket_, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
  connect(this, &TAgentClient::Wake, &loop, &QEventLoop::quit);
  // At most one second per round, so that the terminating flag, which no signal announces, is
  // noticed in time. With 0 the loop ends on its next pass.
  timer.start(static_cast<int>(qBound(qint64(0), maxMs, qint64(1000))));
  loop.exec();
}

// done is asked before the limit, so a condition met at the last moment still counts. It runs
// again after each event or poll and may do work of its own, as the reading lambdas below do. A
// negative limit waits without end.
bool TAgentClient::WaitUntil(const std::function<bool()>& done, qint64 limitMs, int pollMs) {
  const QDeadlineTimer deadline = limitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(limitMs);
  for (;;) {
    if (done()) return true;
    if (Terminating() || deadline.hasExpired()) return false;
    // The last round is cut to what remains: with a poll of 1000 ms and 300 ms left it waits 300.
    const qint64 left = deadline.isForever() ? pollMs : qMin<qint64>(pollMs, deadline.remainingTime());
    WaitForEvent(left);
  }
}

bool TAgentClient::Begin() {
  // In local mode there is no agent to talk to; the methods that start here then return false
  // without touching the socket.
  if (localMode_) return false;
  errorCode_ = 0;
  busy_ = true;
  received_.clear();
  return true;
}

bool TAgentClient::Connect(int limitMs) {
  // The connection counts as closed until it stands, and abort clears away what an earlier
  // exchange left. errorCode_ must be 0 on entry, or the wait below ends at once.
  closed_ = true;
  socket_->abort();
  socket_->connectToHost(host_, static_cast<quint16>(port_));
  const bool stood = WaitUntil(
      [this] { return socket_->state() == QAbstractSocket::ConnectedState || errorCode_ != 0 || !busy_; }, limitMs);
  if (stood && socket_->state() == QAbstractSocket::ConnectedState && busy_) {
    closed_ = false;
    return true;
  }
  // No socket error and no Abort means that the limit ran out or the program is terminating; both
  // are recorded as -1.
  if (errorCode_ == 0 && busy_) errorCode_ = -1;
  busy_ = false;
  socket_->abort();
  // An aborted connect without a socket error has code 0 and returns false quietly; other failures
  // throw unless told to be ignored. The state is tidied before the throw, so callers need no
  // Finish for it.
  if (!g_ignoreSocketError && errorCode_ != 0)
    throw AgentSocketError(QStringLiteral("Socket Error # %1 (%2:%3)").arg(errorCode_).arg(host_).arg(port_).toStdString());
  return false;
}

// Closes the connection after the exchange once what was written has left.
void TAgentClient::Finish() {
  busy_ = false;
  if (socket_->state() == QAbstractSocket::ConnectedState) {
    // disconnectFromHost lets pending bytes leave first; after a second at most the abort below
    // cuts what remains.
    socket_->disconnectFromHost();
    WaitUntil([this] { return socket_->state() == QAbstractSocket::UnconnectedState; }, 1000, 10);
  }
  socket_->abort();
  closed_ = true;
}

bool TAgentClient::Send(const QByteArray& bytes, int limitMs) {
  if (socket_->write(bytes) != bytes.size()) return false;
  // closed_ ends the wait early, so the buffer is tested once more: bytes still waiting mean that
  // the request did not go out.
  return WaitUntil([this] { return socket_->bytesToWrite() == 0 || closed_; }, limitMs, 10) &&
         socket_->bytesToWrite() == 0;
}

QByteArray TAgentClient::ReadAvailable() { return socket_->bytesAvailable() > 0 ? socket_->readAll() : QByteArray(); }

void TAgentClient::LogReceived(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  const QString text = FromLatin2(bytes);
  // received_ gathers the replies of the whole exchange; Begin and Commit empty it.
  received_ += text;
  Log(QStringLiteral("Received from the server: [") + text + QStringLiteral("]"));
}

void TAgentClient::DrainSocket(QByteArray& text, int timeoutMs) {
  Log(QStringLiteral("Bezarult a socket, meg ellenorizzuk, hogy van-e benne valami, a timeout: ") +
      QString::number(timeoutMs) + QStringLiteral(" msec"));
  // timeoutMs is the upper limit; the usual end is a disconnected socket with an empty buffer.
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    const QByteArray more = ReadAvailable();
    if (!more.isEmpty()) {
      text += more;
      Log(QStringLiteral("Adat volt meg a pufferben: ") + QString::number(more.size()));
    }
    // A closed socket gets nothing more once its buffer is empty.
    if (deadline.hasExpired() || Terminating() ||
        (socket_->state() == QAbstractSocket::UnconnectedState && socket_->bytesAvailable() == 0))
      break;
    WaitForEvent(qMin<qint64>(10, deadline.remainingTime()));
  }
  Log(QStringLiteral("Letelt a timeout, nem olvasgatunk tovabb"));
}

// The last step of the reading conditions in DownloadUpdate and FetchPage: an open connection lets
// the wait go on, a closed one is emptied into data and ends it.
bool TAgentClient::DrainIfClosed(QByteArray& data) {
  if (!closed_) return false;
  DrainSocket(data, limits_.drainMs);
  return true;
}

// ---------------------------------------------------------------- file transfers

bool TAgentClient::Receive(const QString& remoteName, QIODevice* file, QByteArray* memory,
                           const ProgressHandler& progress) {
  // The caller passes either file or memory and leaves the other null; memory is used only when
  // file is null.
  if (!Begin()) return false;
  if (!Connect(limits_.longMs)) return false;
  Log(QStringLiteral("Socket connected, sending: getfile ") + remoteName);
  // Agent commands end with a zero byte.
  bool ok = Send(QByteArray("getfile ") + ToLatin2(remoteName) + '\0', limits_.longMs);
  Log(QStringLiteral("Waiting for answer..."));
  QByteArray buffer;
  bool header = false;
  qint64 size = 0;
  qint64 done = 0;
  while (ok && busy_ && !Terminating()) {
    const QByteArray piece = ReadAvailable();
    if (!piece.isEmpty()) {
      buffer += piece;
      if (memory)
        Log(QStringLiteral("Received bytes: %1, progress: %2 / %3").arg(piece.size()).arg(done + (header ? buffer.size() : 0)).arg(size));
      else
        Log(QStringLiteral("Received bytes: ") + QString::number(buffer.size()));
    }
    if (!header) {
      // Whole sizes below 2^45 have a zero lowest byte as a double, so the header starts at the
      // first zero byte and anything before it is dropped. It is decoded only once all eight bytes
      // are there.
      const int nul = buffer.indexOf('\0');
      if (nul >= 0 && buffer.size() - nul >= 8) {
        size = DecodeSizeHeader(buffer.mid(nul, 8));
        // What follows the header in the same piece is already file content and is handled just
        // below.
        buffer.remove(0, nul + 8);
        if (size < 0) {
          Log(QStringLiteral("Invalid size header"));
          ok = false;
          break;
        }
        Log(QStringLiteral("Size comes: ") + QString::number(size));
        header = true;
      }
    }
    if (header && !buffer.isEmpty()) {
      // Never more than announced: what comes after the count is not the file's.
      const qint64 take = qMin<qint64>(buffer.size(), size - done);
      if (take < buffer.size()) Log(QStringLiteral("Extra bytes dropped: ") + QString::number(buffer.size() - take));
      if (file) {
        if (file->write(buffer.constData(), take) != take) {
          Log(QStringLiteral("Cannot write the local file"));
          ok = false;
          break;
        }
      } else {
        memory->append(buffer.constData(), take);
      }
      done += take;
      buffer.clear();
      if (file) Log(QStringLiteral("Saved bytes: %1 (total: %2)").arg(take).arg(done));
      if (progress) progress(size, done);
    }
    // An announced size of 0 ends here without any content and counts as complete.
    if (header && done >= size) break;
    // Tested after the read, so bytes that arrived together with the closing are still taken.
    if (closed_) break;
    WaitForEvent(1000);
  }
  // The byte count decides: a connection closed after the last byte is a success, one closed
  // before it is not.
  const bool complete = ok && header && done == size;
  Finish();
  if (file) file->close();
  Log(QStringLiteral("File saved!"));
  if (!complete)
    Log(header ? QStringLiteral("Incomplete transfer: %1 of %2 bytes").arg(done).arg(size)
               : QStringLiteral("No size header received"));
  return complete && errorCode_ == 0;
}

bool TAgentClient::GetFile(const QString& remoteName, const QString& localPath, ProgressHandler progress) {
  if (localMode_) return false;
  QFile file(localPath);
  // The local file is emptied before connecting, so after a failure it holds nothing or only a
  // part; the result tells it from a whole one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    Log(QStringLiteral("Cannot create the local file: ") + localPath);
    return false;
  }
  return Receive(remoteName, &file, nullptr, progress);
}

bool TAgentClient::GetFileToMemory(const QString& remoteName, QByteArray& content, ProgressHandler progress) {
  // Cleared even in local mode, so old content cannot pass for an answer. After a broken transfer
  // it holds the part that came.
  content.clear();
  if (localMode_) return false;
  return Receive(remoteName, nullptr, &content, progress);
}

bool TAgentClient::Send(const QString& remoteName, QIODevice* file, const QByteArray* memory,
                        const ProgressHandler& progress) {
  if (!Begin()) return false;
  if (!Connect(limits_.longMs)) return false;
  Log(QStringLiteral("Socket connected, sending: putfile ") + remoteName);
  if (!Send(QByteArray("putfile ") + ToLatin2(remoteName) + '\0', limits_.longMs)) {
    Finish();
    return false;
  }
  // Taken once and announced to the server; the loop below sends exactly this many bytes or
  // reports failure.
  const qint64 size = file ? file->size() : memory->size();
  const QByteArray sizeHeader = EncodeSizeHeader(size);
  if (file) {
    Log(QStringLiteral("Now sending binary data..."));
  } else {
    Log(QStringLiteral("Now sending binary data from memory string..."));
    Log(QStringLiteral("SENDING FILE SIZE: ") + QString::fromLatin1(sizeHeader.toHex()) + QStringLiteral(" (") +
        QString::number(size) + QStringLiteral(")"));
  }
  // The size goes out before any content, as the eight bytes that Receive expects in the other
  // direction.
  if (socket_->write(sizeHeader) != sizeHeader.size()) {
    errorCode_ = -1;
    Finish();
    return false;
  }
  qint64 sent = 0;
  bool ok = true;
  while (busy_ && !Terminating()) {
    // One piece at a time, the next when the last has left, so progress
    // follows the wire and not a buffer.
    if (sent < size && socket_->bytesToWrite() == 0) {
      // 25000 bytes go out as pieces of 10240, 10240 and 4520.
      const qint64 want = qMin(kPiece, size - sent);
      const QByteArray piece = file ? file->read(want) : memory->mid(sent, want);
      if (piece.isEmpty()) {
        Log(QStringLiteral("Sended nothing :("));
        ok = false;  // the file shrank under us
        break;
      }
      // The length and the name only: the pieces are documents (scans, PDFs).
      Log(QStringLiteral("SENDING: %1 bytes of ").arg(piece.size()) + remoteName);
      // write answers -1 on error; taken as 0, nothing is counted and the closed_ test further
      // down decides.
      const qint64 taken = qMax<qint64>(0, socket_->write(piece));
      // The file has already moved past the whole piece, so it is set back to the first byte not
      // taken. The memory source needs no such step, being read by offset.
      if (file && taken < piece.size()) file->seek(sent + taken);
      if (taken > 0) {
        sent += taken;
        if (progress) progress(size, sent);
        Log(QStringLiteral("Sended ") + QString::number(sent) + QStringLiteral(" bytes"));
      }
    }
    // Replies are also read during the upload, and are logged and kept in received_.
    LogReceived(ReadAvailable());
    // All bytes must also have left the socket's buffer, as the connection is closed right after
    // the loop.
    if (sent >= size && socket_->bytesToWrite() == 0) break;
    if (closed_) break;
    WaitForEvent(1000);
  }
  // Unlike a download, an upload fails if the server closed before the end was seen, even when
  // each byte was handed over.
  const bool complete = ok && sent == size && socket_->bytesToWrite() == 0 && !closed_;
  Finish();
  if (file) file->close();
  Log(QStringLiteral("File saved!"));
  if (!complete) Log(QStringLiteral("Incomplete upload: %1 of %2 bytes").arg(sent).arg(size));
  return complete && errorCode_ == 0;
}

bool TAgentClient::PutFile(const QString& remoteName, const QString& localPath, ProgressHandler progress) {
  if (localMode_) return false;
  QFile file(localPath);
  // Opened before connecting, so an unreadable local file costs no connection.
  if (!file.open(QIODevice::ReadOnly)) {
    Log(QStringLiteral("Cannot open the local file: ") + localPath);
    return false;
  }
  return Send(remoteName, &file, nullptr, progress);
}

bool TAgentClient::PutFileFromMemory(const QString& remoteName, const QByteArray& content, ProgressHandler progress) {
  if (localMode_) return false;
  return Send(remoteName, nullptr, &content, progress);
}

// ---------------------------------------------------------------- commands

bool TAgentClient::TextCommand(const QByteArray& command, const QString& logText, const QString& doneText) {
  if (!Begin()) return false;
  if (!Connect(limits_.longMs)) return false;
  Log(logText);
  bool ok = Send(command + '\0', limits_.longMs);
  // This loop has no time limit, since a command may run long on the server. It ends when the
  // server closes, on Abort or when the program terminates.
  while (ok && busy_ && !Terminating()) {
    LogReceived(ReadAvailable());
    if (closed_) break;
    WaitForEvent(1000);
  }
  // Picks up what came in after the last read of the loop.
  LogReceived(ReadAvailable());
  Finish();
  Log(doneText);
  return ok && errorCode_ == 0;
}

bool TAgentClient::Exec(const QString& command) {
  return TextCommand(QByteArray("exec ") + ToLatin2(command), QStringLiteral("Socket connected, sending: exec ") + command,
                     QStringLiteral("Command executed!"));
}

bool TAgentClient::Reindex() {
  return TextCommand(QByteArray("reindex"), QStringLiteral("Socket connected, sending: reindex"),
                     QStringLiteral("Reindex executed!"));
}

bool TAgentClient::Commit(const QString& text) {
  // Prepares the state itself instead of calling Begin, so there is no local mode test here;
  // NotifyServerCommit makes that decision beforehand.
  errorCode_ = 0;
  busy_ = true;
  received_.clear();
  if (!Connect(limits_.longMs)) return false;
  Log(QStringLiteral("Socket connected, sending: commit"));
  if (Send(QByteArray("commit ") + ToLatin2(text) + '\0', limits_.longMs)) {
    // The result is left unused: a reply that does not come within commitReplyMs is no failure,
    // and errorCode_ alone decides what is returned.
    WaitUntil([this] { return socket_->bytesAvailable() > 0 || closed_ || !busy_; }, limits_.commitReplyMs, 1000);
    LogReceived(ReadAvailable());
  }
  Finish();
  Log(QStringLiteral("COMMIT executed!"));
  return errorCode_ == 0;
}

bool TAgentClient::LongAnswer() const { return errorCode_ == 0 && !Terminating(); }

bool TAgentClient::CommitInvoice(int restorePointId, const QString& action, const std::function<bool()>& isDone) {
  // The word becomes part of the command, so only these two are let through: backup with id 17
  // sends "commit invbackup 17".
  if (action != QLatin1String("backup") && action != QLatin1String("restore")) return false;
  if (!Begin()) return false;
  if (!Connect(limits_.longMs)) return false;
  const QString order = QStringLiteral("commit inv") + action + QLatin1Char(' ') + QString::number(restorePointId);
  Log(QStringLiteral("Socket connected, sending: ") + order);
  if (!Send(ToLatin2(order) + '\0', limits_.longMs)) {
    Finish();
    return false;
  }
  bool finished = false;
  const bool inTime = WaitUntil(
      [&] {
        // Three things end the wait besides the limit: the connection or the exchange is over,
        // isDone reports the work finished, or the agent answers anything at all. isDone is asked
        // again after each socket event and at least every restorePollMs, or every second if that
        // is longer.
        if (!busy_ || closed_) return true;
        // The assignment is meant: it notes for the log line below that isDone ended the wait.
        if (isDone && isDone()) return finished = true;
        if (socket_->bytesAvailable() > 0) {
          LogReceived(ReadAvailable());
          return true;
        }
        return false;
      },
      limits_.longMs, limits_.restorePollMs);
  // WaitUntil also returns false when the program is terminating, which is not a timeout and gets
  // no code.
  if (!inTime && !Terminating()) errorCode_ = -1;
  Finish();
  if (finished) Log(QStringLiteral("Restore point done: ") + QString::number(restorePointId));
  return inTime && LongAnswer();
}

// ---------------------------------------------------------------- probe

bool TAgentClient::Probe() {
  // Nothing has to be reached in local mode, so the probe succeeds without a connection.
  if (localMode_) return true;
  errorCode_ = 0;
  busy_ = true;
  const bool stood = Connect(limits_.longMs);
  Finish();
  return stood && errorCode_ == 0;
}

// ---------------------------------------------------------------- web requests

bool TAgentClient::CheckUpdateVersion() {
  if (!Begin()) return false;
  // 0 stands for no known build, so a failed check leaves no number from an earlier one.
  updateBuild_ = 0;
  // true tells only that a check was attempted; the outcome is in updateBuild_.
  if (!Connect(limits_.updateCheckMs)) return true;
  Log(QStringLiteral("Socket connected, sending: GET command to") + host_);
  Send("GET http://" + host_.toLatin1() + "/actver.php?sw=ledvik&mainver=8\r\n", limits_.updateCheckMs);
  Log(QStringLiteral("Waiting for answer..."));
  QByteArray answer;
  // The end of the answer is the closing of the connection. If the limit comes first, what has
  // arrived so far is parsed all the same.
  WaitUntil(
      [&] {
        answer += ReadAvailable();
        return closed_ || !busy_;
      },
      limits_.updateCheckMs, 1000);
  answer += ReadAvailable();
  Finish();
  Log(QStringLiteral("Update version received: ") + QString::fromLatin1(answer));
  // The whole answer has to be the number: any other character after it, a line break included,
  // gives 0.
  updateBuild_ = ParseBuildNumber(answer);
  return true;
}

bool TAgentClient::DownloadUpdate(const QString& path) {
  if (!Begin()) return false;
  content_.clear();
  // -1 means that no length line has been seen, 0 also stands for an unreadable one. VerifyUpdate
  // counts both as incomplete.
  contentLength_ = -1;
  httpStatus_ = 0;
  if (!Connect(limits_.longMs)) return false;
  Log(QStringLiteral("Socket connected, sending: GET file command to") + host_);
  const QByteArray request = "GET " + path.toLatin1() + " HTTP/1.1\r\nHost: " + host_.toLatin1() +
                             "\r\nUser-Agent: Mozilla 4.0\r\n\r\n";
  bool ok = Send(request, limits_.longMs);
  Log(QStringLiteral("Waiting for answer..."));
  QByteArray data;
  qint64 bodyStart = -1;
  const bool inTime = WaitUntil(
      [&] {
        // A request that could not be sent ends the wait on its first test, and ok then makes the
        // result false.
        if (!ok || !busy_) return true;
        const QByteArray piece = ReadAvailable();
        data += piece;
        if (bodyStart < 0) {
          // The head ends at its blank line; the body is what follows.
          const qint64 end = data.indexOf("\r\n\r\n");
          if (end < 0) {
            if (!piece.isEmpty())
              Log(QStringLiteral("Meg nem jott meg a header, a letoltott adat mennyisege: ") + QString::number(data.size()));
          } else {
            // Skips the four bytes of the blank line. bodyStart stays an offset into data, so the
            // body's progress is data.size() - bodyStart.
            bodyStart = end + 4;
            const QByteArray head = data.left(end);
            Log(QStringLiteral("Megjott a header: ") + QString::fromLatin1(head));
            const QList<QByteArray> lines = head.split('\n');
            // "HTTP/1.1 200 OK" gives 200; a first line of another shape gives 0.
            const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
            httpStatus_ = status.size() >= 2 && status[0].startsWith("HTTP/") ? status[1].toInt() : 0;
            for (const QByteArray& raw : lines) {
              const QByteArray line = raw.trimmed();
              // Header names are case-insensitive, so the line is compared in lower case; the
              // first match is used.
              if (!line.toLower().startsWith("content-length")) continue;
              const int colon = line.indexOf(':');
              bool number = false;
              const qint64 n = colon < 0 ? 0 : line.mid(colon + 1).trimmed().toLongLong(&number);
              contentLength_ = number && n >= 0 ? n : 0;
              Log(QStringLiteral("Letoltendo file meret: %1 byte").arg(contentLength_));
              break;
            }
          }
        } else if (!piece.isEmpty()) {
          Log(QStringLiteral("Update letoltese: %1 / %2").arg(data.size() - bodyStart).arg(contentLength_));
        }
        // Without a length line this is never met, and the wait ends by closing, Abort or the
        // limit.
        if (bodyStart >= 0 && contentLength_ >= 0 && data.size() - bodyStart >= contentLength_) {
          Log(QStringLiteral("Downloaded %1 bytes, needed %2 bytes, now running upgrade batch")
                  .arg(data.size() - bodyStart)
                  .arg(contentLength_));
          return true;
        }
        return DrainIfClosed(data);
      },
      limits_.longMs, 1000);
  if (!inTime && !Terminating()) errorCode_ = -1;
  if (bodyStart >= 0) {
    // Kept after a failure too, so content_ may hold a partial body; the return value and
    // contentLength_ show whether it is whole.
    content_ = data.mid(bodyStart);
    // Whatever follows the announced body is not the program's.
    if (contentLength_ >= 0 && content_.size() > contentLength_) content_.truncate(contentLength_);
  }
  Finish();
  Log(QStringLiteral("Update received size: %1 bytes").arg(content_.size()));
  return ok && inTime && LongAnswer();
}

bool TAgentClient::FetchPage(const QString& page, const QString& logText, const QString& doneText,
                             const QString& sizeText, const QString& errorText, const QString& localPath,
                             bool stripEof) {
  if (!Begin()) return false;
  content_.clear();
  if (!Connect(limits_.longMs)) return false;
  Log(logText);
  bool ok = Send("GET http://localhost" + page.toLatin1() + "\r\n\r\n", limits_.longMs);
  QByteArray data;
  const bool inTime = WaitUntil(
      [&] {
        if (!ok || !busy_) return true;
        const QByteArray piece = ReadAvailable();
        data += piece;
        // Searched in all the data and not just in the new piece, so a marker split over two reads
        // is still found.
        if (data.contains("%%EOF")) {
          Log(doneText);
          return true;
        }
        if (!piece.isEmpty())
          Log(QStringLiteral("Meg nem jott meg a header, a letoltott adat mennyisege: ") + QString::number(data.size()));
        return DrainIfClosed(data);
      },
      limits_.longMs, 1000);
  if (!inTime && !Terminating()) errorCode_ = -1;
  // content_ keeps the marker in any case; stripEof concerns only what is written to the file.
  content_ = data;
  Finish();
  Log(sizeText + QString::number(content_.size()) + QStringLiteral(" bytes"));
  QFile file(localPath);
  // The export closes with "%%EOF", which is no part of the text; a transfer
  // cut short keeps all it has.
  const QByteArray body = stripEof && data.endsWith("%%EOF") ? data.left(data.size() - 5) : data;
  // A file that cannot be written is only logged: the result speaks of the transfer.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size())
    Log(errorText + file.errorString());
  return ok && inTime && LongAnswer();
}

bool TAgentClient::GetContractPdf(int locationId, const QString& localPath) {
  if (localMode_) return false;
  const QString id = QString::number(locationId);
  // stripEof is false because %%EOF is part of the PDF format and has to stay in the file.
  return FetchPage(QStringLiteral("/ctr_fill.php?id=") + id + QStringLiteral("&getfilenow=1"),
                   QStringLiteral("Socket connected, sending: GET ctr_fill.php?id=") + id +
                       QStringLiteral("&getfilenow=1 to Nodrel server"),
                   QStringLiteral("Downloaded PDF file successfully for location: ") + id,
                   QStringLiteral("PDF received size: "), QStringLiteral("Saving PDF Exception: "), localPath, false);
}

bool TAgentClient::GetTxtExport(const QString& kind, const QString& localPath) {
  if (localMode_) return false;
  // The kind goes into a request line: a plain word only.
  if (!IsPlainWord(kind)) {
    Log(QStringLiteral("Invalid export kind: ") + kind);
    return false;
  }
  return FetchPage(QStringLiteral("/txt_export.php?kind=") + kind,
                   QStringLiteral("Socket connected, sending: GET txt_export.php?kind=") + kind +
                       QStringLiteral(" to Nodrel server"),
                   QStringLiteral("Downloaded TXT file successfully: ") + kind, QStringLiteral("TXT received size: "),
                   QStringLiteral("Saving TXT Exception: "), localPath, true);
}

bool NotifyServerCommit(const QString& text, const CommitContext& context) {
  // true when there is nobody to notify, so callers need not tell this case from a delivered
  // commit.
  if (context.localMode || context.noCommit) return true;
  // A client for this one exchange, without an owner. A failed connect can leave this function as
  // an AgentSocketError, and the client is cleaned up on that way too.
  TAgentClient client(QStringLiteral("localhost"), context.agentPort, context.localMode);
  return client.Commit(text);
}

}  // namespace ledvik
