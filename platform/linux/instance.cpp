/*
 * Holds one primary instance per runtime folder by an flock on lumo.lock and serves one-line
 * requests on the Unix socket lumo.sock beside it. An acquire that returns Primary must come
 * before startServer, which hands the listening socket and a deadline timer to an EventWaiter.
 * From then on the waiter's callbacks accept peers, collect a line, parse it, run the handler and
 * reply "ok" or "error" with a reason. sendControlRequest is the client's half of that exchange.
 * The last functions bring termination signals and SIGUSR1 to a waiter through a signalfd.
 */
#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/window_messages.h"

namespace lumo::platform {
namespace {

// A request with a path (open) is the longest: 260 UTF-16 units, each up
// to three bytes, each byte at most three when escaped.
constexpr size_t kMaxLine = 4096;

bool fillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The closing NUL must fit as well, so with Linux's 108-byte sun_path the longest accepted path
  // has 107 bytes. A shortened path would name a different socket, hence the refusal.
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads one line within a deadline for the whole line; false on time-out,
// error or an overlong line.
bool readLine(int fd, std::string* line, int timeoutMs) {
  line->clear();
  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (line->size() < kMaxLine) {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and still adds up: from 1.9 s to 3.1 s gives 2 *
    // 1000 - 800 = 1200 ms.
    const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeoutMs) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeoutMs - elapsed));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // End of file before the newline is a failure too, even when part of a line has arrived.
    if (n <= 0) return false;
    if (c == '\n') return true;
    line->push_back(c);
  }
  return false;
}

// Replies and requests are one short line: sent without waiting.
void writeText(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE. A full
    // buffer ends the loop, so the text can go out in part and the caller is not told.
    const ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

}  // namespace

namespace {

// A plain decimal number: digits only, no sign, no blanks, at most 10.
bool parseDecimal(std::string_view s, uint64_t* out) {
  // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *out = v;
  return true;
}

int64_t nowMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// Escapes blanks, control bytes, DEL and the percent sign, so that a newline in a file name cannot
// end the request early: "/a b%" becomes "open /a%20b%25". Bytes from 0x80 up pass unchanged,
// which keeps UTF-8 names as they are.
std::string openRequestLine(const std::string& nativePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = "open ";
  for (const char ch : nativePath) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c == 0x7F || c == '%') {
      line += '%';
      line += kHex[c >> 4];
      line += kHex[c & 15];
    } else {
      line += ch;
    }
  }
  return line;
}

// Every refusal comes before the first write to *out, so a refused line leaves it untouched; fault
// may be null. Words are matched exactly, with one space after the verb.
bool parseControlRequest(const std::string& line, ControlRequest* out, std::string* fault) {
  auto refuse = [&](const char* why) {
    if (fault) *fault = why;
    return false;
  };
  if (line == "raise") {
    out->kind = ControlRequest::Raise;
    return true;
  }
  if (line.compare(0, 6, "input ") == 0) {
    if (line.size() == 6) return refuse("malformed request");
    out->kind = ControlRequest::Input;
    out->text = line.substr(6);
    return true;
  }
  if (line.compare(0, 5, "open ") == 0) {
    std::string path;
    for (size_t i = 5; i < line.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (c == '%') {
        // Takes the upper-case digits that openRequestLine writes. A position past the end gives
        // -1, so a line ending in "%4" is refused instead of read beyond its end.
        auto hex = [&](size_t at) -> int {
          if (at >= line.size()) return -1;
          const char h = line[at];
          return h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
        };
        const int hi = hex(i + 1), lo = hex(i + 2);
        if (hi < 0 || lo < 0) return refuse("malformed path");
        c = static_cast<unsigned char>(hi * 16 + lo);
        i += 2;
      }
      // Tested after decoding, so it catches "%00" as well as a raw zero byte; either would cut
      // the path short once it is used as a C string.
      if (c == 0) return refuse("malformed path");
      path.push_back(static_cast<char>(c));
    }
    if (path.empty() || path[0] != '/') return refuse("the path is not absolute");
    out->kind = ControlRequest::Open;
    out->text = std::move(path);
    return true;
  }
  if (line.compare(0, 8, "command ") != 0) return refuse("malformed request");
  const std::string_view args = std::string_view(line).substr(8);
  const size_t space = args.find(' ');
  uint64_t id, lparam;
  if (space == std::string_view::npos || !parseDecimal(args.substr(0, space), &id) ||
      !parseDecimal(args.substr(space + 1), &lparam)) {
    return refuse("malformed request");
  }
  // Ranges are checked on the 64-bit values, before the casts below narrow them.
  if (id < kCmdOtherPlayPause || id > kCmdOtherSaveVolume) return refuse("unknown command (301 to 305)");
  if (id == kCmdOtherVolume ? lparam > 100 : lparam != 0) {
    return refuse(id == kCmdOtherVolume ? "volume out of range (0 to 100)" : "this command takes no parameter");
  }
  out->kind = ControlRequest::Command;
  out->id = static_cast<unsigned long>(id);
  out->lparam = static_cast<long>(lparam);
  return true;
}

