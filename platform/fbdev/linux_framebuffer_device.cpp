/*
 * Wraps the system calls on one framebuffer device node. The methods share the descriptor fd_,
 * which is -1 while nothing is open, so open() has to succeed before the device can be queried,
 * mapped or blanked. Opening, querying and mapping report a failure as a DisplayError with the
 * errno value and its text; blank() only returns false.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fbdev/framebuffer_device.h"

namespace lumo::platform {

namespace {

DisplayError systemError(const std::string& what) {
  // Read before the message is put together, since those calls may overwrite errno.
  const int code = errno;
  return DisplayError{code, what + ": " + std::strerror(code)};
}

}  // namespace

LinuxFramebufferDevice::~LinuxFramebufferDevice() { close(); }

bool LinuxFramebufferDevice::open(const std::string& path, DisplayError* error) {
  close();
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    *error = systemError("framebuffer " + path);
    return false;
  }
  return true;
}

bool LinuxFramebufferDevice::screenInfo(fb_var_screeninfo* var, fb_fix_screeninfo* fix,
                                        DisplayError* error) {
  std::memset(var, 0, sizeof *var);
  std::memset(fix, 0, sizeof *fix);
  if (::ioctl(fd_, FBIOGET_VSCREENINFO, var) != 0 || ::ioctl(fd_, FBIOGET_FSCREENINFO, fix) != 0) {
    *error = systemError("framebuffer " + path_ + ": screen information");
    return false;
  }
  return true;
}

uint8_t* LinuxFramebufferDevice::map(size_t length, DisplayError* error) {
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  // mmap signals failure with MAP_FAILED, which is not null, so it is translated for callers that
  // test for nullptr.
  if (p == MAP_FAILED) {
    *error = systemError("framebuffer " + path_ + ": mapping the panel memory");
    return nullptr;
  }
  return static_cast<uint8_t*>(p);
}

// Closing the descriptor does not remove a mapping, so the address and length from map() have to
// be given back here.
void LinuxFramebufferDevice::unmap(uint8_t* memory, size_t length) {
  if (memory) ::munmap(memory, length);
}

bool LinuxFramebufferDevice::blank(bool off) {
  return fd_ >= 0 && ::ioctl(fd_, FBIOBLANK, off ? FB_BLANK_POWERDOWN : FB_BLANK_UNBLANK) == 0;
}

void LinuxFramebufferDevice::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a repeated close() do nothing, as when the destructor runs after an explicit close.
  fd_ = -1;
}

}  // namespace lumo::platform
