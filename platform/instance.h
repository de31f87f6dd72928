// One running instance per user, and the control channel other programs use
// to reach it.
//
// The first instance holds flock() on "<runtime>/lumo.lock" for its whole
// life and listens on the Unix socket "<runtime>/lumo.sock" (mode 0600).
// The lock file is opened without following a symbolic link and must be a
// regular file; anything else is a failure, never a run without the guard.
// Every connection's peer uid is checked with SO_PEERCRED; a peer of
// another user is refused without being read. The protocol is one request
// line and one reply line:
//
//   raise\n                 → "ok\n"   (bring the window to the front)
//   command <id> <lparam>\n → "ok\n"   (posted as WM_COMMAND to the window)
//   open <path>\n           → "ok\n"   (another start's FOLDER or music file,
//                              an absolute native path, each byte below
//                              0x21, 0x7F and '%' written as %XX; the
//                              handler checks what stands there)
//   input <event>\n         → "ok\n"   (one event of the test input channel,
//                              carried out before the answer; refused with
//                              "error test input is off …" unless the
//                              server was told allowTestInput)
//   anything else           → "error <reason>\n"
//
// Only the commands other programs may send are accepted: ids 301 to 305,
// with lparam 0, except 304 (set the volume), whose lparam is 0 to 100.
//
// Connections are read without blocking, inside the message loop: each one
// is watched on the EventWaiter, and one that has not sent its whole line
// within kRequestDeadlineMs is answered "error request timed out" and
// closed. A slow client never holds up the UI or other clients. At most
// kMaxConnections are served at once; more are refused with "error busy".
//
// A second instance finds the lock held, sends "raise" and exits 0 without
// touching the settings or the log.
//
// Threading: acquire() and the server run on the UI thread; the request
// handler is called from the EventWaiter, on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/event_waiter.h"

namespace lumo::platform {

enum class InstanceState { Primary, OtherRunning, Failed };

struct ControlRequest {
  enum Kind { Raise, Command, Input, Open } kind = Raise;
  unsigned long id = 0;
  long lparam = 0;
  std::string text;  // Input: the event, as written after "input "; Open: the path, decoded
  // Where a handler that fails may say why (the answer's reason); set by
  // the server for every request it hands on.
  std::string* fault = nullptr;
};

inline constexpr char kTestInputOff[] = "test input is off: start lumo with --test-input";
// What sendControlRequest() says when nothing listens, or when the instance
// took the request and gave no answer in time.
inline constexpr char kNoRunningInstance[] = "no running instance";
inline constexpr char kNoAnswer[] = "no answer from the running instance";

inline constexpr int kRequestDeadlineMs = 2000;
inline constexpr size_t kMaxConnections = 16;

// The request line that asks the running instance to open `nativePath`
// (absolute).
std::string openRequestLine(const std::string& nativePath);

// Parses and checks one request line (without its newline); false when it
// is malformed or not a command other programs may send, with the reason
// in *fault.
[[nodiscard]] bool parseControlRequest(const std::string& line, ControlRequest* out,
                                       std::string* fault = nullptr);

class InstanceGuard {
 public:
  InstanceGuard() = default;
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // Takes the per-user lock in `runtimeFolder` (a native path). On Failed,
  // error() says why.
  [[nodiscard]] InstanceState acquire(const std::string& runtimeFolder);
  const std::string& error() const { return error_; }
  // Listens for requests; `handler` returns true when it carried one out.
  // The waiter must outlive the server (stop() or the guard's end).
  [[nodiscard]] bool startServer(EventWaiter& waiter, std::function<bool(const ControlRequest&)> handler);
  void stop();
  // Whether "input" requests are handed on (--test-input); off by default.
  void allowTestInput(bool allow) { allowInput_ = allow; }
  const std::string& socketPath() const { return socketPath_; }

 private:
  struct Connection {
    int fd = -1;
    int watchId = 0;
    int64_t deadlineMs = 0;  // monotonic
    std::string received;
  };
  void acceptAll();
  void readFrom(int fd);
  void answer(Connection& c, const std::string& reply);
  void closeConnection(int fd);
  void armDeadlineTimer();
  void expireConnections();

  int lockFd_ = -1;
  int listenFd_ = -1;
  int watchId_ = 0;
  int timerFd_ = -1;  // fires at the earliest connection deadline
  int timerWatchId_ = 0;
  EventWaiter* waiter_ = nullptr;
  std::string socketPath_;
  std::string error_;
  std::function<bool(const ControlRequest&)> handler_;
  std::vector<Connection> connections_;
  bool allowInput_ = false;
};

// Sends one request line to the instance listening in `runtimeFolder`.
// Returns true when it answered "ok"; otherwise *error says why ("no
// running instance", the peer's error text …).
[[nodiscard]] bool sendControlRequest(const std::string& runtimeFolder, const std::string& line,
                        std::string* error);

// Termination signals. blockTerminationSignals() must run first thing in
// main(), before any thread starts, so that SIGTERM, SIGINT and SIGHUP (and
// SIGUSR1, the snapshot request) are only ever taken by
// watchTerminationSignals(), which calls `onSignal` on the UI thread
// (through a signalfd on the waiter, inside the message loop).
//
// Before the loop runs, start-up asks takePendingTerminationSignal() between
// its steps: it takes a termination signal (SIGTERM, SIGINT, SIGHUP) that is
// waiting and returns its number, or 0, so that start-up can stop in order.
// Waits that could block start-up (a settings file lock) give up when
// pendingTerminationSignal() is non-zero; it only looks and takes nothing.
void blockTerminationSignals();
bool watchTerminationSignals(EventWaiter& waiter, std::function<void(int signal)> onSignal);
int pendingTerminationSignal();
int takePendingTerminationSignal();

}  // namespace lumo::platform
