#pragma once
// The log writer: producers on any thread format a line ("[hh:mm:ss:zzz][tid_]:text"
// CR LF) and hand it over; one writer thread owns the log file
// ("Ledvik" + process id + ".log" in the data folder, owner-only) and a fixed
// ring of waiting lines. When producers outrun it, the ring is dropped whole and
// " WARNING: ****** LOG LOST ****** " takes its place. Nothing the logger does
// wrong ever reaches a producer: a failed file ends file logging, not the program.
//
// Created and stopped explicitly: StartLogWriter()/StopLogWriter() by the program
// entry (ledvik::Log() then feeds it), or a TLogWriterThread of their own in tests.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ledvik {

// Reads the command line's switches; a switch may start with "/" or "-" and
// ignores letter case. Every switch found is consumed, so it counts once.
class TParamProcessObj {
 public:
  explicit TParamProcessObj(const QStringList& arguments);  // program path first
  bool Has(const QString& name);
  bool HasAny(const QStringList& names);
  // "NAME=value", "NAME:value", "NAME:=value", "NAME=:value" or "NAME value".
  bool GetValue(const QString& name, QString* value);

 private:
  QStringList unconsumed_;
  QStringList consumed_;  // upper-cased, without the leading "/" or "-"
};

// The writer's ring of waiting lines: N slots, at most N - 1 lines. A push that
// fills the last slot drops every line held, the new one too, and answers false.
class TLogMsgContainer {
 public:
  explicit TLogMsgContainer(int slotCount);
  bool Push(QByteArray line);
  bool Pop(QByteArray* line);
  bool Empty() const;
  int Slots() const { return static_cast<int>(ring_.size()); }

 private:
  std::vector<QByteArray> ring_;
  int write_ = 0;
  int read_ = 0;
};

struct LogWriterOptions {
  QStringList arguments;  // program path and parameters, for the switches
  QString folder;         // empty: DataFolder()
  qint64 processId = 0;   // 0: this process
  std::function<QDateTime()> clock;                     // empty: local time now
  std::function<void(const QByteArray&)> debugOutput;  // empty: standard error
  bool startHeld = false;  // tests: the writer takes nothing until Release() or Stop()
};

class TLogWriterThread {
 public:
  static constexpr qsizetype kMaxLineBytes = 2097152;
  static constexpr int kDefaultQueueSlots = 1000;
  static constexpr int kMinQueueSlots = 10;

  explicit TLogWriterThread(LogWriterOptions options);
  ~TLogWriterThread();
  TLogWriterThread(const TLogWriterThread&) = delete;
  TLogWriterThread& operator=(const TLogWriterThread&) = delete;

  // Any thread. Formats, copies and hands over; never waits for the disk.
  void Log(const QString& text);
  QByteArray FormatLine(const QString& text);
  QByteArray FormatLine(const QString& text, const QDateTime& time, quint64 threadId);
  // To the debugger output only.
  void ErrorMsg(const QString& text);
  // File logging on or off; the writer closes the file, and reopens it when on.
  void SetActive(bool on);
  bool Active() const { return active_.load(); }

  void Release();
  // Writes every line handed over before the call, closes the file and ends
  // the writer thread. Later Log() calls are ignored.
  void Stop();

  const QString& LogFileName() const { return fileName_; }
  int QueueSlots() const { return queue_.Slots(); }
  bool DebugStrOn() const { return debugStr_; }
  bool RaiseOn() const { return raise_; }
  bool AppendOn() const { return append_; }

 private:
  struct Message {
    enum class Kind { Line, State } kind;
    QByteArray line;  // Line
    bool on = false;  // State
  };

  void Post(Message message);
  void Execute();
  void TakeMessages(std::vector<Message>& messages);
  void SetLogFile();
  void ReportFileError(const std::exception& error);
  void CloseFile();
  void WriteRaw(const QByteArray& bytes);
  void DebugOutput(const QByteArray& bytes) const;
  QDateTime Now() const;

  LogWriterOptions options_;
  QString fileName_;
  bool debugStr_ = false;
  bool raise_ = false;
  bool append_ = false;
  std::atomic<bool> active_{true};    // file logging on
  std::atomic<bool> accepting_{true}; // the writer takes lines
  std::atomic<int> threadIdWidth_{4};

  // Writer thread only.
  TLogMsgContainer queue_;
  int fd_ = -1;
  qint64 dayStamp_ = 0;

  // The hand-over point between producers and the writer.
  std::mutex mailboxMutex_;
  std::condition_variable wake_;
  std::vector<Message> mailbox_;
  bool held_ = false;
  bool stopRequested_ = false;

  std::thread thread_;
};

// The writer ledvik::Log() feeds. Start replaces any writer started before.
TLogWriterThread* StartLogWriter(LogWriterOptions options);
void StopLogWriter();
// This run's log file (the error report attaches it); empty while none runs.
QString RunningLogFileName();

namespace detail {
// Log.cpp's routing; StartLogWriter and StopLogWriter call it.
void RouteLogTo(TLogWriterThread* writer);
}  // namespace detail

}  // namespace ledvik
