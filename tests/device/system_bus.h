// A private D-Bus daemon standing in for the system bus (its address in
// DBUS_SYSTEM_BUS_ADDRESS while the object lives), and the scripted system
// services of system_services.py on it, driven line by line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/playback/private_bus.h"

extern char** environ;

namespace lumo::test {

class SystemBus : public PrivateBus {
 public:
  SystemBus() : PrivateBus("DBUS_SYSTEM_BUS_ADDRESS") {}
};

// system_services.py with the services named; ready() once they are up.
class SystemServices {
 public:
  explicit SystemServices(const std::vector<std::string>& services) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(LUMO_SOURCE_DIR) + "/tests/device/system_services.py";
    std::vector<std::string> args = {"/usr/bin/python3", script};
    args.insert(args.end(), services.begin(), services.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    ready_ = pid_ > 0 && readLine(20000) == "ready";
  }
  ~SystemServices() {
    if (toChild_ >= 0) ::close(toChild_);  // end of input stops the servers
    if (pid_ > 0) {
      int status;
      ::waitpid(pid_, &status, 0);
    }
    if (fromChild_ >= 0) ::close(fromChild_);
  }
  bool ready() const { return ready_; }

  // Sends one command and returns its answer ("ok", "ok N", "error: …").
  std::string send(const std::string& command) {
    const std::string line = command + "\n";
    if (::write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "write failed";
    return readLine(10000);
  }

 private:
  std::string readLine(int timeoutMs) {
    std::string line;
    while (true) {
      pollfd p{fromChild_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return line + "(time-out)";
      char c;
      if (::read(fromChild_, &c, 1) != 1) return line + "(ended)";
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  bool ready_ = false;
};

}  // namespace lumo::test
