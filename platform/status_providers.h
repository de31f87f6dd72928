// The phone and connection state values under HKEY_LOCAL_MACHINE, filled
// from this system, and the status notifications posted to the main
// window whenever one of them changes:
//
//   System\State\Hardware     "Wifi"      bit 1: a wireless interface is up
//                                         (/sys/class/net/*/wireless and
//                                         its operstate "up")
//                             "Bluetooth" bit 0: an hci device is up
//                                         (/sys/class/bluetooth/hci*, not
//                                         blocked by its rfkill switch);
//                                         bit 2: BlueZ has an audio device
//                                         connected (platform/bluez/)
//   System\State\Connections  "Count"     default routes in /proc/net/route
//   System\State\Phone        "Status"    bit 0x10: the modem's radio is off
//                             "Current Operator Name"  (only while the
//                                         modem is registered with a name)
//                             "Signal Strength Raw"    0..100
//     (the phone values from ModemManager while it has a modem; without
//     a modem there are none, and no operator is shown at all)
//   ControlPanel\Notifications\ShellOverrides  "Mode"  the ringer: 0 rings
//                                         (feedbackd's profile "full"),
//                                         1 vibrates ("quiet"), 2 silent
//                                         ("silent"); only while feedbackd
//                                         runs (platform/feedbackd/). It is
//                                         a fact of the system here, so it
//                                         lives in this read-only view: a
//                                         value left in the settings file
//                                         cannot stand for it.
//
//   messages (posted with the value as wParam, lParam 0):
//     32800 Wi-Fi  32799 Bluetooth  32807 Bluetooth audio  32812 connections
//     32787 operator and 32798 ringer (the receiver reads the values
//     again)  32778 signal
//
// The connection facts are read again on the UI thread (the message loop's
// waiter) when the kernel tells of a change: rtnetlink for interfaces,
// addresses and routes, /dev/rfkill (or the rfkill and bluetooth uevents)
// for the radios; where a source cannot be opened, every two seconds, and
// the log says so once (platform/linux/kernel_events.h). ModemManager's and BlueZ's changes arrive on
// the system bus and feedbackd's on the session bus, also processed on the
// UI thread.
//
// UI thread only.
#pragma once

#include <string>

#include "platform/window_messages.h"
#include "platform/registry.h"
#include "platform/win_types.h"

namespace lumo::platform {

inline constexpr char16_t kPhoneStateKey[] = u"System\\State\\Phone";
inline constexpr char16_t kHardwareStateKey[] = u"System\\State\\Hardware";
inline constexpr char16_t kConnectionsStateKey[] = u"System\\State\\Connections";
inline constexpr char16_t kRingerModeKey[] = u"ControlPanel\\Notifications\\ShellOverrides";
inline constexpr DWORD kBluetoothOn = 0x1;
inline constexpr DWORD kBluetoothAudio = 0x4;
inline constexpr DWORD kPhoneRadioOff = 0x10;

// Where the connection facts are read (tests point them at a folder).
struct ConnectivityPaths {
  std::string net = "/sys/class/net";
  std::string bluetooth = "/sys/class/bluetooth";
  std::string route = "/proc/net/route";
  std::string rfkill = "/dev/rfkill";  // its events say when to read again
};

// The registry values, as the state values hold them.
struct ConnectivityFacts {
  DWORD wifi = 0;         // 2 when on
  DWORD bluetooth = 0;    // 1 when on
  DWORD connections = 0;  // number of default routes
  friend bool operator==(const ConnectivityFacts&, const ConnectivityFacts&) = default;
};

ConnectivityFacts readConnectivityFacts(const ConnectivityPaths& paths);

// The phone's facts as ModemManager gives them.
struct PhoneFacts {
  bool modem = false;  // a modem exists; without one the rest is unused
  bool radioOff = false;
  std::u16string operatorName;  // "" = not registered
  DWORD signalRaw = 0;          // 0..100
  friend bool operator==(const PhoneFacts&, const PhoneFacts&) = default;
};

// Writes the facts into the state values and posts the messages of those
// that differ from `before` (all of them when before is null).
void publishConnectivity(Registry& reg, HWND window, const ConnectivityFacts& now,
                         const ConnectivityFacts* before);
void publishPhone(Registry& reg, HWND window, const PhoneFacts& now, const PhoneFacts* before);
// Bit 2 of "Bluetooth" (kept apart from the bits publishConnectivity
// writes) and message 32807 when it differs from `before` (always when
// before is null).
void publishBluetoothAudio(Registry& reg, HWND window, bool connected, const bool* before);
// "Mode" (0..2, or withdrawn for -1: nothing tells the ringer) and
// message 32798 when it differs from `before` (always when before is null).
void publishRingerMode(Registry& reg, HWND window, int mode, const int* before);

// Fills the values now and keeps them up to date for `window`.
void startConnectivityProvider(HWND window, const ConnectivityPaths& paths = {});
void stopConnectivityProvider();
// ModemManager's operator and signal (platform/modem/); without a system
// bus or ModemManager it reports that once and provides nothing.
void startPhoneStateProvider(HWND window);
void stopPhoneStateProvider();
// BlueZ's connected audio devices (platform/bluez/) and feedbackd's
// profile (platform/feedbackd/); without their service each reports that
// once and provides nothing (no audio icon; no bell).
void startBluetoothAudioProvider(HWND window);
void stopBluetoothAudioProvider();
void startRingerProvider(HWND window);
void stopRingerProvider();

}  // namespace lumo::platform
