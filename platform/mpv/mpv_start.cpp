#include "platform/mpv/mpv_start.h"

#include <utility>

#include "platform/mpv/mpv_library.h"
#include "platform/mpv/mpv_messages.h"

namespace lumo::platform {

namespace {

bool setOption(const MpvLibrary* api, mpv_handle* mpv, const char* name, const char* value) {
  return api->set_option_string(mpv, name, value) >= 0;
}

// The start begun at installation that no player has taken yet.
std::unique_ptr<MpvStart>& pendingStart() {
  static std::unique_ptr<MpvStart> start;
  return start;
}

}  // namespace

MpvStart::MpvStart(const PlayerControlOptions& options) : options_(options) {
  // The locale is the process's: it is set here, before the thread runs.
  useCNumbers();
  thread_ = std::thread([this] {
    run();
    done_.store(true, std::memory_order_release);
  });
}

MpvStart::~MpvStart() {
  const Outcome left = finish();
  if (left.mpv) left.api.terminate_destroy(left.mpv);
}

MpvStart::Outcome MpvStart::finish() {
  if (thread_.joinable()) thread_.join();
  return std::exchange(outcome_, Outcome{});
}

void MpvStart::run() {
  MpvLibrary library{};
  std::string error;
  bool opened = false;
  if (options_.library.empty()) {
    const MpvLibrary* system = systemMpvLibrary(&error);
    if (system) library = *system;
    opened = system != nullptr;
  } else {
    opened = openMpvLibrary(options_.library.c_str(), &library, &error);
  }
  if (!opened) {
    outcome_.error = error;
    return;
  }
  const MpvLibrary* api = &library;
  mpv_handle* mpv = api->create();
  if (!mpv) {
    outcome_.error = "mpv cannot be created";
    return;
  }
  // mpv's errors come as events (the player sends them to the
  // log), and the ALSA library below it writes its own lines there too,
  // never on the terminal.
  api->request_log_messages(mpv, "error");
  routeAlsaMessages();
  // Audio only, nothing on a terminal or screen, nothing from the user's
  // mpv configuration, no scripts, no network helpers; stay alive with
  // nothing to play.
  bool ok = setOption(api, mpv, "config", "no") && setOption(api, mpv, "terminal", "no") &&
            setOption(api, mpv, "video", "no") && setOption(api, mpv, "vo", "null") &&
            setOption(api, mpv, "audio-display", "no") && setOption(api, mpv, "osd-level", "0") &&
            setOption(api, mpv, "input-default-bindings", "no") &&
            setOption(api, mpv, "input-vo-keyboard", "no") && setOption(api, mpv, "load-scripts", "no") &&
            setOption(api, mpv, "ytdl", "no") && setOption(api, mpv, "sub-auto", "no") &&
            setOption(api, mpv, "audio-file-auto", "no") && setOption(api, mpv, "cover-art-auto", "no") &&
            setOption(api, mpv, "access-references", "no") && setOption(api, mpv, "idle", "yes") &&
            setOption(api, mpv, "keep-open", "yes") && setOption(api, mpv, "pause", "yes") &&
            setOption(api, mpv, "volume-max", "100") &&
            // mpv's on-screen display never shows; without a font provider
            // it leaves fontconfig, which the program's font engine uses on
            // the UI thread, alone on its own threads.
            setOption(api, mpv, "osd-font-provider", "none") && setOption(api, mpv, "sub-font-provider", "none");
  // mpv's built-in scripts (the on-screen controller, the stats and console
  // overlays, the profile switcher) are not wanted either; each runs on a
  // thread of its own, and a loadfile waits on the hooks they register, so
  // they only slow the player down (a stop at exit could wait seconds for
  // them). Builds without one of them refuse its option: that is fine.
  for (const char* script : {"osc", "load-stats-overlay", "load-osd-console", "load-auto-profiles"}) {
    [[maybe_unused]] const bool known = setOption(api, mpv, script, "no");
  }
  if (options_.audioOutput == "null-untimed") {
    ok = ok && setOption(api, mpv, "ao", "null") && setOption(api, mpv, "ao-null-untimed", "yes");
  } else if (!options_.audioOutput.empty()) {
    ok = ok && setOption(api, mpv, "ao", options_.audioOutput.c_str());
  }
  if (!ok || api->initialize(mpv) < 0) {
    api->terminate_destroy(mpv);
    outcome_.error = ok ? "mpv cannot be initialised" : "mpv does not take the player's options";
    if (!options_.audioOutput.empty()) outcome_.error += " (audio output " + options_.audioOutput + ")";
    return;
  }
  // Read here, so that the player never waits for mpv's core to tell it.
  if (char* version = api->get_property_string(mpv, "mpv-version")) {
    outcome_.version = version;
    api->free(version);
  }
  outcome_.api = library;
  outcome_.mpv = mpv;
}

namespace {
std::atomic<bool> gMayLeave{false};
std::atomic<bool> gAbandoned{false};
}  // namespace

void mayLeaveMpvStart() { gMayLeave.store(true); }

void dropMpvStart(std::unique_ptr<MpvStart> start) {
  if (!start) return;
  if (start->done() || !gMayLeave.load()) return;  // joined and shut down as it goes
  // Its thread still reads and writes it: it is never freed.
  [[maybe_unused]] MpvStart* left = start.release();
  gAbandoned.store(true);
}

bool mpvStartAbandoned() { return gAbandoned.load(); }

void beginMpvStart(const PlayerControlOptions& options) {
  pendingStart().reset();
  pendingStart() = std::make_unique<MpvStart>(options);
}

std::unique_ptr<MpvStart> takeMpvStart(const PlayerControlOptions& options) {
  std::unique_ptr<MpvStart>& pending = pendingStart();
  if (pending && pending->options() == options) return std::move(pending);
  return std::make_unique<MpvStart>(options);
}

void discardUnusedMpvStart() { dropMpvStart(std::move(pendingStart())); }

}  // namespace lumo::platform
