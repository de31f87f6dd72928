// One running instance per user, and the control channel other programs use
// to reach it.
//
// The first instance holds flock() on "<runtime>/lumo.lock" for its whole
// life and listens on the Unix socket "<runtime>/lumo.sock" (mode 0600).
// Every connection's peer uid is checked with SO_PEERCRED; a peer of
// another user is refused without being read. The protocol is one request
// line and one reply line:
//
//   raise\n                 → "ok\n"   (bring the window to the front)
//   command <id> <lparam>\n → "ok\n"   (posted as WM_COMMAND to the window)
//   anything else           → "error <reason>\n"
//
// A second instance finds the lock held, sends "raise" and exits 0 without
// touching the settings or the log.
//
// Threading: acquire() and the server run on the UI thread; the request
// handler is called from the EventWaiter, on the UI thread.
#pragma once

#include <functional>
#include <string>

#include "platform/event_waiter.h"

namespace lumo::platform {

enum class InstanceState { Primary, OtherRunning, Failed };

struct ControlRequest {
  enum Kind { Raise, Command } kind = Raise;
  unsigned long id = 0;
  long lparam = 0;
};

// Parses one request line (without its newline); false when malformed.
bool parseControlRequest(const std::string& line, ControlRequest* out);

class InstanceGuard {
 public:
  InstanceGuard() = default;
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // Takes the per-user lock in `runtimeFolder` (a native path).
  InstanceState acquire(const std::string& runtimeFolder);
  // Listens for requests; `handler` returns true when it carried one out.
  // The waiter must outlive the server (stop() or the guard's end).
  bool startServer(EventWaiter& waiter, std::function<bool(const ControlRequest&)> handler);
  void stop();
  const std::string& socketPath() const { return socketPath_; }

 private:
  void acceptOne();
  int lockFd_ = -1;
  int listenFd_ = -1;
  int watchId_ = 0;
  EventWaiter* waiter_ = nullptr;
  std::string socketPath_;
  std::function<bool(const ControlRequest&)> handler_;
};

// Sends one request line to the instance listening in `runtimeFolder`.
// Returns true when it answered "ok"; otherwise *error says why ("no
// running instance", the peer's error text …).
bool sendControlRequest(const std::string& runtimeFolder, const std::string& line,
                        std::string* error);

// Termination signals. blockTerminationSignals() must run first thing in
// main(), before any thread starts, so that SIGTERM, SIGINT and SIGHUP (and
// SIGUSR1, the snapshot request) are only ever taken by
// watchTerminationSignals(), which calls `onSignal` on the UI thread
// (through a signalfd on the waiter, inside the message loop).
void blockTerminationSignals();
bool watchTerminationSignals(EventWaiter& waiter, std::function<void(int signal)> onSignal);

}  // namespace lumo::platform
