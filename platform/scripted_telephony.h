// The test double of the telephony line service: scripted answers to the
// line calls, a record of what the program asked, and calls that a test
// offers, dials and ends. Notifications travel the real way: posted to the
// window given at initialisation and delivered by its procedure.
//
// UI thread only, like the service it stands for.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/telephony.h"

namespace lumo::platform {

class ScriptedLineService final : public LineService {
 public:
  // Script.
  std::deque<LONG> initializeResults;  // taken one per call; empty = success
  DWORD deviceCount = 1;
  DWORD apiVersion = 0x00020000;
  std::vector<DWORD> failNegotiation;  // devices whose negotiation fails
  std::map<DWORD, LONG> openResults;   // device → lineOpen result (default 0)
  DWORD callInfoExtraBytes = 0;        // variable part of each call's information
  std::function<void()> onInitialize;  // runs at each lineInitializeEx (time passing)

  // Record.
  int initializeCalls = 0;
  int shutdownCalls = 0;
  std::vector<DWORD> openedDevices;  // lineOpen calls that succeeded
  std::vector<HLINE> closedLines;
  std::vector<DWORD> callInfoSizes;  // dwTotalSize of each lineGetCallInfo
  bool initialized() const { return app_ != 0; }

  // Calls.
  HCALL addCall(DWORD mediaMode) {
    const HCALL c = nextCall_++;
    calls_[c] = mediaMode;
    return c;
  }
  bool notify(HCALL call, DWORD state) { return postNotification(call, state); }
  // A device that comes up after initialisation: the next device id.
  bool addDevice() { return postLineCreated(deviceCount++); }

  LONG lineInitializeEx(HLINEAPP* app, LINECALLBACK callback, std::u16string_view, DWORD* count,
                        DWORD* version, LINEINITIALIZEEXPARAMS* params) override {
    ++initializeCalls;
    if (onInitialize) onInitialize();
    if (!initializeResults.empty()) {
      const LONG r = initializeResults.front();
      initializeResults.pop_front();
      if (r != 0) return r;
    }
    app_ = ++nextApp_;
    *app = app_;
    *count = deviceCount;
    *version = apiVersion;
    attach(callback, params ? params->hwndNotify : nullptr);
    return 0;
  }
  LONG lineShutdown(HLINEAPP app) override {
    if (app != app_ || app_ == 0) return LINEERR_INVALAPPHANDLE;
    ++shutdownCalls;
    app_ = 0;
    detach();
    return 0;
  }
  LONG lineNegotiateAPIVersion(HLINEAPP, DWORD device, DWORD, DWORD high, DWORD* version,
                               LINEEXTENSIONID*) override {
    for (DWORD d : failNegotiation) {
      if (d == device) return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    *version = high;
    return 0;
  }
  LONG lineOpen(HLINEAPP, DWORD device, HLINE* line, DWORD, DWORD, uintptr_t, DWORD, DWORD,
                const void*) override {
    const auto it = openResults.find(device);
    if (it != openResults.end() && it->second != 0) return it->second;
    *line = 100 + device;
    openedDevices.push_back(device);
    return 0;
  }
  LONG lineClose(HLINE line) override {
    closedLines.push_back(line);
    return 0;
  }
  LONG lineGetCallInfo(HCALL call, LINECALLINFO* info) override {
    const auto it = calls_.find(call);
    if (it == calls_.end()) return LINEERR_INVALCALLHANDLE;
    callInfoSizes.push_back(info->dwTotalSize);
    const DWORD needed = static_cast<DWORD>(sizeof(LINECALLINFO)) + callInfoExtraBytes;
    info->dwNeededSize = needed;
    if (info->dwTotalSize < needed) return 0;  // the caller grows the buffer
    info->dwUsedSize = needed;
    info->dwMediaMode = it->second;
    return 0;
  }

 private:
  HLINEAPP app_ = 0;
  HLINEAPP nextApp_ = 0;
  HCALL nextCall_ = 1;
  std::map<HCALL, DWORD> calls_;
};

}  // namespace lumo::platform
