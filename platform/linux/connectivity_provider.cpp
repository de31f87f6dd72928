// The connection facts from sysfs and procfs, read again on the UI thread
// when the kernel says an interface, address, route or radio switch changed
// (descriptors that the waiter watches), or every two seconds where it
// cannot say.
#include <dirent.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/kernel_events.h"
#include "platform/report.h"
#include "platform/status_providers.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"

namespace lumo::platform {

namespace {

constexpr int kRereadSeconds = 2;

// The first line of a small file, without its line end; "" when unreadable.
std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A folder that cannot be opened gives no visits, so a machine without that device class simply
// reads as having nothing up.
template <typename Visit>
void forEachEntry(const std::string& folder, Visit visit) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    visit(name);
  }
  ::closedir(d);
}

bool wirelessUp(const std::string& net) {
  bool up = false;
  forEachEntry(net, [&](const std::string& name) {
    const std::string dev = net + "/" + name;
    if (exists(dev + "/wireless") && firstLine(dev + "/operstate") == "up") up = true;
  });
  return up;
}

// An hci device counts as up unless one of its rfkill switches blocks it
// (state 1 = unblocked).
bool bluetoothUp(const std::string& bluetooth) {
  bool up = false;
  forEachEntry(bluetooth, [&](const std::string& name) {
    // Names with a colon, such as hci0:11, are entries below an adapter rather than adapters, and
    // are passed over.
    if (name.compare(0, 3, "hci") != 0 || name.find(':') != std::string::npos) return;
    const std::string dev = bluetooth + "/" + name;
    bool blocked = false;
    forEachEntry(dev, [&](const std::string& child) {
      // A state that cannot be read comes back as "" and so counts as blocked; a device without an
      // rfkill child counts as up.
      if (child.compare(0, 6, "rfkill") == 0 && firstLine(dev + "/" + child + "/state") != "1") {
        blocked = true;
      }
    });
    if (!blocked) up = true;
  });
  return up;
}

// /proc/net/route: "Iface Destination Gateway Flags …" in hex; a default
// route has destination 0 and mask 0 and the up flag (1).
DWORD defaultRoutes(const std::string& route) {
  std::ifstream in(route);
  std::string line;
  DWORD count = 0;
  if (!std::getline(in, line)) return 0;  // the heading
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
    if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
    const unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
    if (dest == "00000000" && mask == "00000000" && (fl & 1)) ++count;
  }
  return count;
}

// Waits on the kernel's notices (kernel_events.h) and reads the facts again
// when one may have changed them. A notice source that cannot be opened, or
// that fails later, leaves the facts it stands for to a reading every two
// seconds, said once in the log.
class ConnectivityProvider {
 public:
  ConnectivityProvider(HWND window, ConnectivityPaths paths) : window_(window), paths_(std::move(paths)) {
    // The sources open first, so that no change falls between the first
    // reading and the first notice.
    std::string netWhy, radioWhy;
    watch(openRtnetlinkEvents(&netWhy), drainRtnetlink, &netWhy);
    std::string rfkillWhy;
    if (!watch(openRfkillEvents(paths_.rfkill, &rfkillWhy), drainRfkill, &rfkillWhy)) {
      std::string ueventWhy;
      if (!watch(openUevents(&ueventWhy), drainUevents, &ueventWhy)) radioWhy = rfkillWhy + ", " + ueventWhy;
    }
    if (!netWhy.empty()) startPolling(u"Connectivity: no change notices for network interfaces (" + utf8ToUtf16(netWhy) + u")");
    if (!radioWhy.empty()) startPolling(u"Connectivity: no change notices for Bluetooth (" + utf8ToUtf16(radioWhy) + u")");
    facts_ = readConnectivityFacts(paths_);
    publishConnectivity(registry(), window_, facts_, nullptr);
  }
  ~ConnectivityProvider() {
    for (const Source& s : sources_) {
      windows().waiter().unwatch(s.watchId);
      ::close(s.fd);
    }
    if (timerWatchId_) windows().waiter().unwatch(timerWatchId_);
    if (timerFd_ >= 0) ::close(timerFd_);
  }

 private:
  struct Source {
    int fd;
    int watchId;
  };

  bool watch(int fd, bool (*drain)(int), std::string* why) {
    if (fd < 0) return false;
    why->clear();
    const int id = windows().waiter().watchFd(fd, POLLIN, [this, fd, drain](short revents) {
      // What arrived is read before a hang-up is taken as the end.
      if ((revents & POLLIN) && drain(fd)) reread();
      if (revents & (POLLERR | POLLHUP | POLLNVAL)) lost(fd);
    });
    sources_.push_back(Source{fd, id});
    return true;
  }

