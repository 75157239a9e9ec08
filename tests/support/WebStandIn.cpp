/*
 * Answers one request per Serve call. The target is cut to path and query and looked up among the
 * pages the test set, and the page goes out bare or behind an HTTP head. SetPage, Requests and
 * Serve share the page table and request list, so each takes the mutex.
 */
#include "tests/support/WebStandIn.h"

#include <QRegularExpression>

namespace ledvik::test {

WebStandIn::WebStandIn() { StartServing(); }

// Stops here, while the mutex and the containers Serve uses still exist; the base destructor runs
// after they are gone.
WebStandIn::~WebStandIn() { Stop(); }

void WebStandIn::SetPage(const QString& path, const Page& page) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_.insert(path, page);
}

QStringList WebStandIn::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void WebStandIn::Serve(int fd) {
  QByteArray buffer;
  if (!ReadUntil(fd, buffer, "\r\n")) return;
  const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
  const bool http = QRegularExpression(QStringLiteral(" HTTP/1\\.[01]$")).match(QString::fromLatin1(line)).hasMatch();
  if (http && !ReadUntil(fd, buffer, "\r\n\r\n")) return;
  // "GET http://host/path?query" or "GET /path HTTP/1.1".
  QString target = QString::fromLatin1(line).section(QLatin1Char(' '), 1, 1);
  static const QRegularExpression absolute(QStringLiteral("^http://[^/]*"));
  target.remove(absolute);
  Page page;
  bool found = false;
  {
    // The page is copied out under the lock, so sending and holding happen without it.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.append(QString::fromLatin1(line));
    found = pages_.contains(target);
    if (found) page = pages_.value(target);
  }
  if (!http) {
    if (found) SendAll(fd, page.body);
  } else if (!found) {
    SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  } else {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (page.contentLength)
      head += "Content-Length: " + QByteArray::number(page.announced >= 0 ? page.announced : page.body.size()) + "\r\n";
    SendAll(fd, head + "\r\n" + page.body);
  }
  if (page.hold) WaitForClose(fd);
}

}  // namespace ledvik::test
