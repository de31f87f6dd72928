// The numbers the platform itself sends to the main window "Lumo": the
// status notifications its state providers post, the commands its media
// remote (MPRIS) posts, and the commands other programs may send through
// the control socket. The program's own numbers (the player's reports,
// the automation object's commands, the timers) are core's
// (core/window_ids.h), which takes these as they are.
//
// Commands are the first parameter of WM_COMMAND, compared as a whole
// 32-bit value. Header only.
#pragma once

#include "platform/win_types.h"

namespace lumo::platform {

// Status notifications (private window messages from 0x8000), posted by
// the phone and connection state providers whenever the value changes.
inline constexpr UINT kMsgSignalStrength = 0x8000 + 10;  // 32778
inline constexpr UINT kMsgOperator = 0x8000 + 19;        // 32787
inline constexpr UINT kMsgRingerMode = 0x8000 + 30;      // 32798
inline constexpr UINT kMsgBluetooth = 0x8000 + 31;       // 32799
inline constexpr UINT kMsgWifi = 0x8000 + 32;            // 32800
inline constexpr UINT kMsgBluetoothAudio = 0x8000 + 39;  // 32807
inline constexpr UINT kMsgConnections = 0x8000 + 44;     // 32812
inline constexpr UINT kMsgBluetoothPower = 0x8000 + 52;  // 32820

// The remote-control commands of a headset's buttons, which the media
// remote posts (and the program's own automation object too).
inline constexpr WPARAM kCmdRemotePlayPause = 101;
inline constexpr WPARAM kCmdRemoteNext = 102;
inline constexpr WPARAM kCmdRemotePrevious = 103;

// 301 to 305: other programs (the control socket, --command, and the
// media remote's volume).
inline constexpr WPARAM kCmdOtherPlayPause = 301;
inline constexpr WPARAM kCmdOtherNext = 302;
inline constexpr WPARAM kCmdOtherPrevious = 303;
inline constexpr WPARAM kCmdOtherVolume = 304;  // lParam = volume 0..100
inline constexpr WPARAM kCmdOtherSaveVolume = 305;

// 401 to 404: the media remote on the session bus (MPRIS), which asks for
// a state rather than a toggle, and seeks.
inline constexpr WPARAM kCmdRemotePlayWanted = 401;
inline constexpr WPARAM kCmdRemotePauseWanted = 402;
inline constexpr WPARAM kCmdRemoteSeekBy = 403;       // lParam = ms, relative
inline constexpr WPARAM kCmdRemoteSetPosition = 404;  // lParam = ms, absolute
// 411 to 413: settings the media remote changes, saved as the screen's own
// controls save them.
inline constexpr WPARAM kCmdRemoteSetVolume = 411;   // lParam = volume 0..100
inline constexpr WPARAM kCmdRemoteSetRepeat = 412;   // lParam = "RepeatAlbum" 0, 1, 2
inline constexpr WPARAM kCmdRemoteSetShuffle = 413;  // lParam = "PlayShuffle" 0, 1

}  // namespace lumo::platform
