// A D-Bus bus of the test's own: dbus-daemon as a child, its address in
// DBUS_SESSION_BUS_ADDRESS (or the variable named, such as
// DBUS_SYSTEM_BUS_ADDRESS for a bus that stands in for the system bus)
// while the object lives.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace lumo::test {

class PrivateBus {
 public:
  explicit PrivateBus(const char* addressVariable = "DBUS_SESSION_BUS_ADDRESS") : variable_(addressVariable) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"dbus-daemon", "--session", "--print-address=1", "--nofork", nullptr};
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    ::close(fds[0]);
    if (const char* old = std::getenv(variable_.c_str())) saved_ = old, hadOld_ = true;
    if (!address_.empty()) ::setenv(variable_.c_str(), address_.c_str(), 1);
  }
  ~PrivateBus() {
    if (hadOld_) ::setenv(variable_.c_str(), saved_.c_str(), 1);
    else ::unsetenv(variable_.c_str());
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool ok() const { return pid_ > 0 && !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  std::string variable_;
  pid_t pid_ = -1;
  std::string address_;
  std::string saved_;
  bool hadOld_ = false;
};

}  // namespace lumo::test
