#include "app/entry.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/backends.h"
#include "app/launch_checks.h"
#include "app/main_window.h"
#include "app/open_request.h"
#include "app/registration.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/teardown.h"
#include "app/test_input.h"
#include "app/touch_targets.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "core/version.h"
#include "device/power.h"
#include "device/telephony.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "platform/clock.h"
#include "platform/event_waiter.h"
#include "platform/folders.h"
#include "platform/instance.h"
#include "platform/launch_options.h"
#include "platform/log_text.h"
#include "platform/mpv/mpv_messages.h"
#include "platform/power_service.h"
#include "platform/registry.h"
#include "platform/registry_setup.h"
#include "platform/report.h"
#include "platform/service.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"
#include "playback/playback.h"

namespace lumo {

using namespace lumo::platform;

namespace {

constexpr int kGenericFailure = static_cast<int>(0x80004005);
constexpr int kUsageError = 2;

int commandLineError(const std::string& message) {
  std::fprintf(stderr, "lumo: %s\n", message.c_str());
  return kUsageError;
}

// --command=NAME → the request line for the running instance.
bool commandRequest(const std::string& name, std::string* line) {
  if (name == "playpause") *line = "command 301 0";
  else if (name == "next") *line = "command 302 0";
  else if (name == "previous") *line = "command 303 0";
  else if (name == "savevolume") *line = "command 305 0";
  else if (name.compare(0, 7, "volume=") == 0) {
    char* end;
    const long v = std::strtol(name.c_str() + 7, &end, 10);
    if (name.size() == 7 || *end != 0 || v < 0 || v > 100) return false;
    *line = "command 304 " + std::to_string(v);
  } else {
    return false;
  }
  return true;
}

int sendCommand(const std::string& name) {
  std::string line, error;
  if (!commandRequest(name, &line)) {
    return commandLineError("--command takes playpause, next, previous, volume=N (0..100) or savevolume");
  }
  if (folders().runtime.empty()) {
    std::fprintf(stderr, "lumo: %s\n", folders().runtimeFault.c_str());
    return 1;
  }
  if (!sendControlRequest(toNativePath(folders().runtime), line, &error)) {
    std::fprintf(stderr, "lumo: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

HelpFacts helpFacts() {
  const Folders& f = folders();
  return HelpFacts{playerAudioOutputs(), toNativePath(f.config) + "/user.reg",
                   toNativePath(f.write) + "/lumo.log"};
}

// The values of the command line that must be usable before anything runs.
// Returns 0, or the exit code after one line on stderr.
int checkLaunchValues(const LaunchOptions& options) {
  std::string error;
  if (!options.folder.empty() && !checkFolder(options.folder, &error)) return commandLineError(error);
  if (!options.snapshotPath.empty() && !checkSnapshotPath(options.snapshotPath, &error)) {
    return commandLineError(error);
  }
  if (!options.audioOutput.empty() && !checkAudioOutput(options.audioOutput, &playerAudioOutputs, &error)) {
    return commandLineError(error);
  }
  return 0;
}

// SIGUSR1: the frame shown now goes to the --snapshot file, and the
// program goes on. Runs in the message loop.
void writeSnapshotNow() {
  const std::string& path = launchOptions().snapshotPath;
  if (path.empty()) {
    logLine(u"snapshot not written: no --snapshot file was named");
    return;
  }
  std::string error = "no display is open";
  if (display.backend && display.backend->writeSnapshot(path, &error)) {
    logLine(u"snapshot %hs", path.c_str());
    return;
  }
  logLine(u"snapshot %hs not written: %hs", path.c_str(), error.c_str());
}

// The snapshot of the shutdown: the frame shown before it began. False
// (after one line on stderr and in the log) when it cannot be written.
bool writeShutdownSnapshot(const std::string& path) {
  if (path.empty() || !display.backend) return true;
  std::string error;
  display.backend->holdSnapshot();
  if (display.backend->writeSnapshot(path, &error)) return true;
  std::fprintf(stderr, "lumo: snapshot %s: %s\n", path.c_str(), error.c_str());
  logLine(u"snapshot %hs: %hs", path.c_str(), error.c_str());
  return false;
}

bool handleControlRequest(const ControlRequest& req) {
  HWND main = playerState.mainWindow;
  if (!main) return false;
  if (req.kind == ControlRequest::Input) return handleTestInput(req);
  if (req.kind == ControlRequest::Raise) {
    windows().setForegroundWindow(main);
    return true;
  }
  if (req.kind == ControlRequest::Open) return queueOpenRequest(req.text, req.fault);
  return PostMessage(FindWindow(kMainWindowClass, kMainWindowTitle), WM_COMMAND,
                     static_cast<WPARAM>(req.id), static_cast<LPARAM>(req.lparam));
}

// Makes `object` the Service<T> for the rest of the run; the teardown step
// puts the previous one back and then destroys it.
template <typename T>
T& installOwned(Teardown& teardown, const char* name, std::shared_ptr<T> object) {
  T* previous = Service<T>::install(object.get());
  teardown.add(name, [object, previous] { Service<T>::install(previous); });
  return *object;
}

// The absolute form of a path given on the command line.
std::string absolutePath(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  if (!path.empty() && path[0] == '/') return path;
  return ::getcwd(buf, sizeof buf) ? std::string(buf) + "/" + path : path;
}

// A second start: the running instance is brought to the front, and given
// the FOLDER or music file of this start ("Open with") to open. It listens
// once its own start-up is done, so a start close behind it waits a little
// for that.
int raiseRunningInstance(const std::string& runtime, const LaunchOptions& options) {
  const std::string open = !options.openTrack.empty() ? options.openTrack : options.folder;
  const std::string line = open.empty() ? std::string("raise") : openRequestLine(absolutePath(open));
  std::string error;
  bool answered = false;
  bool refused = false;
  for (int attempt = 0; attempt < 30 && !answered && !refused; ++attempt) {
    if (attempt > 0) ::usleep(100 * 1000);
    answered = sendControlRequest(runtime, line, &error);
    // An answer that is not "ok" is the instance's own: asking again would
    // get the same.
    refused = !answered && error != "no running instance" && error != "no answer from the running instance";
  }
  if (!answered) {
    std::fprintf(stderr, "lumo: Lumo is already running but %s: %s\n",
                 refused ? "refused the request" : "did not answer", error.c_str());
    return 1;
  }
  if (open.empty()) {
    std::fprintf(stderr, "lumo: Lumo is already running; it was brought to the front\n");
  } else {
    std::fprintf(stderr, "lumo: Lumo is already running; it %s %s\n",
                 options.openTrack.empty() ? "opens the folder" : "plays", open.c_str());
  }
  return 0;
}

// The registration switches run against the settings files alone.
int runRegistration(const LaunchOptions& options) {
  Registry reg;
  openSystemRegistry(reg);
  Service<Registry>::Override installed(reg);
  return options.regServer ? registerServer() : unregisterServer();
}

// The composition root of a normal run: it makes the services in order
// and enters each one's removal in `teardown`, which undoes them in
// reverse on every way out of this function. The window system is made
// before, and removed after, everything that may post to it.
int runProgram(const LaunchOptions& options, Teardown& teardown) {
  // Each step below owns what it removes; an empty step only keeps its
  // object alive until its turn comes.
  auto instance = std::make_shared<InstanceGuard>();
  teardown.add("instance lock", [instance] {});
  const std::string runtime = toNativePath(folders().runtime);
  const InstanceState state = instance->acquire(runtime);
  if (state == InstanceState::OtherRunning) return raiseRunningInstance(runtime, options);
  if (state == InstanceState::Failed) {
    const std::string why = runtime.empty() ? folders().runtimeFault : instance->error();
    logLine(u"single-instance lock: %hs", why.c_str());
    std::fprintf(stderr, "lumo: cannot take the single-instance lock: %s\n", why.c_str());
    return 1;
  }

  Clock& clock = installOwned<Clock>(teardown, "clock", std::make_shared<MonotonicClock>());
  Registry& reg = installOwned<Registry>(teardown, "registry", std::make_shared<Registry>());
  openSystemRegistry(reg);
  // What start-up changes in the settings reaches the file only once it
  // has succeeded (below): a start-up that fails writes nothing.
  reg.holdFlushes();
  auto waiter = std::make_shared<PollWaiter>();
  teardown.add("event waiter", [waiter] {});
  WindowSystem& ws = installOwned<WindowSystem>(teardown, "window system",
                                                std::make_shared<WindowSystem>(clock, *waiter));
  ws.bindToCurrentThread();
  if (!watchTerminationSignals(ws.waiter(), [](int sig) {
        if (sig == SIGUSR1) return writeSnapshotNow();
        if (playerState.mainWindow) PostMessage(playerState.mainWindow, WM_CLOSE, 0, 0);
        else PostQuitMessage(0);
      })) {
    logLine(u"termination signals cannot be watched");
  }

  std::string error;
  if (!installBackends(options, teardown, &error)) {
    std::fprintf(stderr, "lumo: %s\n", error.c_str());
    logLine(u"%hs", error.c_str());
    return 1;
  }
  // The phone lines and the power manager wake the display and pause for
  // calls through the program's own calls.
  powerService().setDisplayWaker(wakeDisplayForSystemOn);
  setPauseToggle(togglePause);
  setPlayingQuery([] { return playback.trackLoaded && !playerState.paused; });
  // The program's own state: the display, the shutdown sequence before it
  // (it skips what start-up never made) and, before that, the control
  // socket.
  teardown.add("display", [] { closeDisplay(display); });
  teardown.add("shutdown sequence", [] { runShutdown(); });
  // The --snapshot file is written in the shutdown sequence's last step,
  // before the display closes, from the frame held when it began.
  bool snapshotWritten = true;
  setBeforeDisplayCloses([&] { snapshotWritten = writeShutdownSnapshot(options.snapshotPath); });
  teardown.add("snapshot step", [] { setBeforeDisplayCloses(nullptr); });
  installTouchTargets();
  teardown.add("touch targets", [] { setGestureTargets(nullptr); });

  // A signal before the window exists: nothing of the program's own has
  // started to undo.
  if (startupStopRequested()) return 0;
  if (!ws.registerClass(WNDCLASS{kMainWindowClass, mainWindowProc, 0})) return kGenericFailure;
  const DisplayMode mode = queryDisplayMode();
  int width = mode.width;
  int height = mode.height;
  if (mode.orientation == 1 || mode.orientation == 4) std::swap(width, height);
  // Creation runs the start-up sequence.
  HWND w = ws.createWindow(kMainWindowClass, kMainWindowTitle, WS_DISABLED, 0, 0, width, height, nullptr);
  if (!w) return kGenericFailure;
  if (startupFinished()) reg.releaseFlushes();  // a store that cannot write reports it itself
  // Other programs reach the instance once its start-up is done.
  instance->allowTestInput(options.testInput);
  if (state == InstanceState::Primary && !instance->startServer(ws.waiter(), handleControlRequest)) {
    logLine(u"control socket %hs could not be opened", instance->socketPath().c_str());
  }
  teardown.add("control socket", [instance] { instance->stop(); });
  messageLoop();
  int code = ws.quitCode();
  runShutdown();  // done already unless the loop ended some other way
  if (!snapshotWritten && code == 0) code = 1;
  teardown.run();
  return code;
}

}  // namespace

int lumoMain(int argc, char** argv) {
  blockTerminationSignals();  // before any thread starts
  quietAudioLibraries();      // the same

  LaunchOptions options;
  std::string error;
  if (!parseLaunchOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "lumo: %s\n%s", error.c_str(), usageText());
    return kUsageError;
  }
  resolveMusicFileArgument(&options);
  setLaunchOptions(options);
  if (options.help) {
    std::fputs(helpText(helpFacts()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", kVersionText);
    return 0;
  }
  if (!options.command.empty()) return sendCommand(options.command);
  if (!options.input.empty()) {
    if (folders().runtime.empty()) {
      std::fprintf(stderr, "lumo: %s\n", folders().runtimeFault.c_str());
      return 1;
    }
    return sendTestInput(toNativePath(folders().runtime), options.input);
  }
  // Before the log is opened, which would start it anew.
  if (options.printLog) return printLogFile(toNativePath(folders().write) + "/lumo.log", stdout, stderr);
  if (const int code = checkLaunchValues(options)) return code;

  // The log opens before anything else runs, and closes last. A second
  // instance cannot open it (the first holds it without sharing) and so
  // writes nothing.
  Teardown teardown;
  LONG logError = ERROR_SUCCESS;
  if (!diagnosticLog.openLog(u"lumo.log", &logError) && logError != ERROR_SHARING_VIOLATION) {
    std::fprintf(stderr, "lumo: cannot write the log %s (a symbolic link, not a regular file, or no permission); running without it\n",
                 toNativePath(diagnosticLog.path()).c_str());
  }
  setReportSink([](std::u16string_view m) { logLine(u"%s", std::u16string(m).c_str()); });
  teardown.add("log", [] {
    setReportSink(nullptr);
    diagnosticLog.closeLog();
  });

  if (options.regServer || options.unregServer) return runRegistration(options);
  return runProgram(options, teardown);
}

}  // namespace lumo
