// feedbackd on the session bus: its profile is how the phone rings, and it
// gives the ringer's "Mode" (platform/status_providers.h): "full" rings
// (0), "quiet" vibrates (1), "silent" is silent (2). Without feedbackd,
// or with a profile of another name, there is no "Mode" and no bell.
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dbus/bus_connection.h"
#include "platform/registry.h"
#include "platform/report.h"
#include "platform/status_providers.h"
#include "platform/text_codec.h"

namespace lumo::platform {

namespace {

constexpr char kService[] = "org.sigxcpu.Feedback";
constexpr char kPath[] = "/org/sigxcpu/Feedback";
constexpr char kInterface[] = "org.sigxcpu.Feedback";

// The ringer mode of a profile; -1 for none.
int modeOf(const std::string& profile) {
  static const char* const kProfiles[] = {"full", "quiet", "silent"};
  for (int mode = 0; mode < 3; ++mode) {
    if (profile == kProfiles[mode]) return mode;
  }
  return -1;
}

// Follows the profile through two signals, property changes and the service's owner coming or
// going, and passes each resulting mode to publish(). A mode of -1 stands for no known profile.
class RingerProvider {
 public:
  explicit RingerProvider(HWND window) : window_(window) {}

  // Every path through here publishes once, so a failure also replaces whatever mode was shown
  // before.
  void start() {
    const int r = bus_.open(BusConnection::Bus::Session);
    if (r < 0) {
      say("feedbackd: no session bus (" + busErrorText(r) + "); no ringer icon");
      publish(-1);
      return;
    }
    // Both subscriptions are made before the first read, so a profile change that happens during
    // start-up is not lost between reading and listening.
    if (!bus_.match(kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", onChanged, this) ||
        !bus_.watchOwner(kService, [this](bool present) { ownerChanged(present); })) {
      say("feedbackd: cannot follow its signals; no ringer icon");
      bus_.close();
      publish(-1);
      return;
    }
    if (bus_.nameHasOwner(kService)) {
      publish(readProfile());
    } else {
      say("feedbackd: not running on the session bus; no ringer icon");
      publish(-1);
    }
    bus_.serve([this](const std::string& why) {
      say("feedbackd: the session bus went away (" + why + "); no ringer icon");
      publish(-1);
    });
  }

 private:
  static void say(const std::string& text) { report(utf8ToUtf16(text)); }
  static RingerProvider* self(void* userdata) { return static_cast<RingerProvider*>(userdata); }

  // The previous mode goes along as a pointer, null on the first call, because the initial -1 in
  // mode_ could not be told from a published -1. mode_ is updated only after the call, which still
  // needs the old value.
  void publish(int mode) {
    publishRingerMode(registry(), window_, mode, published_ ? &mode_ : nullptr);
    mode_ = mode;
    published_ = true;
  }

  int readProfile() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* profile = nullptr;
    const int r = sd_bus_get_property_string(bus_.bus(), kService, kPath, kInterface, "Profile", &error, &profile);
    int mode = -1;
    if (r < 0) {
      say("feedbackd: its profile cannot be read (" + busErrorText(r, &error) + "); no ringer icon");
    } else {
      mode = modeOf(profile ? profile : "");
    }
    // profile is still null when the read failed, and free accepts that. On success the string
    // belongs to the caller.
    std::free(profile);
    sd_bus_error_free(&error);
    return mode;
  }

  static int onChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* interface = nullptr;
    // PropertiesChanged names the interface first, and the path may carry several, so signals for
    // others are dropped here. This read also moves the message on to the dictionary of changed
    // values.
    if (sd_bus_message_read(m, "s", &interface) < 0 || !interface || std::strcmp(interface, kInterface) != 0) {
      return 0;
    }
    std::string profile;
    bool seen = false;
    readPropertyDict(m, [&](const std::string& name, const std::string& sig, sd_bus_message* v) {
      if (name != "Profile") return false;
      seen = readVariantString(v, sig, &profile);
      return seen;
    });
    // A signal without a readable Profile leaves the mode as it was, while an unknown profile name
    // publishes -1.
    if (seen) self(userdata)->publish(modeOf(profile));
    return 0;
  }

  void ownerChanged(bool present) {
    if (present) {
      say("feedbackd: back on the session bus");
      // The profile is read afresh, since it may have changed while the service was away.
      publish(readProfile());
    } else {
      say("feedbackd: left the session bus; no ringer icon until it returns");
      publish(-1);
    }
  }

  HWND window_;
  BusConnection bus_;
  bool published_ = false;
  int mode_ = -1;
};

RingerProvider* gProvider = nullptr;

}  // namespace

void startRingerProvider(HWND window) {
  // Any earlier provider goes first, so at most one exists and a repeated start begins with
  // nothing published.
  stopRingerProvider();
  gProvider = new RingerProvider(window);
  gProvider->start();
}

void stopRingerProvider() {
  delete gProvider;
  gProvider = nullptr;
}

}  // namespace lumo::platform