// The lock goes last: stop() unlinks the socket file while the lock is still held, so it cannot
// remove the socket of an instance that starts next.
InstanceGuard::~InstanceGuard() {
  stop();
  if (lockFd_ >= 0) ::close(lockFd_);
}

// The lock belongs to the open descriptor, so lockFd_ stays open for as long as this instance is
// the primary one. The kernel drops the lock when the process dies, and a leftover lock file
// therefore does not block the next start.
InstanceState InstanceGuard::acquire(const std::string& runtimeFolder) {
  const std::string lockPath = runtimeFolder + "/lumo.lock";
  socketPath_ = runtimeFolder + "/lumo.sock";
  auto failed = [&](const std::string& why) {
    error_ = lockPath + ": " + why;
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    return InstanceState::Failed;
  };
  if (runtimeFolder.empty()) {
    error_ = "no private runtime folder";
    return InstanceState::Failed;
  }
  // Never through a link: a dangling one would make us create its target.
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    return failed(errno == ELOOP ? std::string("is a symbolic link") : std::strerror(errno));
  }
  struct stat st;
  if (::fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode)) return failed("is not a regular file");
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      ::close(lockFd_);
      // With lockFd_ back at -1, startServer refuses to run and so cannot unlink the socket of the
      // instance that holds the lock.
      lockFd_ = -1;
      return InstanceState::OtherRunning;
    }
    return failed(std::strerror(errno));
  }
  return InstanceState::Primary;
}

bool InstanceGuard::startServer(EventWaiter& waiter,
                                std::function<bool(const ControlRequest&)> handler) {
  if (lockFd_ < 0) return false;
  sockaddr_un addr;
  if (!fillAddress(socketPath_, &addr)) return false;
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) return false;
  timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  ::unlink(socketPath_.c_str());  // a stale socket of a killed instance; we hold the lock
  // The mask makes bind create the socket file with mode 0600 from its first moment, with no gap
  // before the chmod. It applies to the whole process, so it is put back at once.
  const mode_t old = ::umask(0177);
  const bool bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old);
  if (timerFd_ < 0 || !bound || ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(listenFd_, static_cast<int>(kMaxConnections)) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    if (timerFd_ >= 0) ::close(timerFd_);
    timerFd_ = -1;
    return false;
  }
  handler_ = std::move(handler);
  waiter_ = &waiter;
  // Both callbacks hold a bare this; stop() has to unwatch them before the object goes away.
  watchId_ = waiter.watchFd(listenFd_, POLLIN, [this](short) { acceptAll(); });
  timerWatchId_ = waiter.watchFd(timerFd_, POLLIN, [this](short) {
    uint64_t expirations;
    // Reading the count clears the timer's readiness; without it the descriptor would stay
    // readable and wake the waiter again and again.
    [[maybe_unused]] const ssize_t n = ::read(timerFd_, &expirations, sizeof expirations);
    expireConnections();
  });
  return true;
}

