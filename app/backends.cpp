#include "app/backends.h"

#include <cstdlib>
#include <memory>

#include "platform/container_tags.h"
#include "platform/display_backend.h"
#include "platform/fbdev/framebuffer_backend.h"
#include "platform/fbdev/framebuffer_device.h"
#include "platform/font_engine.h"
#include "platform/fonts/freetype_font_engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/image_decoder.h"
#include "platform/imaging/codec_image_decoder.h"
#include "platform/modem/modem_lines.h"
#include "platform/mpris/mpris_service.h"
#include "platform/mpv/mpv_install.h"
#include "platform/power/linux_power_service.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/service.h"
#include "platform/taglib/taglib_container_reader.h"
#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// One entry of a table. `available` null: it can always run here.
// `automatic` false: it is taken only when named.
template <typename Make>
struct Backend {
  const char* name;
  bool (*available)();
  bool automatic;
  Make create;
};

// The entry named `wanted`, or (wanted empty) the first automatic entry
// that is available here; null when there is none.
template <typename Make, size_t N>
const Backend<Make>* pick(const Backend<Make> (&table)[N], std::string_view wanted) {
  for (const Backend<Make>& b : table) {
    if (wanted.empty() ? b.automatic && (!b.available || b.available()) : wanted == b.name) return &b;
  }
  return nullptr;
}

// --- display -------------------------------------------------------------

struct DisplayMake {
  uint8_t path;  // the access path the back end stands for
  std::unique_ptr<DisplayBackend> (*make)(const LaunchOptions& options);
};

PanelMode panelOf(const LaunchOptions& o) {
  return PanelMode{o.panelWidth, o.panelHeight, static_cast<uint8_t>(o.orientation)};
}

const Backend<DisplayMake> kDisplays[] = {
    {"window", [] { return windowServerAvailable(); }, true,
     {2, [](const LaunchOptions& o) { return makeSdlBackend(panelOf(o), !o.panelGiven); }}},
    {"framebuffer", nullptr, true,
     {1,
      [](const LaunchOptions& o) -> std::unique_ptr<DisplayBackend> {
        return std::make_unique<FramebufferBackend>(
            std::make_unique<LinuxFramebufferDevice>(),
            o.framebufferDevice.empty() ? "/dev/fb0" : o.framebufferDevice,
            o.orientationGiven ? static_cast<uint8_t>(o.orientation) : kOrientationAsReported,
            &windows().waiter(), o.touchAxes);
      }}},
    {"headless", nullptr, false,
     {2,
      [](const LaunchOptions& o) -> std::unique_ptr<DisplayBackend> {
        return std::make_unique<HeadlessBackend>(panelOf(o), o.snapshotPath);
      }}},
};

std::string_view displayName(DisplayChoice choice) {
  switch (choice) {
    case DisplayChoice::Window: return "window";
    case DisplayChoice::Framebuffer: return "framebuffer";
    case DisplayChoice::Headless: return "headless";
    case DisplayChoice::Auto: break;
  }
  return "";
}

// What each access path offers: the named entry on its own path, or, for
// the automatic choice, every automatic entry of that path that is
// available. The framebuffer has no cheap test: it is offered, and its
// open() says why it fails.
class TableDisplayBackends : public DisplayBackends {
 public:
  explicit TableDisplayBackends(const LaunchOptions& options) : options_(options) {}
  std::unique_ptr<DisplayBackend> make(uint8_t path) override {
    const std::string_view wanted = displayName(options_.display);
    for (const Backend<DisplayMake>& b : kDisplays) {
      if (b.create.path != path) continue;
      const bool chosen = wanted.empty() ? b.automatic && (!b.available || b.available()) : wanted == b.name;
      if (chosen) return b.create.make(options_);
    }
    return nullptr;
  }
  // Only the window can be passed over in the automatic choice (the
  // framebuffer is always offered, and says at its open why it fails).
  std::string whyNone(uint8_t path) override {
    std::string why;
    if (path == 2 && options_.display == DisplayChoice::Auto && !windowServerAvailable(&why)) return why;
    return {};
  }

 private:
  LaunchOptions options_;
};

// --- fonts and images ----------------------------------------------------

const Backend<std::unique_ptr<FontEngine> (*)()> kFonts[] = {
    {"freetype", nullptr, true, &makeFreeTypeFontEngine},
};

const Backend<std::unique_ptr<ImageDecoder> (*)()> kImages[] = {
    {"codecs", nullptr, true, &makeCodecImageDecoder},
};

const Backend<std::unique_ptr<ContainerTagReader> (*)()> kContainerTags[] = {
    {"taglib", nullptr, true, &makeTagLibContainerReader},
};

