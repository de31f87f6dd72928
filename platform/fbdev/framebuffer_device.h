// The system calls the framebuffer back end makes, behind an interface so
// that tests can inject screen information over a memory buffer.
//
// UI thread only.
#pragma once

#include <linux/fb.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/display_backend.h"

namespace lumo::platform {

class FramebufferDevice {
 public:
  virtual ~FramebufferDevice() = default;
  // Opens the device node for reading and writing.
  virtual bool open(const std::string& path, DisplayError* error) = 0;
  // FBIOGET_VSCREENINFO and FBIOGET_FSCREENINFO.
  virtual bool screenInfo(fb_var_screeninfo* var, fb_fix_screeninfo* fix, DisplayError* error) = 0;
  // Maps `length` bytes of the panel's memory; null on failure.
  virtual uint8_t* map(size_t length, DisplayError* error) = 0;
  virtual void unmap(uint8_t* memory, size_t length) = 0;
  // FBIOBLANK: powerdown (true) or unblank (false).
  virtual bool blank(bool off) = 0;
  virtual void close() = 0;
};

// The real device: open(2), ioctl(2), mmap(2).
class LinuxFramebufferDevice : public FramebufferDevice {
 public:
  ~LinuxFramebufferDevice() override;
  bool open(const std::string& path, DisplayError* error) override;
  bool screenInfo(fb_var_screeninfo* var, fb_fix_screeninfo* fix, DisplayError* error) override;
  uint8_t* map(size_t length, DisplayError* error) override;
  void unmap(uint8_t* memory, size_t length) override;
  bool blank(bool off) override;
  void close() override;

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace lumo::platform
