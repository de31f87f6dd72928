#include "app/entry.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "app/registration.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "core/version.h"
#include "device/power.h"
#include "device/telephony.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "platform/folders.h"
#include "platform/instance.h"
#include "platform/launch_options.h"
#include "platform/log_text.h"
#include "platform/modem/modem_lines.h"
#include "platform/player_control.h"
#include "platform/power/linux_power_service.h"
#include "platform/power_service.h"
#include "platform/registry.h"
#include "platform/registry_setup.h"
#include "platform/report.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"
#include "playback/player_host.h"

namespace lumo {

using namespace lumo::platform;

namespace {

constexpr int kGenericFailure = static_cast<int>(0x80004005);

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
    std::fprintf(stderr, "lumo: --command takes playpause, next, previous, volume=N (0..100) or savevolume\n");
    return 2;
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

// SIGUSR1: the frame shown now goes to the --snapshot file, and the
// program goes on. Runs in the message loop.
void writeSnapshotNow() {
  const std::string& path = launchOptions().snapshotPath;
  std::string error = path.empty() ? "no --snapshot file was named" : "no display is open";
  if (!path.empty() && display.backend && display.backend->writeSnapshot(path, &error)) {
    logLine(u"snapshot %hs", path.c_str());
    return;
  }
  logLine(u"snapshot not written: %hs", error.c_str());
}

bool handleControlRequest(const ControlRequest& req) {
  HWND main = playerState.mainWindow;
  if (!main) return false;
  if (req.kind == ControlRequest::Raise) {
    windows().setForegroundWindow(main);
    return true;
  }
  return PostMessage(FindWindow(kMainWindowClass, kMainWindowTitle), WM_COMMAND,
                     static_cast<WPARAM>(req.id), static_cast<LPARAM>(req.lparam));
}

// The play/pause toggle that calls use, as playback's own will do it: the
// position timer, the player, `paused` and the published "Status".
void togglePauseForCall() {
  IWMPControls* controls = playerHost.playerControls;
  HWND w = playerState.mainWindow;
  if (playerState.paused) {
    SetTimer(w, 1034, 1000);
    if (controls) controls->play();
    playerState.paused = false;
    saveNumber(u"Status", 0);
    if (debugLog) logLine(u"unpaused");
  } else {
    KillTimer(w, 1034);
    if (controls) controls->pause();
    playerState.paused = true;
    saveNumber(u"Status", 1);
    if (debugLog) logLine(u"paused");
  }
}

// The phone lines over ModemManager and the power manager over logind and
// UPower; each reports once and stands aside when its service is missing.
void installDeviceServices() {
  installModemManagerLines();
  installLinuxPowerService();
  powerService().setDisplayWaker(wakeDisplayForSystemOn);
  setPauseToggle(togglePauseForCall);
}

}  // namespace

int lumoMain(int argc, char** argv) {
  blockTerminationSignals();  // before any thread starts

  LaunchOptions options;
  std::string error;
  if (!parseLaunchOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "lumo: %s\n%s", error.c_str(), usageText());
    return 2;
  }
  setLaunchOptions(options);
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", kVersionText);
    return 0;
  }
  if (!options.command.empty()) return sendCommand(options.command);
  // Before the log is opened, which would start it anew.
  if (options.printLog) return printLogFile(toNativePath(folders().write) + "/lumo.log", stdout, stderr);

  // The log opens before anything else runs. A second instance cannot open
  // it (the first holds it without sharing) and so writes nothing.
  LONG logError = ERROR_SUCCESS;
  if (!diagnosticLog.openLog(u"lumo.log", &logError) && logError != ERROR_SHARING_VIOLATION) {
    std::fprintf(stderr, "lumo: cannot write the log %s (a symbolic link, not a regular file, or no permission); running without it\n",
                 toNativePath(diagnosticLog.path()).c_str());
  }
  setReportSink([](std::u16string_view m) { logLine(u"%s", std::u16string(m).c_str()); });

  int exitCode = 0;
  if (options.regServer || options.unregServer) {
    openSystemRegistry(registry());
    exitCode = options.regServer ? registerServer() : unregisterServer();
  } else {
    InstanceGuard instance;
    const std::string runtime = toNativePath(folders().runtime);
    const InstanceState state = instance.acquire(runtime);
    if (state == InstanceState::OtherRunning) {
      std::string ignored;
      sendControlRequest(runtime, "raise", &ignored);
      setReportSink(nullptr);
      return 0;
    }
    if (state == InstanceState::Failed) {
      const std::string why = runtime.empty() ? folders().runtimeFault : instance.error();
      logLine(u"single-instance lock: %hs", why.c_str());
      std::fprintf(stderr, "lumo: cannot take the single-instance lock: %s\n", why.c_str());
      setReportSink(nullptr);
      diagnosticLog.closeLog();
      return 1;
    }
    openSystemRegistry(registry());
    WindowSystem& ws = windows();
    ws.bindToCurrentThread();
    installMpvPlayerControl(PlayerControlOptions{options.audioOutput, false});
    installDeviceServices();
    watchTerminationSignals(ws.waiter(), [](int sig) {
      if (sig == SIGUSR1) return writeSnapshotNow();
      if (playerState.mainWindow) PostMessage(playerState.mainWindow, WM_CLOSE, 0, 0);
      else PostQuitMessage(0);
    });

    if (startupStopRequested()) {
      // A signal before the window exists: nothing has started to undo.
    } else if (!ws.registerClass(WNDCLASS{kMainWindowClass, mainWindowProc, 0})) {
      exitCode = kGenericFailure;
    } else {
      const DisplayMode mode = queryDisplayMode();
      int width = mode.width;
      int height = mode.height;
      if (mode.orientation == 1 || mode.orientation == 4) std::swap(width, height);
      HWND w = ws.createWindow(kMainWindowClass, kMainWindowTitle, WS_DISABLED, 0, 0, width, height,
                               nullptr);
      if (!w) {
        exitCode = kGenericFailure;
      } else {
        // Other programs reach the instance once its start-up is done.
        if (state == InstanceState::Primary &&
            !instance.startServer(ws.waiter(), handleControlRequest)) {
          logLine(u"control socket %hs could not be opened", instance.socketPath().c_str());
        }
        messageLoop();
      }
    }
    // The snapshot of the shutdown: the frame shown before it began.
    if (!options.snapshotPath.empty() && display.backend) {
      display.backend->holdSnapshot();
      if (!display.backend->writeSnapshot(options.snapshotPath, &error)) {
        std::fprintf(stderr, "lumo: snapshot %s: %s\n", options.snapshotPath.c_str(), error.c_str());
        logLine(u"snapshot %hs: %hs", options.snapshotPath.c_str(), error.c_str());
        if (exitCode == 0) exitCode = 1;
      }
    }
    closeDisplay(display);
    instance.stop();
  }
  setReportSink(nullptr);
  diagnosticLog.closeLog();
  return exitCode;
}

}  // namespace lumo
