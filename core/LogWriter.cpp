/*
 * Carries log lines from producer threads to a file in two stages. Log() formats a line on the
 * caller's thread and puts it in the mailbox under mailboxMutex_; the writer thread swaps the
 * whole mailbox out, moves the lines into its ring and writes one ring line per pass. The ring's
 * contents, the file descriptor and the day stamp are worked on by the writer thread alone and so
 * need no lock. Switching file logging on or off also goes through the mailbox, so the file is
 * opened and closed on the writer thread.
 */
#include "core/LogWriter.h"

#include "core/Basics.h"
#include "core/Constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ledvik {

namespace {

// Takes off one mark only: "--APPEND" becomes "-APPEND" and matches no switch.
QString StripSwitchMark(const QString& parameter) {
  if (parameter.startsWith(QLatin1Char('-')) || parameter.startsWith(QLatin1Char('/')))
    return parameter.mid(1);
  return parameter;
}

// A failure while preparing the log file; name() is what the report shows.
class LogFileError : public std::runtime_error {
 public:
  LogFileError(const char* name, const QString& message)
      : std::runtime_error(message.toStdString()), name_(name) {}
  const char* name() const { return name_; }

 private:
  // A bare pointer, not a copy, so the name passed in must outlive the error; the throws here use
  // string literals.
  const char* name_;
};

// Reads errno, so it has to run before another system call can change it.
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

int QueueSlotsFrom(TParamProcessObj& params) {
  QString text;
  if (!params.GetValue(QStringLiteral("LOGCOUNT"), &text))
    return TLogWriterThread::kDefaultQueueSlots;
  const int slotCount = StrToIntDef(text, TLogWriterThread::kDefaultQueueSlots);
  // LOGCOUNT=5 is raised to 10 slots.
  return std::max(slotCount, TLogWriterThread::kMinQueueSlots);
}

}  // namespace

// --- TParamProcessObj -------------------------------------------------------

TParamProcessObj::TParamProcessObj(const QStringList& arguments) : unconsumed_(arguments) {}

bool TParamProcessObj::Has(const QString& name) {
  const QString wanted = name.toUpper();
  for (qsizetype i = 0; i < unconsumed_.size(); ++i) {
    if (StripSwitchMark(unconsumed_[i]).toUpper() == wanted) {
      unconsumed_.removeAt(i);
      consumed_.append(wanted);
      return true;
    }
  }
  // A switch consumed earlier still answers true from the second list, so asking twice gives the
  // same answer.
  return consumed_.contains(wanted);
}

bool TParamProcessObj::HasAny(const QStringList& names) {
  for (const QString& name : names)
    if (Has(name)) return true;
  return false;
}

bool TParamProcessObj::GetValue(const QString& name, QString* value) {
  // The two-character forms come first: with ":" tried earlier, "LOGCOUNT:=50" would give "=50".
  static const QStringList separators{":=", "=:", ":", "="};
  value->clear();
  for (qsizetype i = 0; i < unconsumed_.size(); ++i) {
    const QString parameter = StripSwitchMark(unconsumed_[i]);
    if (!parameter.startsWith(name, Qt::CaseInsensitive)) continue;
    QString found;
    bool takesNext = false;
    if (parameter.size() > name.size()) {
      const QString rest = parameter.mid(name.size());
      for (const QString& separator : separators) {
        if (rest.startsWith(separator)) {
          found = rest.mid(separator.size());
          break;
        }
      }
    } else if (i + 1 < unconsumed_.size()) {
      found = unconsumed_[i + 1];
      takesNext = true;
    }
    // Also passes over a longer name that merely begins the same: "LOGCOUNTER" leaves "ER", which
    // starts with no separator, so nothing was found.
    if (found.isEmpty()) continue;
    *value = found;
    consumed_.append(parameter.toUpper());
    unconsumed_.removeAt(i);
    // The first removal moved the value down to index i, so the same index removes it.
    if (takesNext) unconsumed_.removeAt(i);
    return true;
  }
  return false;
}

// --- TLogMsgContainer -------------------------------------------------------

TLogMsgContainer::TLogMsgContainer(int slotCount) : ring_(static_cast<size_t>(slotCount)) {}

