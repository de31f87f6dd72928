// BlueZ's devices on the system bus: the Bluetooth audio icon shows while
// at least one connected device is an audio device. A device counts as one
// when its class of device has the major class "audio/video" or when it
// offers one of the audio profiles (A2DP sink, headset, hands-free, generic
// audio). BlueZ's ObjectManager lists the devices at start and announces
// new and removed ones; their property changes say when they connect.
#include <systemd/sd-bus.h>

#include <strings.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/dbus/bus_connection.h"
#include "platform/registry.h"
#include "platform/report.h"
#include "platform/status_providers.h"
#include "platform/text_codec.h"

namespace lumo::platform {

namespace {

// Keeps a map of BlueZ devices keyed by object path and turns it into one yes/no fact for the
// window. start() subscribes to the signals, loads the current devices, publishes, then hands the
// connection to the message loop. From then on the signal handlers edit the map and call
// publish(), which recomputes the answer from the whole map. The C callbacks get the provider back
// through their userdata pointer.
constexpr char kService[] = "org.bluez";
constexpr char kDeviceInterface[] = "org.bluez.Device1";
constexpr uint32_t kMajorClassAudio = 0x04;  // class of device bits 8-12

// The 16-bit profile ids, as BlueZ writes them in the Bluetooth base UUID.
bool audioProfile(const std::string& uuid) {
  static const char* const kAudio[] = {"0000110b", "0000110d", "00001108", "0000111e", "00001203"};
  // A full UUID has 36 characters: 8 for the id and 28 for the fixed tail, so
  // "0000110b-0000-1000-8000-00805f9b34fb" goes on to the table and a vendor's own UUID stops
  // here.
  if (uuid.size() != 36 || uuid.compare(8, 28, "-0000-1000-8000-00805f9b34fb") != 0) return false;
  for (const char* id : kAudio) {
    if (strncasecmp(uuid.c_str(), id, 8) == 0) return true;
  }
  return false;
}

// The two audio flags stay separate because they come from different properties: a new UUID list
// must not wipe out what the class said. A known headset that is not connected gives audio() ==
// false.
struct Device {
  bool connected = false;
  bool audioClass = false;
  bool audioProfile = false;
  bool audio() const { return connected && (audioClass || audioProfile); }
};

class BluetoothAudioProvider {
 public:
  explicit BluetoothAudioProvider(HWND window) : window_(window) {}

  void start() {
    const int r = bus_.open(BusConnection::Bus::System);
    if (r < 0) {
      say("BlueZ: no system bus (" + busErrorText(r) + "); no Bluetooth audio icon");
      publish();
      return;
    }
    // The matches are made before the devices are listed, so a device that appears during the
    // listing is still announced. The null path takes in property changes of any object, since
    // each device has its own path.
    const bool matched =
        bus_.match("/", "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", onAdded, this) &&
        bus_.match("/", "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", onRemoved, this) &&
        bus_.match(nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", onChanged, this) &&
        bus_.watchOwner(kService, [this](bool present) { ownerChanged(present); });
    if (!matched) {
      say("BlueZ: cannot follow its signals; no Bluetooth audio icon");
      bus_.close();
      publish();
      return;
    }
    if (bus_.nameHasOwner(kService)) readDevices();
    else say("BlueZ: not running on the system bus; no Bluetooth audio icon");
    publish();
    // The connection is already closed when this runs, so only the map and the published fact are
    // left to reset.
    bus_.serve([this](const std::string& why) {
      say("BlueZ: the system bus went away (" + why + "); no Bluetooth audio icon");
      devices_.clear();
      publish();
    });
  }

 private:
  static void say(const std::string& text) { report(utf8ToUtf16(text)); }
  static BluetoothAudioProvider* self(void* userdata) { return static_cast<BluetoothAudioProvider*>(userdata); }

  bool connected() const {
    for (const auto& [path, d] : devices_) {
      if (d.audio()) return true;
    }
    return false;
  }

  // Writes the fact and posts it when it changed (always the first time).
  void publish() {
    const bool now = connected();
    publishBluetoothAudio(registry(), window_, now, published_ ? &last_ : nullptr);
    // Must follow the call above, which is given a pointer to the previous value.
    last_ = now;
    published_ = true;
  }

  // Touches only the properties present in the message, so a change that carries just "Connected"
  // keeps both audio flags.
  void readProperties(Device& d, sd_bus_message* m) {
    readPropertyDict(m, [&](const std::string& name, const std::string& sig, sd_bus_message* v) {
      if (name == "Connected") {
        // sd-bus stores a boolean as an int; a C++ bool would be too small for it.
        int on = 0;
        if (!readVariantValue(v, sig, "b", &on)) return false;
        d.connected = on != 0;
        return true;
      }
      if (name == "Class") {
        uint32_t cls = 0;
        if (!readVariantValue(v, sig, "u", &cls)) return false;
        // Example: 0x240404 >> 8 is 0x2404, and & 0x1F leaves 0x04, which is audio; 0x5A020C
        // leaves 0x02, which is not.
        d.audioClass = ((cls >> 8) & 0x1F) == kMajorClassAudio;
        return true;
      }
      if (name == "UUIDs" && sig == "as") {
        if (sd_bus_message_enter_container(v, 'a', "s") < 0) return false;
        // The property carries the complete list, so a profile that is gone from it must stop
        // counting.
        d.audioProfile = false;
        const char* uuid = nullptr;
        while (sd_bus_message_read_basic(v, 's', &uuid) > 0) {
          if (uuid && audioProfile(uuid)) d.audioProfile = true;
        }
        sd_bus_message_exit_container(v);
        return true;
      }
      return false;
    });
  }

  // One object's interfaces and properties (a{sa{sv}}).
  void readInterfaces(const std::string& path, sd_bus_message* m) {
    readInterfaceDicts(m, [&](const std::string& interface, sd_bus_message* dict) {
      if (interface != kDeviceInterface) return false;
      // Creates the entry on first sight and updates it in place when the path is already known.
      readProperties(devices_[path], dict);
      return true;
    });
  }

  // Rebuilds the map from nothing and does not publish; callers do that afterwards.
  void readDevices() {
    devices_.clear();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_.bus(), kService, "/", "org.freedesktop.DBus.ObjectManager",
                               "GetManagedObjects", &error, &reply, "");
    if (r >= 0) {
      r = readManagedObjectList(reply, [&](const std::string& path, sd_bus_message* m) { readInterfaces(path, m); });
    }
    if (r < 0) say("BlueZ: cannot list its devices (" + busErrorText(r, &error) + ")");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }

