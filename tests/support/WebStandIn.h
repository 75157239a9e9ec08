#pragma once
// Stand-in for the plain web pages the program asks for: the maker's update
// endpoint (build number, program, signature) and Nodrel's pages (contract
// PDF, text export). A one-line request ("GET <address>" CR LF) gets the bare
// document; an HTTP/1.1 request gets a status line, a Content-Length (unless
// told otherwise) and the body. Requests are recorded as received.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <mutex>

#include "tests/support/LoopbackServer.h"

namespace ledvik::test {

class WebStandIn : public LoopbackServer {
 public:
  struct Page {
    QByteArray body;
    bool contentLength = true;  // HTTP answers: announce the size
    qint64 announced = -1;      // a Content-Length other than the body's
    bool hold = false;          // keep the connection open after the body
  };

  WebStandIn();
  ~WebStandIn() override;

  // path with its query, as it follows the host in the request's address.
  void SetPage(const QString& path, const Page& page);
  QStringList Requests() const;  // first lines, as received

 protected:
  void Serve(int fd) override;

 private:
  mutable std::mutex mutex_;
  QHash<QString, Page> pages_;
  QStringList requests_;
};

}  // namespace ledvik::test
