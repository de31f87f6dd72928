// Getting frames onto the panel: opening the Display on one of the two
// access paths, the back buffer in the panel's memory order, presenting a
// frame, handing input and drawing back while the program is in the
// background, and the two full-screen fades.
//
// Access paths: 1 = the raw frame buffer (Linux framebuffer), 2 = the
// window system's surface (an SDL window; the headless panel stands in for
// it). Which back end each path offers is the installed DisplayBackends
// (platform/display_backend.h): the composition root's choice, or a test's.
//
// The back buffer is always compact (yStep = 2 × memWidth) and allocated
// with std::malloc; closeDisplay() frees it with std::free. A panel whose
// rows are longer than that is filled row by row by its back end.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/player_state.h"
#include "graphics/display.h"
#include "platform/display_backend.h"

namespace lumo {

// The memory order of a reported panel.
struct PanelLayout {
  int32_t memWidth = 0;
  int32_t memHeight = 0;
  int32_t rowBytes = 0;       // the panel's own row pitch in memory order
  intptr_t frameOffset = 0;   // from the reported frame to the lowest address
};

// Turns a panel report into memory order: a negative x pitch means the
// view's x walks the rows (width and height swap, the frame moves back by
// (width − 1) × |x pitch|); a negative y pitch means the view's y walks
// back along a row (swap, the frame moves back by 2 × (height − 1)).
// False when the report does not describe a 16-bit panel whose pixels lie
// 2 bytes apart along its rows, with rows at least a row's pixels long.
[[nodiscard]] bool panelMemoryOrder(const platform::PanelInfo& info, PanelLayout* out);

// The display settings (view size and orientation), from the back end that
// openDisplay() would try first. When no panel answers, the size given on
// the command line.
DisplayMode queryDisplayMode();

// Returns 1 on success. On failure records lastError 100 and returns the
// system's error value (never 1); when the back buffer cannot be allocated
// records 102 and returns 0. preferredPath is in/out: the path tried first
// on entry, the path that opened on return.
int openDisplay(Display& d, platform::HWND window, uint8_t& preferredPath);
// The text for a failed openDisplay(), for the log and the message box.
const std::string& displayErrorText();

// The open panel took a new size (the window was resized): the back
// buffer is made again at the panel's new memory size, black. Returns 1,
// also when the size did not change; 0 when nothing is open, the panel
// cannot change its size or the new buffer cannot be allocated (lastError
// 102), with displayErrorText() saying why; the old buffer then stays.
// The screen metrics and the layout are the caller's to redo.
int resizeDisplay(Display& d);

int closeDisplay(Display& d);  // 1; also when nothing is open
int beginFrame(Display& d);    // 1, or 0 with lastError 105 while suspended
int endFrame(Display& d);      // 1, or 0 with lastError 105 while suspended
int presentFrame(Display& d);  // 1, or 0 with lastError 105 while suspended
int suspendDisplay(Display& d);  // releases key input; 1
int resumeDisplay(Display& d);   // takes key input again; 1

// Darkens the frame in steps (levels 31, 31 − step, … above 9), presenting
// each; returns endFrame(). Step 0 counts as 1.
int fadeOutScreen(Display& d, int step);
// Brings the frame up from level 8 in steps to level 32, presenting each;
// the last frame equals the frame as it was. Step 0 counts as 1.
void fadeInScreen(Display& d, int step);

// Every pixel of src scaled by level / 32 into dst (n pixels; level 0..32).
void scaleFrame(uint16_t* dst, const uint16_t* src, size_t n, uint32_t level);

// Switches the panel's picture off (true) or on; false when it cannot.
bool setPanelBlank(Display& d, bool blank);
// Whether the open panel can switch its picture off and on.
bool panelCanBlank(Display& d);
// Whether a minimised window of the open panel can be brought back by the
// desktop (platform::DisplayBackend::canRestoreMinimised); false when
// nothing is open.
bool panelCanRestoreMinimised(Display& d);
// Whether the open panel may be given another size from outside
// (platform::DisplayBackend::resizable); false when nothing is open.
bool panelResizable(const Display& d);

}  // namespace lumo