// Makes the first entry of `table` and installs it as Service<T>; the
// teardown step uninstalls it and then destroys it.
template <typename T, size_t N>
bool installService(const Backend<std::unique_ptr<T> (*)()> (&table)[N], const char* what,
                    Teardown& teardown, std::string* error) {
  const auto* b = pick(table, "");
  std::shared_ptr<T> object = b ? std::shared_ptr<T>(b->create()) : nullptr;
  if (!object) {
    *error = std::string("no ") + what + " can be made";
    return false;
  }
  T* previous = Service<T>::install(object.get());
  teardown.add(b->name, [object, previous] { Service<T>::install(previous); });
  return true;
}

// --- player and bus ------------------------------------------------------

// install() installs the maker of the player engine and begins the
// player's own start in the background (mpv: opening libmpv and starting
// it on a thread), so that start-up goes on meanwhile; discard() ends a
// start that no engine took, before the program exits;
// mayLeave() tells it the program is ending, so that a start still under
// way need not be waited for; abandoned() says whether one was left.
struct PlayerMake {
  void (*install)(const LaunchOptions& options);
  void (*discard)();
  std::vector<std::string> (*audioOutputs)();
  void (*mayLeave)();
  bool (*abandoned)();
};

const Backend<PlayerMake> kPlayers[] = {
    {"mpv", nullptr, true,
     {[](const LaunchOptions& o) { installMpvPlayerControl(PlayerControlOptions{o.audioOutput, false, {}}); },
      &discardUnusedMpvStart, &mpvAudioOutputs, &mpvPlayerMayLeaveStart, &mpvPlayerStartAbandoned}},
};

// --- telephony and power ------------------------------------------------
// Each reports once and stands aside when its system service is missing.

const Backend<std::unique_ptr<LineService> (*)()> kTelephony[] = {
    {"modemmanager", nullptr, true, &makeModemManagerLines},
};

const Backend<std::unique_ptr<PowerService> (*)()> kPower[] = {
    {"logind-upower", nullptr, true, [] { return makeLinuxPowerService(); }},
};

struct BusMake {
  bool (*start)(HWND mainWindow);
  void (*stop)();
};

const Backend<BusMake> kBuses[] = {
    {"mpris", nullptr, true, {&startMediaRemote, &stopMediaRemote}},
};

}  // namespace

bool installBackends(const LaunchOptions& options, Teardown& teardown, std::string* error) {
  const std::string_view wanted = displayName(options.display);
  if (!wanted.empty() && !pick(kDisplays, wanted)) {
    *error = "no display back end is called " + std::string(wanted);
    return false;
  }
  // An X window may open while the player starts on its own thread: Xlib
  // is told so first (see prepareX11ForThreads).
  const char* x = std::getenv("DISPLAY");
  if ((options.display == DisplayChoice::Window || options.display == DisplayChoice::Auto) && x && *x) {
    prepareX11ForThreads();
  }
  // The player first: its start runs in the background while the rest of
  // start-up does.
  const auto* player = pick(kPlayers, "");
  if (!player) {
    *error = "no player can be made";
    return false;
  }
  player->create.install(options);
  teardown.add(player->name, [discard = player->create.discard] { discard(); });

  auto displays = std::make_shared<TableDisplayBackends>(options);
  DisplayBackends* previous = Service<DisplayBackends>::install(displays.get());
  teardown.add("display", [displays, previous] { Service<DisplayBackends>::install(previous); });

  if (!installService(kFonts, "font engine", teardown, error)) return false;
  if (!installService(kImages, "image decoder", teardown, error)) return false;
  if (!installService(kContainerTags, "container tag reader", teardown, error)) return false;

  return installService(kTelephony, "telephony line service", teardown, error) &&
         installService(kPower, "power manager", teardown, error);
}

std::vector<std::string_view> displayBackendNames() {
  std::vector<std::string_view> names;
  for (const auto& b : kDisplays) names.emplace_back(b.name);
  return names;
}

std::vector<std::string> playerAudioOutputs() {
  const auto* player = pick(kPlayers, "");
  return player ? player->create.audioOutputs() : std::vector<std::string>{};
}

bool startBus(HWND mainWindow) {
  const auto* bus = pick(kBuses, "");
  return bus && bus->create.start(mainWindow);
}

void stopBus() {
  for (const auto& b : kBuses) b.create.stop();
}

void playerMayLeaveStart() {
  for (const Backend<PlayerMake>& b : kPlayers) {
    if (b.create.mayLeave) b.create.mayLeave();
  }
}

bool playerStartAbandoned() {
  for (const Backend<PlayerMake>& b : kPlayers) {
    if (b.create.abandoned && b.create.abandoned()) return true;
  }
  return false;
}

}  // namespace lumo
