// The telephony line service over ModemManager: one line device for each
// modem with voice calls, in path order at initialisation, then one more
// for each voice modem that comes up later (announced with LINE_CREATE). Its calls are
// voice calls (interactive voice media mode): an incoming call that rings
// is offered, an outgoing one that dials or rings out is dialling, and a
// call that is terminated, deleted or loses its modem is disconnected.
// Each notification is given once per call.
#include "platform/modem/modem_lines.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/modem/modem_manager_client.h"
#include "platform/telephony.h"

namespace lumo::platform {

namespace {

constexpr size_t kEndedCallsKept = 16;

class ModemLineService final : public LineService {
 public:
  LONG lineInitializeEx(HLINEAPP* app, LINECALLBACK callback, std::u16string_view, DWORD* deviceCount,
                        DWORD* apiVersion, LINEINITIALIZEEXPARAMS* params) override {
    ModemManagerClient& mm = ModemManagerClient::instance();
    devices_.clear();
    if (mm.acquire()) {
      acquired_ = true;
      devices_ = mm.voiceModems();
      mm.setCallListener([this](const MmCallEvent& e) { callEvent(e); });
      mm.setModemsListener(this, [this] { modemsChanged(); });
    }
    attach(callback, params ? params->hwndNotify : nullptr);
    *app = ++appCounter_;
    app_ = *app;
    *deviceCount = static_cast<DWORD>(devices_.size());
    *apiVersion = 0x00020000;
    return 0;
  }

  LONG lineShutdown(HLINEAPP app) override {
    if (app == 0 || app != app_) return LINEERR_INVALAPPHANDLE;
    detach();
    app_ = 0;
    open_.clear();
    calls_.clear();
    callIds_.clear();
    if (acquired_) {
      ModemManagerClient::instance().setModemsListener(this, nullptr);
      ModemManagerClient::instance().setCallListener(nullptr);
      ModemManagerClient::instance().release();
    }
    acquired_ = false;
    return 0;
  }

  LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* version,
                               LINEEXTENSIONID*) override {
    if (app != app_ || app_ == 0) return LINEERR_INVALAPPHANDLE;
    if (device >= devices_.size()) return LINEERR_BADDEVICEID;
    if (high < low || high < 0x00010003) return LINEERR_INCOMPATIBLEAPIVERSION;
    *version = high < 0x00020000 ? high : 0x00020000;
    return 0;
  }

  LONG lineOpen(HLINEAPP app, DWORD device, HLINE* line, DWORD, DWORD, uintptr_t, DWORD, DWORD,
                const void*) override {
    if (app != app_ || app_ == 0) return LINEERR_INVALAPPHANDLE;
    if (device >= devices_.size()) return LINEERR_BADDEVICEID;
    *line = device + 1;
    open_[devices_[device]] = *line;
    return 0;
  }

  LONG lineClose(HLINE line) override {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (it->second == line) {
        open_.erase(it);
        return 0;
      }
    }
    return LINEERR_OPERATIONFAILED;
  }

  LONG lineGetCallInfo(HCALL call, LINECALLINFO* info) override {
    const auto it = calls_.find(call);
    if (it == calls_.end()) return LINEERR_INVALCALLHANDLE;
    info->dwNeededSize = sizeof(LINECALLINFO);
    if (info->dwTotalSize < sizeof(LINECALLINFO)) return LINEERR_STRUCTURETOOSMALL;
    info->dwUsedSize = sizeof(LINECALLINFO);
    info->hLine = it->second.line;
    info->dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    info->dwCallState = it->second.lastState;
    info->dwOrigin = it->second.incoming ? 4 : 1;
    return 0;
  }

 private:
  struct Call {
    HLINE line = 0;
    bool incoming = false;
    DWORD lastState = 0;
    bool offered = false;
    bool dialled = false;
    bool ended = false;
  };

  void callEvent(const MmCallEvent& e) {
    const auto line = open_.find(e.modem);
    if (line == open_.end()) return;  // its line is not open
    HCALL& id = callIds_[e.call];
    if (id == 0) id = ++callCounter_;
    Call& c = calls_[id];
    c.line = line->second;
    if (e.direction == 1) c.incoming = true;
    DWORD state = 0;
    switch (e.state) {
      case kMmCallRingingIn:
      case kMmCallWaiting:
        if (!c.offered && !c.ended) state = LINECALLSTATE_OFFERING, c.offered = true, c.incoming = true;
        break;
      case kMmCallDialing:
      case kMmCallRingingOut:
        if (!c.dialled && !c.offered && !c.ended) state = LINECALLSTATE_DIALING, c.dialled = true;
        break;
      case kMmCallTerminated:
        if (!c.ended) state = LINECALLSTATE_DISCONNECTED, c.ended = true;
        break;
      default: break;
    }
    if (state == 0) return;
    c.lastState = state;
    postNotification(id, state);
    if (state == LINECALLSTATE_DISCONNECTED) forgetOldCalls();
  }

  // A voice modem that was not there at initialisation (ModemManager
  // exports modems some seconds after boot, and again after a modem
  // resets, under a new path) becomes the next device.
  void modemsChanged() {
    if (app_ == 0) return;
    for (const std::string& modem : ModemManagerClient::instance().voiceModems()) {
      if (std::find(devices_.begin(), devices_.end(), modem) != devices_.end()) continue;
      devices_.push_back(modem);
      postLineCreated(static_cast<DWORD>(devices_.size() - 1));
    }
  }

  // Ended calls stay known for a while, so that the program can still ask
  // about the call whose end it is handling.
  void forgetOldCalls() {
    std::vector<HCALL> ended;
    for (const auto& [id, c] : calls_) {
      if (c.ended) ended.push_back(id);
    }
    if (ended.size() <= kEndedCallsKept) return;
    for (size_t i = 0; i + kEndedCallsKept < ended.size(); ++i) {
      calls_.erase(ended[i]);
      for (auto it = callIds_.begin(); it != callIds_.end(); ++it) {
        if (it->second == ended[i]) {
          callIds_.erase(it);
          break;
        }
      }
    }
  }

  bool acquired_ = false;
  HLINEAPP app_ = 0;
  HLINEAPP appCounter_ = 0;
  HCALL callCounter_ = 0;
  std::vector<std::string> devices_;
  std::map<std::string, HLINE> open_;  // modem path → line
  std::map<std::string, HCALL> callIds_;
  std::map<HCALL, Call> calls_;
};

}  // namespace

std::unique_ptr<LineService> makeModemManagerLines() { return std::make_unique<ModemLineService>(); }

}  // namespace lumo::platform