  static int onAdded(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* path = nullptr;
    // Reading the path leaves the message at the interface dictionary, where readInterfaces()
    // continues.
    if (sd_bus_message_read(m, "o", &path) < 0 || !path) return 0;
    self(userdata)->readInterfaces(path, m);
    self(userdata)->publish();
    return 0;
  }

  static int onRemoved(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* path = nullptr;
    if (sd_bus_message_read(m, "o", &path) < 0 || !path) return 0;
    const std::string p = path;
    if (sd_bus_message_enter_container(m, 'a', "s") >= 0) {
      const char* interface = nullptr;
      while (sd_bus_message_read(m, "s", &interface) > 0) {
        // An object can lose other interfaces and remain a device, so only this one removes the
        // entry.
        if (std::strcmp(interface, kDeviceInterface) == 0) self(userdata)->devices_.erase(p);
      }
    }
    self(userdata)->publish();
    return 0;
  }

  static int onChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* path = sd_bus_message_get_path(m);
    const char* interface = nullptr;
    if (!path || sd_bus_message_read(m, "s", &interface) < 0 || !interface) return 0;
    if (std::strcmp(interface, kDeviceInterface) != 0) return 0;
    auto it = self(userdata)->devices_.find(path);
    // Looks up without inserting: a change for an unlisted path creates no device.
    if (it == self(userdata)->devices_.end()) return 0;
    self(userdata)->readProperties(it->second, m);
    self(userdata)->publish();
    return 0;
  }

  void ownerChanged(bool present) {
    if (present) {
      say("BlueZ: back on the system bus");
      readDevices();
    } else {
      say("BlueZ: left the system bus; no Bluetooth audio icon until it returns");
      devices_.clear();
    }
    publish();
  }

  HWND window_;
  BusConnection bus_;
  std::map<std::string, Device> devices_;
  // Tells "nothing published yet" apart from a last value of false.
  bool published_ = false;
  bool last_ = false;
};

BluetoothAudioProvider* gProvider = nullptr;

}  // namespace

void startBluetoothAudioProvider(HWND window) {
  // Leaves at most one provider; deleting the old one closes its connection and drops the matches
  // that point to it.
  stopBluetoothAudioProvider();
  gProvider = new BluetoothAudioProvider(window);
  gProvider->start();
}

void stopBluetoothAudioProvider() {
  delete gProvider;
  gProvider = nullptr;
}

}  // namespace lumo::platform