  // A source that fails while the program runs: the facts are read on the
  // timer from then on.
  void lost(int fd) {
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
      if (it->fd != fd) continue;
      windows().waiter().unwatch(it->watchId);
      ::close(it->fd);
      sources_.erase(it);
      break;
    }
    startPolling(u"Connectivity: a change notice source closed");
    reread();
  }

  void startPolling(const std::u16string& why) {
    report(why + u"; reading the facts every " + utf8ToUtf16(std::to_string(kRereadSeconds)) + u" s");
    if (timerFd_ >= 0) return;
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timerFd_ < 0) return;
    itimerspec period{{kRereadSeconds, 0}, {kRereadSeconds, 0}};
    ::timerfd_settime(timerFd_, 0, &period, nullptr);
    timerWatchId_ = windows().waiter().watchFd(timerFd_, POLLIN, [this](short) { tick(); });
  }

  void tick() {
    uint64_t expirations;
    if (::read(timerFd_, &expirations, sizeof expirations) < 0) return;
    reread();
  }

  void reread() {
    const ConnectivityFacts now = readConnectivityFacts(paths_);
    if (now == facts_) return;
    publishConnectivity(registry(), window_, now, &facts_);
    facts_ = now;
  }

  HWND window_;
  ConnectivityPaths paths_;
  ConnectivityFacts facts_;
  std::vector<Source> sources_;
  int timerFd_ = -1;
  int timerWatchId_ = 0;
};

ConnectivityProvider* gProvider = nullptr;

// Bit 2 of "Bluetooth", which BlueZ's provider owns (UI thread).
DWORD gBluetoothAudioBit = 0;

}  // namespace

ConnectivityFacts readConnectivityFacts(const ConnectivityPaths& paths) {
  ConnectivityFacts f;
  f.wifi = wirelessUp(paths.net) ? 2 : 0;
  f.bluetooth = bluetoothUp(paths.bluetooth) ? 1 : 0;
  f.connections = defaultRoutes(paths.route);
  return f;
}

void publishConnectivity(Registry& reg, HWND window, const ConnectivityFacts& now,
                         const ConnectivityFacts* before) {
  reg.provideDword(Hive::LocalMachine, kHardwareStateKey, u"Wifi", now.wifi);
  reg.provideDword(Hive::LocalMachine, kHardwareStateKey, u"Bluetooth", now.bluetooth | gBluetoothAudioBit);
  reg.provideDword(Hive::LocalMachine, kConnectionsStateKey, u"Count", now.connections);
  if (!window) return;
  if (!before || before->wifi != now.wifi) PostMessage(window, kMsgWifi, now.wifi, 0);
  if (!before || before->bluetooth != now.bluetooth) PostMessage(window, kMsgBluetooth, now.bluetooth, 0);
  if (!before || before->connections != now.connections) {
    PostMessage(window, kMsgConnections, now.connections, 0);
  }
}

void publishPhone(Registry& reg, HWND window, const PhoneFacts& now, const PhoneFacts* before) {
  if (!now.modem) {
    for (const char16_t* name : {u"Status", u"Current Operator Name", u"Signal Strength Raw"}) {
      reg.withdraw(Hive::LocalMachine, kPhoneStateKey, name);
    }
  } else {
    reg.provideDword(Hive::LocalMachine, kPhoneStateKey, u"Status", now.radioOff ? kPhoneRadioOff : 0);
    if (now.operatorName.empty()) {
      reg.withdraw(Hive::LocalMachine, kPhoneStateKey, u"Current Operator Name");
    } else {
      reg.provideString(Hive::LocalMachine, kPhoneStateKey, u"Current Operator Name", now.operatorName);
    }
    reg.provideDword(Hive::LocalMachine, kPhoneStateKey, u"Signal Strength Raw", now.signalRaw);
  }
  if (!window) return;
  if (!before || before->modem != now.modem || before->radioOff != now.radioOff ||
      before->operatorName != now.operatorName) {
    PostMessage(window, kMsgOperator, 0, 0);
  }
  if (!before || before->signalRaw != now.signalRaw) PostMessage(window, kMsgSignalStrength, now.signalRaw, 0);
}

void publishBluetoothAudio(Registry& reg, HWND window, bool connected, const bool* before) {
  gBluetoothAudioBit = connected ? kBluetoothAudio : 0;
  HKEY key;
  uint32_t bits = 0;
  if (reg.openKey(HKEY_LOCAL_MACHINE, kHardwareStateKey, &key) == ERROR_SUCCESS) {
    if (reg.queryDword(key, u"Bluetooth", &bits) != ERROR_SUCCESS) bits = 0;
    reg.closeKey(key);
  }
  reg.provideDword(Hive::LocalMachine, kHardwareStateKey, u"Bluetooth", (bits & ~kBluetoothAudio) | gBluetoothAudioBit);
  if (window && (!before || *before != connected)) PostMessage(window, kMsgBluetoothAudio, connected ? 1 : 0, 0);
}

void publishRingerMode(Registry& reg, HWND window, int mode, const int* before) {
  if (mode < 0) reg.withdraw(Hive::LocalMachine, kRingerModeKey, u"Mode");
  else reg.provideDword(Hive::LocalMachine, kRingerModeKey, u"Mode", static_cast<DWORD>(mode));
  if (window && (!before || *before != mode)) PostMessage(window, kMsgRingerMode, 0, 0);
}

void startConnectivityProvider(HWND window, const ConnectivityPaths& paths) {
  // The old provider is removed first, so there is at most one timer and one watch. Stopping
  // without an earlier start does nothing.
  stopConnectivityProvider();
  gProvider = new ConnectivityProvider(window, paths);
}

void stopConnectivityProvider() {
  delete gProvider;
  gProvider = nullptr;
}

}  // namespace lumo::platform
