/*
 * Finds the input devices the panel can use and turns what they send into messages for one window.
 * start() probes the event nodes, keeps the useful ones open and watches them; after that the
 * waiter's callback drives the work, feeding what it reads through the device's own translator.
 * The waiter must still exist when stop() or drop() runs, since both unwatch through it.
 */
#include "platform/fbdev/evdev_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/display_backend.h"
#include "platform/window_system.h"

namespace lumo::platform {

namespace {

constexpr size_t kKeyBytes = KEY_MAX / 8 + 1;

bool testBit(const uint8_t* bits, unsigned n) { return (bits[n / 8] >> (n % 8)) & 1; }

// A device the program can use: one with any key it knows, or a touch
// screen (absolute X and Y with a touch button).
bool usable(int fd, bool* touch) {
  // Zeroed, so a device without EV_KEY tests as having no keys and no BTN_TOUCH.
  uint8_t types[EV_MAX / 8 + 1] = {};
  uint8_t keys[kKeyBytes] = {};
  if (::ioctl(fd, EVIOCGBIT(0, sizeof types), types) < 0) return false;
  if (testBit(types, EV_KEY)) {
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) return false;
  }
  *touch = testBit(types, EV_ABS) && testBit(keys, BTN_TOUCH);
  if (*touch) return true;
  // A plain mouse is refused here, since virtualKeyForLinuxKey() gives 0 for BTN_LEFT.
  for (unsigned k = 0; k < KEY_MAX; ++k) {
    if (testBit(keys, k) && virtualKeyForLinuxKey(static_cast<uint16_t>(k))) return true;
  }
  return false;
}

// A failed query gives the range 0 to 0, which the translator takes to mean that raw values are
// already pixels. With a range of 0 to 4095 on 800 pixels, raw 2048 becomes 2048 * 799 / 4095 =
// 399.
EvdevTranslator::Axis axis(int fd, unsigned code) {
  input_absinfo info{};
  if (::ioctl(fd, EVIOCGABS(code), &info) < 0) return {};
  return EvdevTranslator::Axis{info.minimum, info.maximum};
}

}  // namespace

EvdevInput::~EvdevInput() { stop(); }

void EvdevInput::start(HWND window, EventWaiter& waiter, const EvdevTranslator::TouchArea& area,
                       const std::string& folder) {
  stop();
  window_ = window;
  waiter_ = &waiter;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, "event", 5) != 0) continue;
    const std::string path = folder + "/" + e->d_name;
    // Non-blocking, because readEvents() reads until nothing is left and would otherwise stall the
    // UI thread.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    bool touch = false;
    if (!usable(fd, &touch)) {
      ::close(fd);
      continue;
    }
    auto* d = new Device;
    d->fd = fd;
    if (touch) {
      EvdevTranslator::TouchArea touch = area;
      touch.x = axis(fd, ABS_X);
      touch.y = axis(fd, ABS_Y);
      d->translator.setTouchArea(touch);
    }
    // readEvents() is called first, so a device that hangs up still has its last events posted
    // before drop() frees it.
    d->watch = waiter.watchFd(fd, POLLIN, [this, d](short revents) {
      if (!readEvents(*d) || (revents & (POLLERR | POLLHUP | POLLNVAL))) drop(d);
    });
    devices_.push_back(d);
  }
  ::closedir(dir);
}

void EvdevInput::stop() {
  for (Device* d : devices_) {
    if (waiter_) waiter_->unwatch(d->watch);
    ::close(d->fd);
    delete d;
  }
  devices_.clear();
}

void EvdevInput::drop(Device* d) {
  for (size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i] != d) continue;
    devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
    if (waiter_) waiter_->unwatch(d->watch);
    ::close(d->fd);
    delete d;
    return;
  }
}

bool EvdevInput::readEvents(Device& d) {
  input_event events[64];
  std::vector<InputMessage> out;
  bool alive = true;
  for (;;) {
    const ssize_t n = ::read(d.fd, events, sizeof events);
    if (n < 0 && errno != EAGAIN && errno != EINTR) alive = false;  // unplugged
    if (n <= 0) break;
    const size_t count = static_cast<size_t>(n) / sizeof(input_event);
    for (size_t i = 0; i < count; ++i) {
      d.translator.feed(events[i].type, events[i].code, events[i].value, keysTaken_, pointerScale(),
                        &out);
    }
  }
  for (const InputMessage& m : out) windows().postMessage(window_, m.message, m.wParam, m.lParam);
  return alive;
}

}  // namespace lumo::platform
