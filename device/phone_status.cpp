#include "device/phone_status.h"

#include <cstdio>

#include "core/log.h"
#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/text.h"
#include "platform/registry.h"
#include "platform/system_info.h"

namespace lumo {

using namespace lumo::platform;

PhoneStatus phoneStatus;

void resetPhoneStatus() {
  destroySurface(phoneStatus.operatorText);
  destroySurface(phoneStatus.clockText);
  phoneStatus.operatorString.clear();
  phoneStatus.operatorX = 1;
  phoneStatus.clockString.clear();
  phoneStatus.noServiceText = u"No Service";
  phoneStatus.flightModeText = u"Flight Mode";
}

void refreshClock() {
  const LocalTime now = systemInfo().localTime();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", now.hour, now.minute);
  const std::u16string text(buf, buf + std::char_traits<char>::length(buf));
  if (text == phoneStatus.clockString) return;
  phoneStatus.clockString = text;
  playerState.tickRedraw = true;
  if (renderText(phoneStatus.clockText, display, screenMetrics().textHeight, 400, 0xFFFFFF,
                 text.c_str(), kTextSingleLine, false, 0, 0x000000) != 1) {
    logLine(u"Clock text %s could not be rendered", text.c_str());
  }
}

uint8_t readDpiOverride() {
  uint32_t dpi = 0;
  HKEY key;
  if (registry().openKey(HKEY_CURRENT_USER, u"Software\\Microsoft", &key) == ERROR_SUCCESS) {
    if (registry().queryDword(key, u"DPI", &dpi) != ERROR_SUCCESS) dpi = 0;
    registry().closeKey(key);
  }
  if (debugLog) logLine(u"RealVGA %d", static_cast<int>(dpi));
  return static_cast<uint8_t>(dpi & 0xFF);
}

}  // namespace lumo
