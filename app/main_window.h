// The main window "Lumo": its procedure, the message loop, and the state
// of its dispatch. The procedure is driven by four tables: messages, keys,
// commands and timers (the numbers are core/window_ids.h). Pointer
// messages are prepared here (the square-screen correction and
// mapPointer) and handed to the gesture engine; keys go through
// mapArrowKey first.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "core/main_window_link.h"
#include "core/window_ids.h"
#include "platform/win_types.h"

namespace lumo {

// Virtual-key codes of the key table (the arrows are core/player_state.h).
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeySpace = 0x20;
inline constexpr int kKey5C = 0x5C;
inline constexpr int kKeyF1 = 0x70;
inline constexpr int kKeyF2 = 0x71;
inline constexpr int kKeyF3 = 0x72;
inline constexpr int kKeyF4 = 0x73;
inline constexpr int kKeyF6 = 0x75;
inline constexpr int kKeyF7 = 0x76;
inline constexpr int kKeyDisplayA = 0xC3;
inline constexpr int kKeyDisplayB = 0xC6;
// Media keys: a keyboard's, a wired headset's button, a remote's.
inline constexpr int kKeyMediaNext = 0xB0;
inline constexpr int kKeyMediaPrevious = 0xB1;
inline constexpr int kKeyMediaStop = 0xB2;
inline constexpr int kKeyMediaPlayPause = 0xB3;

// The dispatcher's own state (UI thread; the stop event and the power
// thread are the power module's).
struct MainWindowState {
  int32_t keySeekSteps = 0;       // auto-repeated left/right presses of the key seek
  bool displayKeyToggle = false;  // the display key switched the display off
  bool keyBlock = false;          // key releases are ignored (one second after a focus with 1)
  bool startupFailed = false;     // start-up failed; the loop ends at once
};
extern MainWindowState mainWindowState;
void resetMainWindowState();

platform::LRESULT mainWindowProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam);

// Runs until the quit message: each message is first offered to the main
// window as WM_FORWARDMSG; when that answers non-zero the message is
// consumed, otherwise it is dispatched.
void messageLoop();

// The quit code a failed start-up ends the loop with (a normal close, and
// a start-up stopped by a termination signal: 0).
inline constexpr int kStartupFailedCode = 1;

}  // namespace lumo
