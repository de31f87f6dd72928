// Phone lines: the platform's telephony line service, in its own
// vocabulary (line application, line devices, call states, call
// information), so that the call handling above reads like the system it
// was written for.
//
// The one service this program needs of it: every line device opened for
// monitoring, and three call-state notifications (offered, dialling,
// disconnected) for each call, with a way to ask a call's media mode.
//
// Delivery. lineInitializeEx() with LINEINITIALIZEEXOPTION_USEHIDDENWINDOW
// delivers every notification on the UI thread: the back end posts
// kMsgLineNotification to the window named in the parameters (the main
// window), and that window's procedure hands the message to
// deliverLineNotification(), which calls the callback given to
// lineInitializeEx(). So the callback runs between two messages, in order
// with everything else. A notification still queued when the application
// is shut down is dropped.
//
// Back ends: ModemManager on the system bus (platform/modem/), and
// ScriptedLineService (platform/scripted_telephony.h) for tests. Without a
// service there are no line devices.
//
// Threads: every call on the UI thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/service.h"
#include "platform/win_types.h"

namespace lumo::platform {

using HLINEAPP = uintptr_t;  // 0 = none
using HLINE = uint32_t;      // 0 = none
using HCALL = uint32_t;      // 0 = none

// Messages of the callback.
inline constexpr DWORD LINE_CALLSTATE = 2;
// A line device appeared after initialisation (a modem that came up late,
// or came back after a reset): param1 is its device id, which
// lineNegotiateAPIVersion and lineOpen take from then on.
inline constexpr DWORD LINE_CREATE = 19;

// Call states.
inline constexpr DWORD LINECALLSTATE_IDLE = 0x1;
inline constexpr DWORD LINECALLSTATE_OFFERING = 0x2;
inline constexpr DWORD LINECALLSTATE_DIALING = 0x10;
inline constexpr DWORD LINECALLSTATE_CONNECTED = 0x100;
inline constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x4000;

// Media modes, privileges, options.
inline constexpr DWORD LINEMEDIAMODE_UNKNOWN = 0x2;
inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x4;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x10;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x2;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x4;
inline constexpr DWORD LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 1;

// Result codes (0 is success).
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = static_cast<LONG>(0x8000000C);
inline constexpr LONG LINEERR_INVALCALLHANDLE = static_cast<LONG>(0x80000018);
inline constexpr LONG LINEERR_BADDEVICEID = static_cast<LONG>(0x80000002);
inline constexpr LONG LINEERR_INVALAPPHANDLE = static_cast<LONG>(0x80000015);
inline constexpr LONG LINEERR_NODEVICE = static_cast<LONG>(0x80000042);
inline constexpr LONG LINEERR_NOMEM = static_cast<LONG>(0x80000044);
inline constexpr LONG LINEERR_OPERATIONFAILED = static_cast<LONG>(0x80000048);
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = static_cast<LONG>(0x8000004D);
inline constexpr LONG LINEERR_REINIT = static_cast<LONG>(0x80000052);

// The window message that carries a notification to the UI thread: wParam
// is the call handle and the low 32 bits of lParam the new call state
// (LINE_CALLSTATE), or wParam is 0 (no call has that handle) and the low
// bits the new device id (LINE_CREATE); the high bits say which
// initialisation it belongs to.
inline constexpr UINT kMsgLineNotification = WM_USER + 0x1A0;

// The callback: for LINE_CALLSTATE, device is the call handle and param1
// the new call state; for LINE_CREATE, device is 0 and param1 the new
// device id.
using LINECALLBACK = void (*)(DWORD device, DWORD message, uintptr_t instance, uintptr_t param1,
                              uintptr_t param2, uintptr_t param3);

struct LINEINITIALIZEEXPARAMS {
  DWORD dwTotalSize = 24;
  DWORD dwNeededSize = 0;
  DWORD dwUsedSize = 0;
  DWORD dwOptions = 0;
  // The window that notifications are posted to (hidden-window delivery).
  HWND hwndNotify = nullptr;
};

struct LINEEXTENSIONID {
  DWORD id[4] = {0, 0, 0, 0};
};

// The fixed part of the call information; the variable-length part
// follows it inside the same buffer of dwTotalSize bytes. The service
// fills dwNeededSize always, and the rest only when dwTotalSize is at least
// dwNeededSize.
struct LINECALLINFO {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  HLINE hLine;
  DWORD dwLineDeviceID;
  DWORD dwAddressID;
  DWORD dwBearerMode;
  DWORD dwRate;
  DWORD dwMediaMode;
  DWORD dwCallState;
  DWORD dwOrigin;  // 1 outbound, 4 inbound
};

class LineService {
 public:
  virtual ~LineService() = default;

  // Registers the application and counts the line devices. *apiVersion is
  // in (highest version the application knows) and out (the service's).
  // LINEERR_REINIT means the service is re-initialising: try again.
  virtual LONG lineInitializeEx(HLINEAPP* app, LINECALLBACK callback, std::u16string_view appName,
                                DWORD* deviceCount, DWORD* apiVersion,
                                LINEINITIALIZEEXPARAMS* params) = 0;
  virtual LONG lineShutdown(HLINEAPP app) = 0;
  virtual LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD lowVersion,
                                       DWORD highVersion, DWORD* version,
                                       LINEEXTENSIONID* extension) = 0;
  // Opens device for the calls of `mediaModes` with `privileges`; *line is
  // written on success only.
  virtual LONG lineOpen(HLINEAPP app, DWORD device, HLINE* line, DWORD version, DWORD extVersion,
                        uintptr_t callbackInstance, DWORD privileges, DWORD mediaModes,
                        const void* callParams) = 0;
  virtual LONG lineClose(HLINE line) = 0;
  // Fills the call information of a call that was notified and not yet
  // forgotten (see the back ends); info->dwTotalSize must be set.
  virtual LONG lineGetCallInfo(HCALL call, LINECALLINFO* info) = 0;

  // Called by the window that received kMsgLineNotification.
  void deliverLineNotification(WPARAM call, LPARAM state);

 protected:
  // For the back ends: remember the application's callback and window, and
  // post one notification to it.
  void attach(LINECALLBACK callback, HWND window);
  void detach();
  bool postNotification(HCALL call, DWORD state);
  bool postLineCreated(DWORD device);

 private:
  LINECALLBACK callback_ = nullptr;
  HWND window_ = nullptr;
  uint32_t generation_ = 0;  // notifications of an earlier attach are dropped
};

// The process-wide service (a service without line devices until the
// application installs a back end).
template <>
LineService& fallbackService<LineService>();
inline LineService& lineService() { return Service<LineService>::get(); }

}  // namespace lumo::platform
