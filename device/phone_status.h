// Phone and connection state shown in the status strip: the operator text,
// the clock, the ringer, Bluetooth, Wi-Fi and data icons and the signal
// bars, gathered from the platform's state values in the registry (filled
// by platform/status_providers.h) and from the local time. Also the
// display-DPI override that decides the drawing scale.
//
// This module keeps the texts as strings; the screens render them
// (screens/status_texts.h), called through the hooks of PhoneStatus each
// time a text is read anew.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_types.h"

namespace lumo {

inline constexpr size_t kClockUnits = 20;

struct PhoneStatus {
  // The operator name, "No Service", "Flight Mode" or " ".
  std::u16string operatorString;
  int32_t operatorX = 1;      // 1 without an operator name, 21 with one
  std::u16string clockString;  // clock text last shown
  // The language texts (lang.ini's "s_NoService=" and "s_FlightMode=").
  std::u16string noServiceText = u"No Service";
  std::u16string flightModeText = u"Flight Mode";
  // Calls into the screens: operatorString was read (every readOperator),
  // clockString changed. Null: nothing is rendered.
  void (*operatorRead)() = nullptr;
  void (*clockChanged)() = nullptr;
};

extern PhoneStatus phoneStatus;
// Back to the initial values (tests); the calls are kept.
void resetPhoneStatus();

// The operator text from the phone state (operatorRead follows).
void readOperator();
// The clock text from the local time; when it changed, clockChanged
// follows and the resting animation timer is woken to draw it.
void refreshClock();
void readRingerMode();
void readConnectivity();

// "Signal Strength Raw" at start-up: the signal bars.
void readSignalStrength();

// The status messages of the main window (32778, 32787, 32798, 32799,
// 32800, 32807, 32812, 32820): updates the fields and marks the strip for
// redraw. False for any other message.
bool handleStatusMessage(platform::UINT msg, platform::WPARAM wParam);

// Reads "DPI" under HKEY_CURRENT_USER\Software\Microsoft (missing = 0),
// logs "RealVGA %d" with it when diagnostics are on, and returns its low
// 8 bits.
uint8_t readDpiOverride();

}  // namespace lumo
