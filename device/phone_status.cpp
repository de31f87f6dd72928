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
    if (registry().queryDword(key, u"DPI", &dpi) != ERROR_SUCCESS) dpi = 0;
    registry().closeKey(key);
  }
  if (debugLog) logLine(u"RealVGA %d", static_cast<int>(dpi));
  return static_cast<uint8_t>(dpi & 0xFF);
}

}  // namespace lumo