void InstanceGuard::acceptAll() {
  // Takes all waiting peers in one wake, until accept4 reports that none is left.
  while (true) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: nothing more waiting (or out of descriptors: try on the next wake)
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, so the peer cannot choose them. Another user gets an
    // error and is closed before any of its bytes are read.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      writeText(fd, "error permission denied\n");
      ::close(fd);
      continue;
    }
    if (connections_.size() >= kMaxConnections) {
      writeText(fd, "error busy\n");
      ::close(fd);
      continue;
    }
    Connection c;
    c.fd = fd;
    c.deadlineMs = nowMs() + kRequestDeadlineMs;
    // The callback keeps the descriptor, not a reference, because elements of connections_ move
    // when the vector grows or erases.
    c.watchId = waiter_->watchFd(fd, POLLIN, [this, fd](short) { readFrom(fd); });
    connections_.push_back(std::move(c));
    armDeadlineTimer();
  }
}

// Collects bytes across wakes until a newline, then answers once and closes: one connection
// carries one request, and bytes after the newline are ignored.
void InstanceGuard::readFrom(int fd) {
  auto it = std::find_if(connections_.begin(), connections_.end(),
                         [fd](const Connection& c) { return c.fd == fd; });
  if (it == connections_.end()) return;
  Connection& c = *it;
  char buf[kMaxLine + 1];
  while (true) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;  // the rest comes later
      closeConnection(fd);
      return;
    }
    if (n == 0) {  // closed before its line was complete
      answer(c, "error malformed request\n");
      return;
    }
    c.received.append(buf, static_cast<size_t>(n));
    const size_t newline = c.received.find('\n');
    if (newline != std::string::npos) {
      const std::string line = c.received.substr(0, newline);
      ControlRequest req;
      std::string fault;
      if (!parseControlRequest(line, &req, &fault)) {
        answer(c, "error " + fault + "\n");
      } else if (req.kind == ControlRequest::Input && !allowInput_) {
        answer(c, std::string("error ") + kTestInputOff + "\n");
      } else {
        // Lets the handler leave its own reason for a refusal. It points at a local string, so it
        // is valid just while the handler runs.
        req.fault = &fault;
        // The handler may run the message loop's work (test input); the
        // connection is looked up again afterwards.
        const bool done = handler_ && handler_(req);
        auto it = std::find_if(connections_.begin(), connections_.end(),
                               [fd](const Connection& k) { return k.fd == fd; });
        if (it != connections_.end()) {
          answer(*it, done ? std::string("ok\n")
                           : "error " + (fault.empty() ? std::string("not handled") : fault) + "\n");
        }
      }
      return;
    }
    if (c.received.size() > kMaxLine) {
      answer(c, "error request too long\n");
      return;
    }
  }
}

// The reply is one short line into an empty socket buffer; it is sent
// without waiting, and the connection ends.
void InstanceGuard::answer(Connection& c, const std::string& reply) {
  [[maybe_unused]] const ssize_t n = ::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  // This erases the element that c refers to, so neither this function nor its callers may touch c
  // afterwards.
  closeConnection(c.fd);
}

void InstanceGuard::closeConnection(int fd) {
  auto it = std::find_if(connections_.begin(), connections_.end(),
                         [fd](const Connection& c) { return c.fd == fd; });
  if (it == connections_.end()) return;
  // Unwatched before the close, since the kernel may give the same number to the next descriptor
  // opened.
  if (waiter_) waiter_->unwatch(it->watchId);
  ::close(it->fd);
  connections_.erase(it);
  armDeadlineTimer();
}

