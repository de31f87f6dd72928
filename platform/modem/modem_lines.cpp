// The telephony line service over ModemManager: one line device for each
// modem with voice calls, in path order at initialisation, then one more
// for each voice modem that comes up later (announced with LINE_CREATE). Its calls are
// voice calls (interactive voice media mode): an incoming call that rings
// is offered, an outgoing one that dials or rings out is dialling, and a
// call that is terminated, deleted or loses its modem is disconnected.
// A call first seen already under way (active or held: it was on before
// the line opened) is offered when it came in and dialling when it went
// out. Each notification is given once per call, also across a re-opening
// of the lines: when a line opens it hears of the calls on its modem that
// began, or ended, while it was closed.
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
    // Calls still on stay known, so that the lines opened again neither
    // announce them a second time nor miss their end.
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
    catchUp(devices_[device]);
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
    std::string modem;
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
    c.modem = e.modem;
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
      case kMmCallActive:
      case kMmCallHeld:
        if (!c.offered && !c.dialled && !c.ended) {
          if (e.direction == 2) state = LINECALLSTATE_DIALING, c.dialled = true;
          else state = LINECALLSTATE_OFFERING, c.offered = true, c.incoming = true;
        }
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

  // The line of `modem` has just opened: the calls on it that began while
  // no line was open are announced, and those this service announced that
  // ended meanwhile are disconnected.
  void catchUp(const std::string& modem) {
    const auto& known = ModemManagerClient::instance().calls();
    std::vector<MmCallEvent> events;
    for (const auto& [path, e] : known) {
      const bool announced = callIds_.count(path) != 0;
      if (e.modem == modem && (announced || e.state != kMmCallTerminated)) events.push_back(e);
    }
    for (const auto& [path, id] : callIds_) {
      const auto c = calls_.find(id);
      if (c == calls_.end() || c->second.modem != modem || c->second.ended || known.count(path)) continue;
      events.push_back(MmCallEvent{modem, path, kMmCallTerminated, 0});
    }
    for (const MmCallEvent& e : events) callEvent(e);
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
