/*
 * Runs an accept thread that hands each connection to a thread of its own, which calls the derived
 * class's Serve and then closes the socket. The mutex guards the list of open sockets, which
 * WaitIdle watches and Stop shuts down. A derived class calls StartServing once it is ready to
 * serve, and Stop before its own members go.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace ledvik::test {

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port is left at zero, so the kernel picks a free one at bind and getsockname reads it
  // back.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("stand-in: cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  ::fcntl(listener_, F_SETFL, O_NONBLOCK);  // accept never blocks under the lock
}

LoopbackServer::~LoopbackServer() {
  Stop();
  if (listener_ >= 0) ::close(listener_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

// Kept out of the constructor because a thread started there could call Serve before the derived
// object exists.
void LoopbackServer::StartServing() { acceptor_ = std::thread([this] { AcceptLoop(); }); }

void LoopbackServer::Stop() {
  // Only the first call does the work, so the base destructor may call Stop again.
  if (stopping_.exchange(true)) return;
  const char byte = 1;
  (void)!::write(wake_[1], &byte, 1);
  // The acceptor ends first, so no new worker or socket can appear while the rest are shut down.
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shutdown wakes a worker blocked in recv but leaves the close to it. The lock is released
    // before the joins, since each worker needs it to finish.
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
}

void LoopbackServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents || stopping_) return;
    // Accepted under the lock, so WaitIdle never sees a connection in between.
    std::lock_guard<std::mutex> lock(mutex_);
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    open_.push_back(fd);
    workers_.emplace_back([this, fd] {
      Serve(fd);
      std::lock_guard<std::mutex> inner(mutex_);
      open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
      ::close(fd);
      idle_.notify_all();
    });
  }
}

void LoopbackServer::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    pollfd pending{listener_, POLLIN, 0};
    if (open_.empty() && ::poll(&pending, 1, 0) == 0) return;
    // A connection waiting in the backlog notifies nobody, hence the short timeout; waiting also
    // frees the lock the acceptor needs.
    idle_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

bool LoopbackServer::SendAll(int fd, const QByteArray& bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test program.
    const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

static bool ReadSome(int fd, QByteArray& buffer) {
  char chunk[16384];
  const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  buffer.append(chunk, n);
  return true;
}

// Bytes received after the marker stay in buffer, ready for a following ReadCount.
bool LoopbackServer::ReadUntil(int fd, QByteArray& buffer, const QByteArray& marker) {
  while (!buffer.contains(marker))
    if (!ReadSome(fd, buffer)) return false;
  return true;
}

bool LoopbackServer::ReadCount(int fd, QByteArray& buffer, qsizetype count) {
  while (buffer.size() < count)
    if (!ReadSome(fd, buffer)) return false;
  return true;
}

void LoopbackServer::WaitForClose(int fd) {
  QByteArray ignored;
  while (ReadSome(fd, ignored)) ignored.clear();
}

}  // namespace ledvik::test