// Sets the single timer to the earliest deadline of all connections, and is called again whenever
// one is added or removed. With none left it is disarmed.
void InstanceGuard::armDeadlineTimer() {
  if (timerFd_ < 0) return;
  itimerspec due{};
  if (!connections_.empty()) {
    int64_t earliest = connections_.front().deadlineMs;
    for (const auto& c : connections_) earliest = std::min(earliest, c.deadlineMs);
    // At least 1 ms, because a zero time would disarm the timer and an overdue connection would
    // never expire. A wait of 2500 ms becomes 2 s and 500000000 ns.
    const int64_t wait = std::max<int64_t>(earliest - nowMs(), 1);
    due.it_value.tv_sec = static_cast<time_t>(wait / 1000);
    due.it_value.tv_nsec = static_cast<long>((wait % 1000) * 1000000);
  }
  ::timerfd_settime(timerFd_, 0, &due, nullptr);  // all zero disarms it
}

void InstanceGuard::expireConnections() {
  const int64_t now = nowMs();
  // Gathered first, since closeConnection erases from the vector this loop walks.
  std::vector<int> late;
  for (const auto& c : connections_) {
    if (c.deadlineMs <= now) late.push_back(c.fd);
  }
  for (int fd : late) {
    writeText(fd, "error request timed out\n");
    closeConnection(fd);
  }
  armDeadlineTimer();
}

// May be called repeatedly: the descriptors are set to -1, so a second call finds nothing to do.
// The lock is kept, and the socket file is removed just when a server was running.
void InstanceGuard::stop() {
  while (!connections_.empty()) closeConnection(connections_.back().fd);
  if (listenFd_ >= 0) {
    if (waiter_) {
      waiter_->unwatch(watchId_);
      waiter_->unwatch(timerWatchId_);
    }
    ::close(listenFd_);
    listenFd_ = -1;
    ::close(timerFd_);
    timerFd_ = -1;
    ::unlink(socketPath_.c_str());
  }
}

// Blocks the caller, for up to 3 seconds while it waits for the reply. On false *error holds the
// reason, with the server's "error " prefix removed.
bool sendControlRequest(const std::string& runtimeFolder, const std::string& line,
                        std::string* error) {
  sockaddr_un addr;
  if (!fillAddress(runtimeFolder + "/lumo.sock", &addr)) {
    *error = "socket path too long";
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = kNoRunningInstance;
    ::close(fd);
    return false;
  }
  writeText(fd, line + "\n");
  std::string reply;
  const bool got = readLine(fd, &reply, 3000);
  ::close(fd);
  if (got && reply == "ok") return true;
  *error = got ? (reply.compare(0, 6, "error ") == 0 ? reply.substr(6) : reply)
               : std::string(kNoAnswer);
  return false;
}

namespace {

sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// The termination signals and SIGUSR1 (write a snapshot).
sigset_t watchedSignals() {
  sigset_t set = terminationSignals();
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

// Must run before watchTerminationSignals, because a signalfd does not receive signals that are
// still delivered the normal way. The mask covers the calling thread and those it starts later, so
// call this before other threads exist.
void blockTerminationSignals() {
  const sigset_t set = watchedSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool watchTerminationSignals(EventWaiter& waiter, std::function<void(int)> onSignal) {
  const sigset_t set = watchedSignals();
  const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return false;
  waiter.watchFd(fd, POLLIN, [fd, onSignal](short) {
    signalfd_siginfo info;
    // One wake may stand for several signals; the non-blocking read fails once the queue is empty.
    while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      onSignal(static_cast<int>(info.ssi_signo));
    }
  });
  return true;
}

// Just looks: the signal stays pending and can still be read from the signalfd. SIGTERM is
// reported first when several wait, and 0 means none.
int pendingTerminationSignal() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigismember(&pending, sig) == 1) return sig;
  }
  return 0;
}

// Unlike pendingTerminationSignal this removes the signal it returns. The zero timeout makes it
// return at once, with 0 when nothing is pending; SIGUSR1 is left alone.
int takePendingTerminationSignal() {
  const sigset_t set = terminationSignals();
  const timespec now{0, 0};
  const int sig = ::sigtimedwait(&set, nullptr, &now);
  return sig > 0 ? sig : 0;
}

}  // namespace lumo::platform
