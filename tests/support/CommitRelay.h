#pragma once
// A relay on 127.0.0.1 to the test server for the tests of lost and held
// commits. It passes everything on both ways until armed; armed, it acts on
// the first COMMIT the client sends after passCommits more have passed: it
// passes it on, waits for the server's answer and drops the client without
// it (the link cut), or with stall keeps both links open and passes nothing
// more (the link silent, the server's session idle), and with silent as well
// keeps the server's link open after the client has gone, until the server
// ends the session; with hold it keeps the COMMIT back until Release(), so
// that a test can look at what the open transaction holds.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tests/support/LoopbackServer.h"

namespace ledvik::test {

class CommitRelay : public LoopbackServer {
 public:
  CommitRelay();
  ~CommitRelay() override;
  std::atomic<bool> armed{false};
  std::atomic<bool> stall{false};
  std::atomic<bool> silent{false};
  std::atomic<bool> hold{false};
  std::atomic<int> passCommits{0};
  std::atomic<int> dropped{0};  // answers to a COMMIT that never reached the client

  // With hold: true once a COMMIT is held (false after ms milliseconds).
  bool WaitHeld(int ms);
  // Sends the held COMMIT on; from then on the relay passes everything.
  void Release();

 protected:
  void Serve(int client) override;

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FHeld = false;
  bool FReleased = false;
  std::atomic<bool> FClosing{false};
};

}  // namespace ledvik::test
