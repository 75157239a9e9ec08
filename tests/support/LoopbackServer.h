#pragma once
// A TCP server on 127.0.0.1 (a free port the kernel picks) for the stand-in
// peers: an accept thread and one thread per connection, so a peer that holds
// one connection open never blocks the next. The destructor of a derived
// class must call Stop(), which shuts every open connection and joins all.
#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ledvik::test {

class LoopbackServer {
 public:
  LoopbackServer();
  virtual ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  int Connections() const { return connections_; }
  // Blocks until every accepted connection has been served (a peer works on
  // after the client has gone, as a real one would).
  void WaitIdle();

 protected:
  void StartServing();
  void Stop();
  // Serves one connection; the socket is closed after it returns.
  virtual void Serve(int fd) = 0;

  // Socket helpers for Serve: false when the peer went away or Stop began.
  static bool SendAll(int fd, const QByteArray& bytes);
  // Reads into buffer until it contains marker; false on close first.
  static bool ReadUntil(int fd, QByteArray& buffer, const QByteArray& marker);
  // Reads into buffer until it holds at least count bytes.
  static bool ReadCount(int fd, QByteArray& buffer, qsizetype count);
  // Blocks until the peer closes or Stop begins.
  static void WaitForClose(int fd);

 private:
  void AcceptLoop();

  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> open_;
  std::condition_variable idle_;
};

}  // namespace ledvik::test
