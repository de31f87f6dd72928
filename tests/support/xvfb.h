// A real X server (Xvfb) on a display of its own for one test, stopped at
// the end of its scope.
#pragma once

#include <sys/types.h>

#include <string>

namespace lumo::test {

class XvfbServer {
 public:
  // Starts Xvfb on display :number with one screen of `screen`
  // ("WxHxDepth") and waits up to 10 s for its socket.
  XvfbServer(const std::string& number, const char* screen);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  bool up() const { return up_; }
  std::string display() const { return ":" + number_; }

 private:
  std::string number_;
  pid_t pid_ = -1;
  bool up_ = false;
};

}  // namespace lumo::test
