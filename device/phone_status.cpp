/*
 * Turns the platform's registry state values, its status messages and the local time into the
 * texts, icon codes and signal bars of the status strip. The start-up readers and
 * handleStatusMessage write the same slots of playerState, so a message overwrites what was read
 * first. Icon codes and bars go straight into playerState, while the operator and clock texts stay
 * in phoneStatus and are announced through its hooks. A missing key or value is an ordinary result
 * here and leads to an empty icon, no bars or a blank operator text.
 */
#include "device/phone_status.h"

#include <new>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "core/window_ids.h"
#include "platform/registry.h"
#include "platform/status_providers.h"
#include "platform/system_info.h"
#include "platform/window_system.h"
#include "platform/time_format.h"

namespace lumo {

using namespace lumo::platform;

PhoneStatus phoneStatus;

namespace {

constexpr size_t kOperatorNameBytes = 260;

// A DWORD that may be missing: false when it cannot be read.
bool readDwordValue(HKEY root, const char16_t* keyPath, const char16_t* name, uint32_t* v) {
  // Opens and closes the key on each call, so no handle outlives the read. On false the caller
  // must not rely on *v.
  HKEY key;
  if (registry().openKey(root, keyPath, &key) != ERROR_SUCCESS) return false;
  const bool ok = registry().queryDword(key, name, v) == ERROR_SUCCESS;
  registry().closeKey(key);
  return ok;
}

// A DWORD of a key; `fallback` when it cannot be read.
uint32_t readDword(HKEY root, const char16_t* keyPath, const char16_t* name, uint32_t fallback = 0) {
  // Here a missing value looks the same as a stored 0. Where the two must differ, as in
  // readOperator and readRingerMode, readDwordValue is called directly.
  uint32_t v = 0;
  return readDwordValue(root, keyPath, name, &v) ? v : fallback;
}

bool keyExists(HKEY root, const char16_t* keyPath) {
  HKEY key;
  if (registry().openKey(root, keyPath, &key) != ERROR_SUCCESS) return false;
  registry().closeKey(key);
  return true;
}

// "Current Operator Name": a string of 260 bytes at most.
bool readOperatorName(std::u16string* name) {
  HKEY key;
  if (registry().openKey(HKEY_LOCAL_MACHINE, kPhoneStateKey, &key) != ERROR_SUCCESS) return false;
  char16_t buf[kOperatorNameBytes / 2] = {};
  DWORD type = 0;
  // In bytes, not units: 260 bytes for the 130 units of buf. The query replaces it with the stored
  // length, which is why it is halved below.
  DWORD size = sizeof buf;
  const LONG r = registry().queryValue(key, u"Current Operator Name", &type, buf, &size);
  registry().closeKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return false;
  // The stored length may count the terminator, so trailing zero units are dropped: 10 bytes
  // holding "Lumo" and its terminator give n = 5, then 4.
  size_t n = size / 2;
  while (n > 0 && buf[n - 1] == 0) --n;
  name->assign(buf, n);
  return true;
}

}  // namespace

void resetPhoneStatus() {
  // The hooks are saved first because the object is destroyed and built again in place. Its
  // address stays the same, so references to phoneStatus remain usable.
  void (*operatorRead)() = phoneStatus.operatorRead;
  void (*clockChanged)() = phoneStatus.clockChanged;
  phoneStatus.~PhoneStatus();
  new (&phoneStatus) PhoneStatus();
  phoneStatus.operatorRead = operatorRead;
  phoneStatus.clockChanged = clockChanged;
}

void readOperator() {
  // Only the branch that finds an operator name moves the text to 21, so each read has to start
  // from 1 again.
  phoneStatus.operatorX = 1;
  std::u16string text = u" ";
  uint32_t status = 0;
  if (!readDwordValue(HKEY_LOCAL_MACHINE, kPhoneStateKey, u"Status", &status)) {
    // No phone radio at all (no modem): there is no service to name.
  } else if (status & kPhoneRadioOff) {
    // The radio flag is tested before the name is read, so a name still stored in the registry is
    // not shown in flight mode.
    text = phoneStatus.flightModeText;
  } else {
    std::u16string name;
    if (!readOperatorName(&name)) {
      text = phoneStatus.noServiceText;
    } else {
      text = name;
      phoneStatus.operatorX = 21;
    }
  }
  phoneStatus.operatorString = text;
  // Called last, when operatorString and operatorX both hold the new state, and also when the text
  // did not change.
  if (phoneStatus.operatorRead) phoneStatus.operatorRead();
}

void refreshClock() {
  char16_t buf[kClockUnits + 1] = {};
  const int n = getTimeFormat(systemInfo().localTime(), settings.timeFormat, buf, kClockUnits + 1);
  // The returned count includes the terminator: at 9:05 the default format gives n = 5 and a text
  // of 4 units. A failed call gives an empty text, which matches below over zero units, so the old
  // clock text stays.
  const std::u16string now = n > 0 ? std::u16string(buf, static_cast<size_t>(n - 1)) : std::u16string();
  // Compared over the new text's length.
  if (phoneStatus.clockString.compare(0, now.size(), now) == 0) return;
  phoneStatus.clockString = now;
  playerState.tickRedraw = true;
  if (phoneStatus.clockChanged) phoneStatus.clockChanged();
  // The strip shows the clock: a resting animation tick draws it anew.
  if (HWND w = playerState.mainWindow) windows().unparkTimer(w, kTimerAnimation);
}

void readRingerMode() {
  uint32_t mode = 0;
  // A missing mode needs its own case, since 0 is a real mode with an icon: 0 gives icon 2, 1
  // gives 3 and any other value gives 1.
  if (!readDwordValue(HKEY_LOCAL_MACHINE, kRingerModeKey, u"Mode", &mode)) {
    playerState.statusIcons[0] = 0;  // nothing says how the phone rings: no bell
    return;
  }
  playerState.statusIcons[0] = mode == 0 ? 2 : mode == 1 ? 3 : 1;
}

void readConnectivity() {
  readRingerMode();
  const uint32_t bluetooth = readDword(HKEY_LOCAL_MACHINE, kHardwareStateKey, u"Bluetooth");
  playerState.statusIcons[1] = (bluetooth & 1) ? 4 : 0;
  playerState.statusIcons[2] = (readDword(HKEY_LOCAL_MACHINE, kHardwareStateKey, u"Wifi") & 2) ? 5 : 0;
  constexpr char16_t kVendorStack[] = u"SOFTWARE\\WIDCOMM\\BTConfig\\Platform\\PowerMode";
  // Where this key exists, its mask alone decides the audio icon. With Bluetooth = 5 and no such
  // key, slots 1 and 3 become 4 and 6; with the key and a mask of 0, slot 3 stays empty.
  if (!keyExists(HKEY_LOCAL_MACHINE, kVendorStack)) {
    playerState.statusIcons[3] = (bluetooth & 4) ? 6 : 0;
  } else {
    playerState.statusIcons[3] = readDword(HKEY_LOCAL_MACHINE, kVendorStack, u"ActiveProfileMask") ? 6 : 0;
  }
  playerState.statusIcons[4] = readDword(HKEY_LOCAL_MACHINE, kConnectionsStateKey, u"Count") ? 7 : 0;
}

void readSignalStrength() {
  // Scales a byte to 0 to 15: a raw 100 gives 5 and 255 gives 15. The kMsgSignalStrength case uses
  // the same division, so change both together.
  playerState.signalBars =
      static_cast<uint8_t>((readDword(HKEY_LOCAL_MACHINE, kPhoneStateKey, u"Signal Strength Raw") & 0xFF) / 17);
}

bool handleStatusMessage(UINT msg, WPARAM wParam) {
  uint8_t* icons = playerState.statusIcons;
  switch (msg) {
    case kMsgSignalStrength: playerState.signalBars = static_cast<uint8_t>((wParam & 255) / 17); break;
    // This message and the ringer one serve only as a signal: the values are read from the
    // registry again and wParam is ignored. The other cases take their state from wParam.
    case kMsgOperator: readOperator(); break;
    case kMsgRingerMode: readRingerMode(); break;
    case kMsgBluetooth: icons[1] = (wParam & 1) ? 4 : 0; break;
    case kMsgWifi: icons[2] = (wParam & 2) ? 5 : 0; break;
    case kMsgBluetoothAudio: icons[3] = wParam != 0 ? 6 : 0; break;
    case kMsgConnections: icons[4] = wParam != 0 ? 7 : 0; break;
    // The Bluetooth power mode: on or off, the Bluetooth icon's slot.
    case kMsgBluetoothPower: icons[1] = (wParam & 1) ? 4 : 0; break;
    default: return false;
  }
  // Reached by each handled message, even if the icon or text came out the same as before.
  playerState.tickRedraw = true;
  return true;
}

uint8_t readDpiOverride() {
  const uint32_t dpi = readDword(HKEY_CURRENT_USER, u"Software\\Microsoft", u"DPI");
  // Logged before the cut to one byte, so the line shows the stored value whole.
  if (debugLog) logLine(u"RealVGA %d", static_cast<int>(dpi));
  return static_cast<uint8_t>(dpi & 0xFF);
}

}  // namespace lumo
