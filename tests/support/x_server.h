// An X server of the test's own (Xvfb, no window manager) for a scope.
// Xvfb picks a display number that no other server holds and writes it to
// a pipe once it accepts clients (-displayfd), so two tests never share a
// server, and a socket left by a killed run is never taken for a live one.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace lumo::test {

class XServer {
 public:
  // screen: Xvfb's "-screen 0" value, such as "480x640x16". up() says
  // whether the server answered within 10 s.
  explicit XServer(const char* screen) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    up_ = c == '\n' && !number.empty();
    name_ = ":" + number;
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool up() const { return up_; }
  // The DISPLAY value of the server, such as ":3".
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  bool up_ = false;
  std::string name_;
};

}  // namespace lumo::test
