// The phone's state values from ModemManager: the first modem (in path
// order) gives the radio power, the operator name and the signal quality.
// Without a modem there are no phone values (and no operator to show).
#include "platform/modem/modem_manager_client.h"
#include "platform/registry.h"
#include "platform/status_providers.h"
#include "platform/text_codec.h"

namespace lumo::platform {

namespace {

struct PhoneStateProvider {
  HWND window = nullptr;
  bool acquired = false;
  PhoneFacts facts;
};

PhoneStateProvider* gProvider = nullptr;

PhoneFacts currentFacts() {
  PhoneFacts f;
  const auto& modems = ModemManagerClient::instance().modems();
  if (modems.empty()) return f;
  const MmModem& m = modems.begin()->second;
  f.modem = true;
  f.radioOff = m.powerState != 0 && m.powerState != kMmPowerStateOn;
  if (!f.radioOff) f.operatorName = utf8ToUtf16(m.operatorName);
  f.signalRaw = m.signalQuality > 100 ? 100 : m.signalQuality;
  return f;
}

void update() {
  if (!gProvider) return;
  const PhoneFacts now = currentFacts();
  if (now == gProvider->facts) return;
  publishPhone(registry(), gProvider->window, now, &gProvider->facts);
  gProvider->facts = now;
}

}  // namespace

void startPhoneStateProvider(HWND window) {
  stopPhoneStateProvider();
  gProvider = new PhoneStateProvider{window, false, {}};
  ModemManagerClient& mm = ModemManagerClient::instance();
  gProvider->acquired = mm.acquire();
  gProvider->facts = currentFacts();
  publishPhone(registry(), window, gProvider->facts, nullptr);
  if (gProvider->acquired) mm.setModemsListener(gProvider, update);
}

void stopPhoneStateProvider() {
  if (!gProvider) return;
  if (gProvider->acquired) {
    ModemManagerClient::instance().setModemsListener(gProvider, nullptr);
    ModemManagerClient::instance().release();
  }
  delete gProvider;
  gProvider = nullptr;
}

}  // namespace lumo::platform
