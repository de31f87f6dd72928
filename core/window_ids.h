// The numbers the main window "Lumo" understands: its private messages,
// the command identifiers (the first parameter of WM_COMMAND, compared as
// a whole 32-bit value) and the identifiers of its timers. Every module
// that posts to the window, starts one of its timers or answers one of its
// commands takes the number from here; nothing defines its own copy.
//
// The numbers the platform itself posts (the status notifications, the
// media remote's commands, the commands of other programs) are named in
// platform/window_messages.h and taken into this namespace here; the
// program's own are added below. Header only.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "platform/window_messages.h"

namespace lumo {

// Status notifications, posted by the phone and connection state providers.
using platform::kMsgBluetooth;
using platform::kMsgBluetoothAudio;
using platform::kMsgBluetoothPower;
using platform::kMsgConnections;
using platform::kMsgOperator;
using platform::kMsgRingerMode;
using platform::kMsgSignalStrength;
using platform::kMsgWifi;

// Another start of the program handed this instance a folder or a music
// file to open (app/open_request.h keeps it until the message is handled).
inline constexpr platform::UINT kMsgOpenRequest = platform::WM_USER + 0x1A2;

// The power watcher thread hands the UI thread a notification of the
// power manager (device/power.h encodes it).
inline constexpr platform::UINT kMsgPowerNotification = platform::WM_USER + 0x1A4;

// The remote-control receiver window's message (first parameter: 1 or 2
// play/pause, 6 next, 7 previous).
inline constexpr platform::UINT kMsgRemoteButton = 0x05F4;  // 1524

// Commands. 2 to 204 are the player's reports, posted by its event sink.
inline constexpr platform::WPARAM kCmdReportPaused = 2;
inline constexpr platform::WPARAM kCmdReportPlaying = 3;
inline constexpr platform::WPARAM kCmdReportBuffering = 6;
inline constexpr platform::WPARAM kCmdReportMediaEnded = 8;  // also a media error
inline constexpr platform::WPARAM kCmdSecondPlayingReport = 201;
inline constexpr platform::WPARAM kCmdStoppedReport = 204;
// The player cannot play at all (its audio output failed); its status
// says why.
inline constexpr platform::WPARAM kCmdReportPlayerError = 205;
// 101 to 106: the automation object and the remote-control receiver; 101
// to 103 are the platform's too.
using platform::kCmdRemoteNext;
using platform::kCmdRemotePlayPause;
using platform::kCmdRemotePrevious;
inline constexpr platform::WPARAM kCmdRemoteNextIfLoaded = 104;  // next, once a track was opened
inline constexpr platform::WPARAM kCmdRemoteFastForward = 105;
inline constexpr platform::WPARAM kCmdRemoteRewind = 106;
// 301 to 305: other programs (the control socket, --command).
using platform::kCmdOtherNext;
using platform::kCmdOtherPlayPause;
using platform::kCmdOtherPrevious;
using platform::kCmdOtherSaveVolume;
using platform::kCmdOtherVolume;
// 401 to 404: the media remote on the session bus (MPRIS).
using platform::kCmdRemotePauseWanted;
using platform::kCmdRemotePlayWanted;
using platform::kCmdRemoteSeekBy;
using platform::kCmdRemoteSetPosition;
using platform::kCmdRemoteSetRepeat;
using platform::kCmdRemoteSetShuffle;
using platform::kCmdRemoteSetVolume;

// Timers of the main window (1033 and 1042 are not used).
inline constexpr uintptr_t kTimerAnimation = 1029;   // 45 ms: redraw and momentum
inline constexpr uintptr_t kTimerQuit = 1030;        // 0 ms, one-shot: post the close message
inline constexpr uintptr_t kTimerClock = 1031;       // 1000 ms
inline constexpr uintptr_t kTimerFirstShow = 1032;   // 80 ms, one-shot
inline constexpr uintptr_t kTimerPosition = 1034;    // 1000 ms while playing
inline constexpr uintptr_t kTimerIdleReset = 1035;   // suspendTimeoutMs
inline constexpr uintptr_t kTimerOffLcd = 1036;      // "OffLCD" s, battery
inline constexpr uintptr_t kTimerAcOffLcd = 1037;    // "ACOffLCD" s, external power
inline constexpr uintptr_t kTimerLineReopen = 1038;  // 100 ms, one-shot
inline constexpr uintptr_t kTimerCallResume = 1039;  // 3000 ms, one-shot
inline constexpr uintptr_t kTimerFlowPreload = 1040; // 50 ms, two ticks
inline constexpr uintptr_t kTimerResume = 1041;      // 0 ms, one-shot: resumeLastTrack
inline constexpr uintptr_t kTimerKeyBlock = 1043;    // 1000 ms, one-shot

inline constexpr uint32_t kAnimationMs = 45;
inline constexpr uint32_t kClockMs = 1000;
inline constexpr uint32_t kPositionMs = 1000;
inline constexpr uint32_t kFirstShowMs = 80;
inline constexpr uint32_t kFlowPreloadMs = 50;
inline constexpr uint32_t kKeyBlockMs = 1000;

}  // namespace lumo
