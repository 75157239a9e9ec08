/*
 * Shuttles bytes between one client and the test server in a single poll loop, which also watches
 * for COMMIT. Tests steer it through the atomic switches, while the mutex and condition variable
 * carry the held and released states between the test's thread and the serving one.
 */
#include "tests/support/CommitRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/TestDatabase.h"

namespace ledvik::test {

CommitRelay::CommitRelay() { StartServing(); }

CommitRelay::~CommitRelay() {
  // Neither a held COMMIT nor a silent link keeps the serving thread from its end.
  FClosing = true;
  Release();
  Stop();
}

bool CommitRelay::WaitHeld(int ms) {
  std::unique_lock<std::mutex> lock(FMutex);
  return FChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FHeld; });
}

// The released state is never reset, so a COMMIT held after this call passes straight on.
void CommitRelay::Release() {
  std::lock_guard<std::mutex> lock(FMutex);
  FReleased = true;
  FChanged.notify_all();
}

void CommitRelay::Serve(int client) {
  const ServerFacts& f = TestServer();
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(f.port));
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (server >= 0) ::close(server);
    return;
  }
  bool dropNextAnswer = false;
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) break;
    if (fds[0].revents) {
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0 && dropNextAnswer && silent) {
        // Nothing of the client's going away reaches the server.
        while (!FClosing) {
          // Polls in 100 ms steps so that FClosing is noticed; server bytes are read and discarded
          // until its link ends.
          pollfd answer{server, POLLIN, 0};
          if (::poll(&answer, 1, 100) > 0 && ::read(server, buffer, sizeof buffer) <= 0) break;
        }
        break;
      }
      if (n <= 0) break;
      // Counts reads containing the word, not statements. With passCommits 2 the counter goes 2,
      // 1, 0 and the third such read is acted on. Disarming then makes it a one-time event.
      if (armed && QByteArray::fromRawData(buffer, n).contains("COMMIT") && passCommits-- <= 0) {
        armed = false;
        if (hold) {
          std::unique_lock<std::mutex> lock(FMutex);
          FHeld = true;
          FChanged.notify_all();
          FChanged.wait(lock, [this] { return FReleased; });
        } else {
          dropNextAnswer = true;
        }
      }
      if (!SendAll(server, QByteArray(buffer, n))) break;
    }
    if (fds[1].revents) {
      const ssize_t n = ::read(server, buffer, sizeof buffer);
      if (n <= 0) break;
      if (dropNextAnswer) {  // the server has answered: it committed
        if (stall) {
          // Counted once, though a stalled answer may arrive in several reads.
          if (dropped == 0) ++dropped;
          continue;
        }
        ++dropped;
        break;
      }
      if (!SendAll(client, QByteArray(buffer, n))) break;
    }
  }
  ::close(server);
}

}  // namespace ledvik::test
