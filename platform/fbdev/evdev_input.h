// Keys and touch for the framebuffer panel, read from the Linux input
// devices (/dev/input/event*) that have keys or a touch screen. Each open
// device is watched on the message loop's EventWaiter; its events become
// messages posted to the main window (see evdev_translator.h).
//
// Devices that cannot be opened (no permission) are skipped; without any,
// the panel simply has no input.
//
// UI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/event_waiter.h"
#include "platform/fbdev/evdev_translator.h"
#include "platform/win_types.h"

namespace lumo::platform {

class EvdevInput {
 public:
  ~EvdevInput();
  // Opens the devices in `folder` and starts watching them; a touch screen
  // covers `area` (its axis ranges are read from the device).
  void start(HWND window, EventWaiter& waiter, const EvdevTranslator::TouchArea& area,
             const std::string& folder = "/dev/input");
  void stop();
  void setKeysTaken(bool taken) { keysTaken_ = taken; }
  size_t deviceCount() const { return devices_.size(); }

 private:
  struct Device {
    int fd = -1;
    int watch = 0;
    EvdevTranslator translator;
  };
  bool readEvents(Device& d);  // false when the device has gone
  void drop(Device* d);

  HWND window_ = nullptr;
  EventWaiter* waiter_ = nullptr;
  bool keysTaken_ = false;
  std::vector<Device*> devices_;
};

}  // namespace lumo::platform
