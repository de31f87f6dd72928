// The one application-wide record: display geometry, orientation
// bookkeeping, derived sizes and the shared state fields.
//
// There is exactly one instance, `playerState`, reached directly by every
// module. Everything runs on the UI thread, except the fields marked below,
// which other threads write or read; those are std::atomic, and their
// declaration names the writer and the readers.
//
// The sizes that start-up computes once live apart, in ScreenMetrics.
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

// The sizes computed once at start-up (computeScreenMetricsPart2) and only
// read afterwards: physical pixels unless noted. Read them through
// screenMetrics(); nothing else writes them.
struct ScreenMetrics {
  uint8_t scale = 0;  // 1 to 4, by the panel's shorter side
  // From scale 2 on: the buttons' pictures of that scale are loaded.
  bool hiResSkin = false;
  // The size the single-size skin pictures are loaded at: 1 at scales 1 and
  // 2 (the scale-1 files, drawn doubled at 2), the scale itself at 3 and 4.
  uint8_t pictureZoom = 1;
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
};

// The metrics of this run. Before start-up computed them, every field has
// its initial value.
const ScreenMetrics& screenMetrics();

struct PlayerState {
  // Display geometry: set by computeScreenMetricsPart1/2; the four sizes
  // are exchanged by arrangeForOrientation, and deviceOrientation follows
  // later rotations of the device. UI thread only.
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t logicalWidth = 0;
  int32_t logicalHeight = 0;
  uint8_t deviceOrientation = 0;
  uint8_t drawOrientation = 0;
  uint8_t layoutOrientation = 0;

  // The main window, set once by its creation handler on the UI thread and
  // cleared when it is destroyed. Read by any thread that posts to it (the
  // power watcher, the player's and the bus's callbacks).
  std::atomic<platform::HWND> mainWindow{nullptr};

  // Shared state, UI thread only unless noted.
  uint8_t screenMode = ModeMusicList;
  bool paused = false;
  int32_t platformMinorVersion = 0;
  bool firstShowPending = true;
  // Written by the UI thread and by the power watcher (which stops the
  // redraw while the display is off); read by the UI thread's tick.
  std::atomic<bool> tickRedraw{false};
  uint8_t statusIcons[5] = {0, 0, 0, 0, 0};
  uint8_t signalBars = 0;
  // Written by the power watcher when the charger comes or goes; read by
  // the UI thread's status strip and display timers.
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

// Resets the record and the screen metrics to their initial values (tests).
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

// The scale of a panel whose shorter side is `shorterSide` pixels: 1 up to
// 320, 2 up to 719, 3 up to 959, 4 from 960.
uint8_t scaleForShorterSide(int32_t shorterSide);

void arrangeForOrientation();
// Pointer position (logical pixels, system frame) into the drawing frame.
void mapPointer(int32_t& x, int32_t& y);
int mapArrowKey(int key);

}  // namespace lumo
