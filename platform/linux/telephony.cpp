/*
 * Carries line events to the callback by way of the window's message queue. A notification is
 * posted with the current generation, and delivery drops it if attach or detach has run since.
 * Where no telephony exists, a fallback service initialises and reports zero devices.
 */
#include "platform/telephony.h"

#include "platform/window_system.h"

namespace lumo::platform {

void LineService::attach(LINECALLBACK callback, HWND window) {
  callback_ = callback;
  window_ = window;
  // Makes notifications still queued for the former callback stale.
  ++generation_;
}

void LineService::detach() {
  callback_ = nullptr;
  window_ = nullptr;
  ++generation_;
}

bool LineService::postNotification(HCALL call, DWORD state) {
  if (!callback_ || !window_) return false;
  // Generation in the upper half, state in the lower: generation 3 with state 0x100 gives
  // 0x0000000300000100.
  const LPARAM l = static_cast<LPARAM>((static_cast<uint64_t>(generation_) << 32) | state);
  return PostMessage(window_, kMsgLineNotification, call, l);
}

bool LineService::postLineCreated(DWORD device) { return postNotification(0, device); }

void LineService::deliverLineNotification(WPARAM call, LPARAM state) {
  const uint64_t bits = static_cast<uint64_t>(state);
  if (!callback_ || static_cast<uint32_t>(bits >> 32) != generation_) return;
  // Call 0 marks a message from postLineCreated, whose lower half is then the device and not a
  // call state.
  const DWORD message = call == 0 ? LINE_CREATE : LINE_CALLSTATE;
  callback_(static_cast<DWORD>(call), message, 0, static_cast<uint32_t>(bits), 0, 0);
}

namespace {

// No telephony on this system: initialisation works and finds no devices.
class NoLineService final : public LineService {
 public:
  LONG lineInitializeEx(HLINEAPP* app, LINECALLBACK, std::u16string_view, DWORD* deviceCount,
                        DWORD* apiVersion, LINEINITIALIZEEXPARAMS*) override {
    *app = 1;
    *deviceCount = 0;
    *apiVersion = 0x00020000;
    return 0;
  }
  LONG lineShutdown(HLINEAPP) override { return 0; }
  LONG lineNegotiateAPIVersion(HLINEAPP, DWORD, DWORD, DWORD, DWORD*, LINEEXTENSIONID*) override {
    // With no devices, no device number can be valid.
    return LINEERR_BADDEVICEID;
  }
  LONG lineOpen(HLINEAPP, DWORD, HLINE*, DWORD, DWORD, uintptr_t, DWORD, DWORD, const void*) override {
    return LINEERR_BADDEVICEID;
  }
  LONG lineClose(HLINE) override { return 0; }
  LONG lineGetCallInfo(HCALL, LINECALLINFO*) override { return LINEERR_INVALCALLHANDLE; }
};

}  // namespace

template <>
LineService& fallbackService<LineService>() {
  static LineService* const none = new NoLineService;
  return *none;
}

}  // namespace lumo::platform
