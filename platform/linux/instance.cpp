#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumo::platform {
namespace {

constexpr size_t kMaxLine = 256;

bool fillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads one line with a deadline; false on timeout, error or overlong line.
bool readLine(int fd, std::string* line, int timeoutMs) {
  line->clear();
  while (line->size() < kMaxLine) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line->push_back(c);
  }
  return false;
}

void writeText(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    const ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

}  // namespace

bool parseControlRequest(const std::string& line, ControlRequest* out) {
  if (line == "raise") {
    out->kind = ControlRequest::Raise;
    return true;
  }
  if (line.compare(0, 8, "command ") != 0) return false;
  const char* p = line.c_str() + 8;
  char* end;
  errno = 0;
  const unsigned long id = std::strtoul(p, &end, 10);
  if (end == p || *end != ' ' || errno) return false;
  p = end + 1;
  const long lparam = std::strtol(p, &end, 10);
  if (end == p || *end != 0 || errno) return false;
  out->kind = ControlRequest::Command;
  out->id = id;
  out->lparam = lparam;
  return true;
}

InstanceGuard::~InstanceGuard() {
  stop();
  if (lockFd_ >= 0) ::close(lockFd_);
}

InstanceState InstanceGuard::acquire(const std::string& runtimeFolder) {
  const std::string lockPath = runtimeFolder + "/lumo.lock";
  socketPath_ = runtimeFolder + "/lumo.sock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return InstanceState::Failed;
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    return errno == EWOULDBLOCK ? InstanceState::OtherRunning : InstanceState::Failed;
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
  ::unlink(socketPath_.c_str());  // a stale socket of a killed instance; we hold the lock
  const mode_t old = ::umask(0177);
  const bool bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old);
  if (!bound || ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(listenFd_, 8) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  handler_ = std::move(handler);
  waiter_ = &waiter;
  watchId_ = waiter.watchFd(listenFd_, POLLIN, [this](short) { acceptOne(); });
  return true;
}

void InstanceGuard::acceptOne() {
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
    writeText(fd, "error permission denied\n");
    ::close(fd);
    return;
  }
  std::string line;
  ControlRequest req;
  if (!readLine(fd, &line, 500) || !parseControlRequest(line, &req)) {
    writeText(fd, "error malformed request\n");
  } else if (handler_ && handler_(req)) {
    writeText(fd, "ok\n");
  } else {
    writeText(fd, "error not handled\n");
  }
  ::close(fd);
}

void InstanceGuard::stop() {
  if (listenFd_ >= 0) {
    if (waiter_) waiter_->unwatch(watchId_);
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(socketPath_.c_str());
  }
}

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
    *error = "no running instance";
    ::close(fd);
    return false;
  }
  writeText(fd, line + "\n");
  std::string reply;
  const bool got = readLine(fd, &reply, 3000);
  ::close(fd);
  if (got && reply == "ok") return true;
  *error = got ? (reply.compare(0, 6, "error ") == 0 ? reply.substr(6) : reply)
               : std::string("no answer from the running instance");
  return false;
}

void blockTerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool watchTerminationSignals(EventWaiter& waiter, std::function<void(int)> onSignal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGUSR1);
  const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return false;
  waiter.watchFd(fd, POLLIN, [fd, onSignal](short) {
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      onSignal(static_cast<int>(info.ssi_signo));
    }
  });
  return true;
}

}  // namespace lumo::platform
