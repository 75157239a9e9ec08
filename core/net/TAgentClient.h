#pragma once
// One socket operation at a time against Nodrel's server agent (file get and
// put with the 8-byte size header, commands, re-index, change notices,
// restore-point orders, the probe) or a plain web request on the web port
// (update check and download, contract PDF, printing-house text export).
// Every operation waits inside a nested event loop, so the interface stays
// live and Abort may be called from within the wait; each answers a boolean
// and keeps the last error code (0 none, -1 time limit or header not sent,
// else the socket error). In local mode nothing connects.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>

class QTcpSocket;
class QIODevice;

namespace ledvik {

// A connection that could not be made before the tunnel wait has switched
// socket errors to codes (SetIgnoreSocketError); the update check catches it.
class AgentSocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The 8-byte size header: the count as a little-endian IEEE-754 double.
QByteArray EncodeSizeHeader(qint64 size);
// The whole part of the header's count; -1 when it is no count at all.
qint64 DecodeSizeHeader(const QByteArray& header);
// The update check's answer read as a decimal number: leading blanks and a
// sign allowed, anything else (a line break too) gives 0.
int ParseBuildNumber(const QByteArray& text);
// Why an operation failed, for the operator, from its ErrorCode(): what the
// code means and the code itself.
QString AgentErrorText(int errorCode);

class TAgentClient : public QObject {
  Q_OBJECT
 public:
  using ProgressHandler = std::function<void(qint64 total, qint64 done)>;

  // How long each kind of exchange may wait for the agent; tests shorten them.
  struct Limits {
    int commitReplyMs = 3000;
    int updateCheckMs = 3000;
    int longMs = 60000;      // restore-point order, downloads, probe, connecting
    int drainMs = 1000;
    int restorePollMs = 100;
  };

  TAgentClient(const QString& host, int port, bool localMode, QObject* owner = nullptr);
  ~TAgentClient() override;

  void SetLimits(const Limits& limits) { limits_ = limits; }

  bool GetFile(const QString& remoteName, const QString& localPath, ProgressHandler progress = {});
  bool GetFileToMemory(const QString& remoteName, QByteArray& content, ProgressHandler progress = {});
  bool PutFile(const QString& remoteName, const QString& localPath, ProgressHandler progress = {});
  bool PutFileFromMemory(const QString& remoteName, const QByteArray& content, ProgressHandler progress = {});
  bool Exec(const QString& command);
  bool Reindex();
  // Does not look at local mode; NotifyServerCommit does.
  bool Commit(const QString& text);
  // "backup" or "restore"; isDone is asked until it says the agent finished.
  bool CommitInvoice(int restorePointId, const QString& action, const std::function<bool()>& isDone);
  bool CheckUpdateVersion();
  // Fetches a file of the update host over HTTP/1.1 into Content().
  bool DownloadUpdate(const QString& path = QStringLiteral("/releases/ledvik.exe"));
  bool GetContractPdf(int locationId, const QString& localPath);
  bool GetTxtExport(const QString& kind, const QString& localPath);
  bool Probe();
  void Abort();

  int ErrorCode() const { return errorCode_; }
  int UpdateBuild() const { return updateBuild_; }
  const QByteArray& Content() const { return content_; }
  // Of the last download: the announced Content-Length (-1 none) and the status code.
  qint64 ContentLength() const { return contentLength_; }
  int HttpStatus() const { return httpStatus_; }
  // Every text the agent sent during the last operation.
  const QString& ReceivedText() const { return received_; }

  void Log(const QString& text);

  // Process-wide switches: the program terminating ends every wait; once the
  // tunnel wait has set it, a failed connection answers its code instead of raising.
  static void SetTerminating(bool terminating);
  static bool Terminating();
  static void SetIgnoreSocketError(bool ignore);

 signals:
  void LogLine(const QString& line);  // the service window's console
  void Wake();

 private:
  enum class Kind { GetFile, PutFile, Exec, Reindex, Commit, CommitInvoice, UpdateCheck, Download, Page, Probe };

  bool Begin();
  bool Connect(int limitMs);
  void Finish();
  bool Send(const QByteArray& bytes, int limitMs);
  // Runs the event loop until done(), the limit (ms, <0 none), termination or
  // an abort; wakes on every socket event and at least every pollMs.
  bool WaitUntil(const std::function<bool()>& done, qint64 limitMs, int pollMs = 1000);
  void WaitForEvent(qint64 maxMs);
  QByteArray ReadAvailable();
  void LogReceived(const QByteArray& bytes);
  void DrainSocket(QByteArray& text, int timeoutMs);
  // A web answer ends with the connection: takes the rest and says so.
  bool DrainIfClosed(QByteArray& data);
  bool Receive(const QString& remoteName, QIODevice* file, QByteArray* memory, const ProgressHandler& progress);
  bool Send(const QString& remoteName, QIODevice* file, const QByteArray* memory, const ProgressHandler& progress);
  bool TextCommand(const QByteArray& command, const QString& logText, const QString& doneText);
  bool FetchPage(const QString& page, const QString& logText, const QString& doneText, const QString& sizeText,
                 const QString& errorText, const QString& localPath, bool stripEof);
  bool LongAnswer() const;

  QString host_;
  int port_;
  bool localMode_;
  Limits limits_;
  QTcpSocket* socket_;
  int errorCode_ = 0;
  bool busy_ = false;
  bool closed_ = true;
  int updateBuild_ = 0;
  QByteArray content_;
  qint64 contentLength_ = -1;
  int httpStatus_ = 0;
  QString received_;
};

// Announces a change of one of Nodrel's records ("locations " + id and the
// like) to the agent behind the tunnel; true at once in local mode or with "/NOCOMMIT".
struct CommitContext {
  bool localMode = false;
  bool noCommit = false;
  int agentPort = 0;
};
bool NotifyServerCommit(const QString& text, const CommitContext& context);

}  // namespace ledvik
