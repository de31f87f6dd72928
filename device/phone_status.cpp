#include "device/phone_status.h"

#include "core/log.h"
#include "core/player_state.h"
#include "platform/registry.h"

namespace lumo {

using namespace lumo::platform;

uint8_t readDpiOverride() {
  uint32_t dpi = 0;
  HKEY key;
  if (registry().openKey(HKEY_CURRENT_USER, u"Software\\Microsoft", &key) == ERROR_SUCCESS) {
    uint8_t buf[4] = {0, 0, 0, 0};
    DWORD size = sizeof buf;
    DWORD type = REG_NONE;
    if (registry().queryValue(key, u"DPI", &type, buf, &size) == ERROR_SUCCESS && type == REG_DWORD) {
      dpi = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (static_cast<uint32_t>(buf[3]) << 24);
    }
    registry().closeKey(key);
  }
  if (playerState.debugLog) logLine(u"RealVGA %d", static_cast<int>(dpi));
  return static_cast<uint8_t>(dpi & 0xFF);
}

}  // namespace lumo
