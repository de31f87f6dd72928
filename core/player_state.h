// The one application-wide record: display geometry, orientation
// bookkeeping, derived sizes and the shared state fields.
//
// There is exactly one instance, `playerState`, reached directly by every
// module. Everything runs on the UI thread, except the fields that the
// power watcher thread writes: those are std::atomic and say so below.
//
// Fields that one module owns alone live in that module's own record.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win_types.h"

namespace lumo {

enum ScreenMode : uint8_t {
  ModeFolderBrowser = 0,
  ModeMusicList = 1,
  ModeNowPlaying = 2,
  ModeAlbumFlow = 3,
};

// Virtual-key codes of the arrow keys.
inline constexpr int VK_LEFT = 37;
inline constexpr int VK_UP = 38;
inline constexpr int VK_RIGHT = 39;
inline constexpr int VK_DOWN = 40;

struct PlayerState {
  // Display geometry (computeScreenMetrics; the four sizes are exchanged by
  // arrangeForOrientation).
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  uint8_t scale = 0;
  bool hiResSkin = false;
  int32_t logicalWidth = 0;
  int32_t logicalHeight = 0;
  bool squarePointerFix = false;
  uint8_t deviceOrientation = 0;
  uint8_t drawOrientation = 0;
  uint8_t layoutOrientation = 0;

  // Derived sizes, set once at start-up (physical pixels unless noted).
  uint8_t listRowHeight = 0;
  uint8_t folderRowHeight = 28;
  uint8_t textHeight = 0;
  uint8_t titleTextHeight = 0;
  uint8_t thumbSize = 0;
  int32_t albumArtSize = 0;
  int32_t artInset = 0;
  int32_t artTextWidth = 0;
  int32_t artCaptionOffset = 0;
  int32_t albumListMaxRows = 0;
  int32_t leftThirdEnd = 0;      // logical
  int32_t rightThirdStart = 0;   // logical
  int32_t topThirdEnd = 0;       // logical
  int32_t bottomThirdStart = 0;  // logical

  // Shared state.
  platform::HWND mainWindow = nullptr;
  uint8_t screenMode = ModeMusicList;
  bool paused = false;
  bool debugLog = false;
  int32_t platformMinorVersion = 0;
  bool firstShowPending = true;
  bool tickRedraw = false;
  uint8_t statusIcons[5] = {0, 0, 0, 0, 0};
  uint8_t signalBars = 0;
  // 0 battery, 1 external power, 2 external power with the battery full.
  // Written by setBatteryState: the UI thread at start-up, then the power
  // watcher thread; read by the UI thread (display-off timers, status strip).
  std::atomic<uint8_t> onAcPower{0};
  bool displayPowerControl = false;
  int32_t suspendTimeoutMs = 0;
  uintptr_t audioPowerHandle = 0;
  int32_t volume = 80;
  int32_t positionSec = 0;
  int32_t trackLengthSec = 0;
  int32_t resumePosition = 0;
  bool resumePending = false;
};

extern PlayerState playerState;

// Resets the record to its initial values (tests).
void resetPlayerState();

// What the display reports at start-up: its mode and orientation
// (0, 1 = 90°, 2 = 180°, 4 = 270°).
struct DisplayMode {
  int32_t width = 480;
  int32_t height = 640;
  uint8_t orientation = 0;
};

// Step 1 of computeScreenMetrics: size and orientation.
void computeScreenMetricsPart1(const DisplayMode& mode);
// Steps 2 to 8: scale, sizes, thirds. `fullScreenAlbum` is the setting,
// forced to 0 here on a square screen; `dpiOverride` the low byte of "DPI".
void computeScreenMetricsPart2(uint8_t& fullScreenAlbum, uint8_t dpiOverride);

void arrangeForOrientation();
// Pointer position (logical pixels, system frame) into the drawing frame.
void mapPointer(int32_t& x, int32_t& y);
int mapArrowKey(int key);

}  // namespace lumo