bool TLogMsgContainer::Push(QByteArray line) {
  ring_[static_cast<size_t>(write_)] = std::move(line);
  write_ = (write_ + 1) % Slots();
  // Equal indexes mean an empty ring, so a full one cannot be told apart. With 10 slots, nine
  // lines fit; the tenth push brings write_ round to read_, and the ring is cleared.
  if (write_ != read_) return true;
  for (QByteArray& slot : ring_) slot = QByteArray();
  write_ = read_ = 0;
  return false;
}

bool TLogMsgContainer::Empty() const { return read_ == write_; }

bool TLogMsgContainer::Pop(QByteArray* line) {
  if (read_ == write_) return false;
  *line = std::move(ring_[static_cast<size_t>(read_)]);
  ring_[static_cast<size_t>(read_)] = QByteArray();
  read_ = (read_ + 1) % Slots();
  return true;
}

// --- TLogWriterThread -------------------------------------------------------

namespace {

// Runs while the writer is being constructed, before its thread exists; the flags are set here and
// the result sizes the ring.
int ReadSwitches(LogWriterOptions& options, bool* debugStr, bool* raise, bool* append) {
  TParamProcessObj params(options.arguments);
  *debugStr = params.HasAny({"DEBUGSTR", "STRDEBUG", "DEBUGVIEW"});
  *raise = params.HasAny({"RAISE", "HIBAKERES", "NOEXCEPT", "ISDEBUG"});
  *append = params.HasAny({"APPEND", "APPENDLOG"});
  // Accepted for compatibility; there is no screen log to feed.
  params.HasAny({"SCRLOG", "SCRDEBUG"});
  params.Has(QStringLiteral("PACKETLOG"));
  QString ignored;
  params.GetValue(QStringLiteral("SCRLOGCOUNT"), &ignored);
  return QueueSlotsFrom(params);
}

}  // namespace

// Members are initialized in the order the class declares them: options_, the three flags with
// their defaults, then queue_, whose initializer fills the flags through ReadSwitches(). If the
// flags were declared after queue_, their defaults would wipe out what the switches set.
TLogWriterThread::TLogWriterThread(LogWriterOptions options)
    : options_(std::move(options)),
      queue_(ReadSwitches(options_, &debugStr_, &raise_, &append_)) {
  const QString folder = options_.folder.isEmpty() ? DataFolder() : options_.folder;
  const qint64 pid = options_.processId ? options_.processId : ::getpid();
  fileName_ = folder + QStringLiteral("/Ledvik") + QString::number(pid) + QStringLiteral(".log");
  // Set without the mutex, which is fine only because the thread that reads it starts below.
  held_ = options_.startHeld;
  // The mailbox exists before the thread does, so nothing posted from here on is lost.
  thread_ = std::thread([this] { Execute(); });
}

TLogWriterThread::~TLogWriterThread() { Stop(); }

QDateTime TLogWriterThread::Now() const {
  return options_.clock ? options_.clock() : QDateTime::currentDateTime();
}

QByteArray TLogWriterThread::FormatLine(const QString& text) {
  // The id is the calling thread's, so a producer's line has to be formatted before it is handed
  // over.
  return FormatLine(text, Now(), static_cast<quint64>(::gettid()));
}

QByteArray TLogWriterThread::FormatLine(const QString& text, const QDateTime& time,
                                        quint64 threadId) {
  const QByteArray id = QByteArray::number(threadId);
  int width = threadIdWidth_.load(std::memory_order_relaxed);
  // The shared width only grows. A failed exchange reloads width, and the loop ends once the id
  // fits or the new width is stored.
  while (id.size() > width &&
         !threadIdWidth_.compare_exchange_weak(width, static_cast<int>(id.size()))) {
  }
  // After a successful exchange the local width is still the old one. For id 12345 and width 4,
  // the exchange stores 5 and this line brings the local value to 5; a later id 678 is then padded
  // to "678__".
  width = std::max(width, static_cast<int>(id.size()));
  QByteArray line;
  line.reserve(24 + width + text.size());
  line += '[';
  line += time.time().toString(QStringLiteral("hh:mm:ss:zzz")).toLatin1();
  line += "][";
  line += id.leftJustified(width, '_');
  line += "]:";
  line += text.toUtf8();
  line += "\r\n";
  return line;
}

