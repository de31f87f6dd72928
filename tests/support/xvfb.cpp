/*
 * Forks Xvfb on the given display and takes the appearance of its socket as the sign that it is
 * up; the destructor terminates and reaps it.
 */
#include "tests/support/xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace lumo::test {

XvfbServer::XvfbServer(const std::string& number, const char* screen) : number_(number) {
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execl("/usr/bin/Xvfb", "Xvfb", display().c_str(), "-screen", "0", screen, "-nolisten", "tcp",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // If fork fails, up_ stays false without any waiting.
  if (pid_ > 0) up_ = eventually([&] { return exists("/tmp/.X11-unix/X" + number_); }, 10000);
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace lumo::test