void TLogWriterThread::DebugOutput(const QByteArray& bytes) const {
  if (options_.debugOutput) {
    options_.debugOutput(bytes);
    return;
  }
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

void TLogWriterThread::ErrorMsg(const QString& text) {
  DebugOutput(FormatLine(QStringLiteral("TLogWriterThread.ErrorMsg:=") + text));
}

void TLogWriterThread::Log(const QString& text) {
  // Read once, so one call keeps to one decision. Under DEBUGSTR lines still go to the debug
  // output while the file is off.
  const bool fileOn = active_.load() && accepting_.load();
  if (!fileOn && !debugStr_) return;
  try {
    QByteArray line = FormatLine(text);
    if (debugStr_) DebugOutput(line);
    if (!fileOn) return;
    if (line.size() > kMaxLineBytes) {
      line.truncate(kMaxLineBytes);
      // Overwrites the last 7 bytes, so a cut line is exactly kMaxLineBytes long and still ends in
      // CR LF. The debug output above got it uncut.
      std::memcpy(line.data() + kMaxLineBytes - 7, "\r\n...\r\n", 7);
    }
    Post(Message{Message::Kind::Line, std::move(line)});
  } catch (const std::bad_alloc& error) {
    ErrorMsg(QStringLiteral("Warning GetMem(pmsg,iLength) EXCEPT: ") +
             QString::fromLatin1(error.what()));
    SetActive(false);
  }
}

void TLogWriterThread::SetActive(bool on) {
  // Only a real change posts a message; repeating the current state does nothing.
  if (active_.exchange(on) == on) return;
  Post(Message{Message::Kind::State, {}, on});
}

void TLogWriterThread::Post(Message message) {
  {
    std::lock_guard lock(mailboxMutex_);
    // Tested under the mutex that Stop() holds while clearing it, so a message is either in the
    // mailbox before the stop or refused.
    if (!accepting_.load()) return;
    mailbox_.push_back(std::move(message));
  }
  wake_.notify_one();
}

void TLogWriterThread::Release() {
  {
    std::lock_guard lock(mailboxMutex_);
    held_ = false;
  }
  wake_.notify_one();
}

// May be called again, as the destructor does: the join is skipped once the thread is gone. It
// must not run on the writer thread, which cannot join itself.
void TLogWriterThread::Stop() {
  {
    std::lock_guard lock(mailboxMutex_);
    stopRequested_ = true;
    accepting_ = false;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TLogWriterThread::ReportFileError(const std::exception& error) {
  const auto* fileError = dynamic_cast<const LogFileError*>(&error);
  DebugOutput(FormatLine(QStringLiteral("TLogWriterThread.SetLogFile - EXCEPT ") +
                         QString::fromLatin1(fileError ? fileError->name() : "Exception") +
                         QLatin1Char(' ') + QString::fromStdString(error.what())));
}

void TLogWriterThread::Execute() {
  try {
    SetLogFile();
    std::vector<Message> messages;
    for (;;) {
      // One line per pass, then whatever producers handed over meanwhile.
      QByteArray line;
      const bool wrote = queue_.Pop(&line);
      if (wrote) WriteRaw(line);
      bool stopping = false;
      {
        std::unique_lock lock(mailboxMutex_);
        // After a write the wait passes at once, so the ring keeps draining; the writer sleeps
        // only when ring and mailbox are both empty, or while held. A stop overrides the hold.
        wake_.wait(lock, [&] {
          return stopRequested_ || (!held_ && (wrote || !mailbox_.empty()));
        });
        // The swap keeps the lock short: formatting, ring work and disk writes happen after it is
        // released.
        messages.swap(mailbox_);
        stopping = stopRequested_;
      }
      // Stopping with two lines in the mailbox takes three passes: the first moves both into the
      // ring, the second writes one, the third writes the other and finds nothing left.
      const bool tookNothing = messages.empty();
      TakeMessages(messages);
      messages.clear();
      // Everything handed over before Stop() reaches the file first.
      if (stopping && tookNothing && queue_.Empty()) break;
    }
  } catch (const LogFileError& error) {  // raised again under RAISE: the writer ends
    ReportFileError(error);
  } catch (const std::exception& error) {
    DebugOutput(FormatLine(QStringLiteral("TLogWriterThread.Execute - EXCEPT ") +
                           QString::fromStdString(error.what())));
  } catch (...) {
    DebugOutput(FormatLine(QStringLiteral("TLogWriterThread.Execute - EXCEPT")));
  }
  // A writer that ended takes nothing more; producers go on unharmed.
  accepting_ = false;
  CloseFile();
}

void TLogWriterThread::TakeMessages(std::vector<Message>& messages) {
  bool lostReported = false;
  for (Message& message : messages) {
    if (message.kind == Message::Kind::State) {
      // The message is only a prompt: SetLogFile() reads active_ itself, so it follows the newest
      // state, not the one posted.
      SetLogFile();
      continue;
    }
    const QDateTime now = Now();
    const qint64 day = now.date().toJulianDay();
    // The stamp starts at 0, so the first line of a run also brings a NEW_DAY line. It goes
    // straight to the file, not through the ring.
    if (day != dayStamp_) {
      dayStamp_ = day;
      WriteRaw(FormatLine(QStringLiteral(" NEW_DAY :=") +
                              now.toString(QStringLiteral("yyyy. MM. dd. H:mm:ss")),
                          now, static_cast<quint64>(::gettid())));
    }
    // The whole batch enters the ring before the next write, so a batch larger than the free slots
    // loses lines even when the disk is quick. The warning is written once per batch.
    if (!queue_.Push(std::move(message.line)) && !lostReported) {
      lostReported = true;
      WriteRaw(FormatLine(QStringLiteral(" WARNING: ****** LOG LOST ****** ")));
    }
  }
}

void TLogWriterThread::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TLogWriterThread::SetLogFile() {
  CloseFile();
  if (!active_.load()) return;
  try {
    const QString folder = QFileInfo(fileName_).path();
    const QByteArray path = QFile::encodeName(fileName_);
    // Without APPEND the file is removed at the start and again whenever logging is switched back
    // on; a file that does not exist is no error.
    if (!append_ && ::unlink(path.constData()) != 0 && errno != ENOENT)
      throw LogFileError("EFCreateError", QStringLiteral("Cannot delete file \"%1\". %2")
                                              .arg(fileName_, SystemError()));
    DebugOutput(QFile::encodeName(folder) + "\r\n");
    if (!QDir().mkpath(folder))
      throw LogFileError("EFCreateError",
                         QStringLiteral("Cannot create folder \"%1\"").arg(folder));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
      throw LogFileError("EFOpenError", QStringLiteral("Cannot open file \"%1\". %2")
                                            .arg(fileName_, SystemError()));
    ::fchmod(fd, 0600);  // an appended file of an older run keeps no wider mode
    fd_ = fd;
  } catch (const LogFileError& error) {
    // Thrown again, the error leaves Execute()'s loop and ends the writer. Otherwise the writer
    // lives on with fd_ at -1, and WriteRaw() drops lines until logging is switched off and on
    // again.
    if (raise_) throw;
    ReportFileError(error);
  }
}

void TLogWriterThread::WriteRaw(const QByteArray& bytes) {
  if (fd_ < 0 || !active_.load()) return;
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  // write() may take only part of the bytes, so the rest is offered again; an interrupted call is
  // simply repeated.
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // Posts to the mailbox, so WriteRaw() must never be called with mailboxMutex_ held. The
      // State message then closes the file; during a stop it is refused and Execute() closes the
      // file at its end.
      SetActive(false);
      return;
    }
    data += written;
    left -= written;
  }
}

// --- the writer ledvik::Log() feeds ----------------------------------------

namespace {
std::unique_ptr<TLogWriterThread>& RunningWriter() {
  static std::unique_ptr<TLogWriterThread> writer;
  return writer;
}
}  // namespace

TLogWriterThread* StartLogWriter(LogWriterOptions options) {
  StopLogWriter();
  RunningWriter() = std::make_unique<TLogWriterThread>(std::move(options));
  // Routed only once the writer is fully built, since producers may call it from this moment on.
  detail::RouteLogTo(RunningWriter().get());
  return RunningWriter().get();
}

// The pointer has no lock of its own, so this belongs on the thread that starts and stops the
// writer.
QString RunningLogFileName() { return RunningWriter() ? RunningWriter()->LogFileName() : QString(); }

// The order matters: routing ends first, then the waiting lines are written, then the object goes.
// Resetting it earlier would leave Log() calling a destroyed writer.
void StopLogWriter() {
  if (!RunningWriter()) return;
  detail::RouteLogTo(nullptr);  // waits for producers inside Log()
  RunningWriter()->Stop();
  RunningWriter().reset();
}

}  // namespace ledvik
