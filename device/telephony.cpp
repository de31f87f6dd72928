/*
 * Turns call notifications from the line service into pausing and resuming the music.
 * initTelephony opens a session and one slot per usable device; from then on the service calls
 * lineCallback, which sends new devices to onLineCreated and call states to onCallState. The state
 * handler lists calls in callsInProgress, pauses through the installed toggle and, when the last
 * call ends, starts a timer whose tick resumes playback. The end of a call that is not voice
 * instead starts a timer that closes and reopens the lines. Everything shares the one telephony
 * record, whose session must be open before a slot is filled.
 */
#include "device/telephony.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "device/power.h"
#include "platform/clock.h"
#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

Telephony telephony;

namespace {

PauseToggle gPauseToggle = nullptr;
PlayingQuery gPlaying = nullptr;

bool musicPlays() { return gPlaying ? gPlaying() : !playerState.paused; }

void togglePause() {
  if (gPauseToggle) gPauseToggle();
}

constexpr DWORD kApiVersion = 0x00020000;
// The high word is the major and the low word the minor version, so openLine accepts 1.3 up to
// whatever initTelephony was granted, with 2.0 being asked for.
constexpr DWORD kLowestApiVersion = 0x00010003;

void logVerbose(const char16_t* format, LONG code) {
  if (debugLog) logLine(format, static_cast<unsigned>(code));
}

// Pauses a running playback for a call and remembers that it did. Music
// found paused while another call is on stays as that call left it: the
// pause may be the one to undo when the last call ends.
void pauseForCall(HCALL call) {
  std::vector<HCALL>& calls = telephony.callsInProgress;
  const bool anotherCall = std::any_of(calls.begin(), calls.end(), [&](HCALL c) { return c != call; });
  // The handle is listed once however often the call is reported.
  if (std::find(calls.begin(), calls.end(), call) == calls.end()) calls.push_back(call);
  // Example: A rings while music plays, so the flag becomes true and the music pauses. B rings:
  // the music is paused but A is listed, so the flag stays true. A ends with B still listed and
  // nothing happens; B ends, the list is empty and the resume is scheduled.
  if (musicPlays()) {
    telephony.playingBeforeCall = true;
    togglePause();
  } else if (!anotherCall) {
    telephony.playingBeforeCall = false;
  }
}

// The call is over; true when no other call is still on.
bool endCall(HCALL call) {
  std::vector<HCALL>& calls = telephony.callsInProgress;
  calls.erase(std::remove(calls.begin(), calls.end(), call), calls.end());
  return calls.empty();
}

}  // namespace

// Rebuilds the record at the same address. The handle array is freed but no line is closed, so an
// open session needs closeTelephony first. The installed toggle and query stay.
void resetTelephony() {
  telephony.~Telephony();
  new (&telephony) Telephony();
}

void setPauseToggle(PauseToggle toggle) { gPauseToggle = toggle; }
void setPlayingQuery(PlayingQuery playing) { gPlaying = playing; }

void pauseForCallsInProgress() {
  if (telephony.callsInProgress.empty() || !musicPlays()) return;
  // Set before the toggle, as in pauseForCall, so that scheduleCallResume finds it when the last
  // call ends.
  telephony.playingBeforeCall = true;
  togglePause();
  if (debugLog) logLine(u"prev play 1");
}

LONG initTelephony(std::u16string_view appName) {
  LineService& lines = lineService();
  const uint32_t t0 = GetTickCount();
  DWORD version = kApiVersion;
  LINEINITIALIZEEXPARAMS params;
  params.dwTotalSize = 24;
  params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
  params.hwndNotify = playerState.mainWindow;
  LONG r;
  // The service answers REINIT while it re-initialises; ask again at once,
  // for five seconds at most.
  while (true) {
    // The call also writes the version it grants here, so the request is set afresh before each
    // attempt.
    version = kApiVersion;
    r = lines.lineInitializeEx(&telephony.lineApp, &lineCallback, appName,
                               &telephony.lineDeviceCount, &version, &params);
    if (r != LINEERR_REINIT) break;
    // The signed difference survives the tick counter's wrap. With t0 = 0xFFFFFF00 the deadline
    // wraps to 4744; at tick 100 the difference is -4644 and the loop goes on, at 4745 it is 1 and
    // the loop ends.
    if (static_cast<int32_t>(GetTickCount() - (t0 + kReinitRetryMs)) > 0) break;
  }
  if (r != 0) {
    // A zero lineApp makes closeTelephony skip lineShutdown and onLineCreated ignore new devices.
    telephony.lineApp = 0;
    logVerbose(u"TAPI: Initialize Fails 0x%0X", r);
    return r;
  }
  // Kept for the devices that come up later (LINE_CREATE), which a service
  // with no devices yet can still announce.
  telephony.apiVersion = version;
  // An error is returned, yet the session stays open with lineApp set, so closeTelephony still has
  // to end it.
  if (telephony.lineDeviceCount == 0) {
    logLine(u"TAPI: There are no devices available");
    return LINEERR_NODEVICE;
  }
  // The trailing () zeroes the slots, and closeTelephony takes zero to mean "not open".
  telephony.lineHandles.reset(new (std::nothrow) HLINE[telephony.lineDeviceCount]());
  if (!telephony.lineHandles) {
    logLine(u"TAPI: Out of Memory");
    return LINEERR_NOMEM;
  }
  telephony.lineSlotsUsed = 0;
  logLine(u"TAPI: Initialized version 0x%0X", static_cast<unsigned>(version));
  for (DWORD i = 0; i < telephony.lineDeviceCount; ++i) openLine(i);
  return 0;
}

void openLine(DWORD device) {
  LineService& lines = lineService();
  DWORD negotiated = 0;
  LINEEXTENSIONID extension;
  if (lines.lineNegotiateAPIVersion(telephony.lineApp, device, kLowestApiVersion, telephony.apiVersion,
                                    &negotiated, &extension) != 0) {
    return;
  }
  // The caller must have left a free slot: initTelephony allocates one per device, onLineCreated
  // one more than are used. The slot is taken before lineOpen, so a failed open still uses it up.
  HLINE* slot = &telephony.lineHandles[telephony.lineSlotsUsed++];
  const LONG opened = lines.lineOpen(telephony.lineApp, device, slot, negotiated, 0, 0,
                                     LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER,
                                     LINEMEDIAMODE_INTERACTIVEVOICE, nullptr);
  if (opened != 0) logLine(u"TAPI: Error 0x%0X", static_cast<unsigned>(opened));
}

void onLineCreated(DWORD device) {
  if (telephony.lineApp == 0) return;
  // One slot more: the handles so far move into a longer array.
  const uint32_t slots = telephony.lineSlotsUsed + 1;
  // Sized by slots used, not by device number: with three devices of which one refused its
  // version, two slots are copied and the third is for the newcomer. If memory runs out, the old
  // array stays in use.
  std::unique_ptr<HLINE[]> grown(new (std::nothrow) HLINE[slots]());
  if (!grown) {
    logLine(u"TAPI: Out of Memory");
    return;
  }
  for (uint32_t i = 0; i < telephony.lineSlotsUsed; ++i) grown[i] = telephony.lineHandles[i];
  telephony.lineHandles = std::move(grown);
  telephony.lineDeviceCount = std::max<uint32_t>(telephony.lineDeviceCount, device + 1);
  if (debugLog) logLine(u"TAPI: new device %u", static_cast<unsigned>(device));
  openLine(device);
}

// Closes the lines before the session they belong to. A second call finds nothing left to close.
// The call list and flags are kept, so reopening the lines does not forget a pause that is still
// to be undone.
void closeTelephony() {
  LineService& lines = lineService();
  if (telephony.lineHandles) {
    for (uint32_t i = 0; i < telephony.lineSlotsUsed; ++i) {
      if (telephony.lineHandles[i] != 0) lines.lineClose(telephony.lineHandles[i]);
    }
  }
  if (telephony.lineApp != 0) lines.lineShutdown(telephony.lineApp);
  telephony.lineApp = 0;
  telephony.lineHandles.reset();
  telephony.lineSlotsUsed = 0;
}

bool isVoiceCall(HCALL call) {
  DWORD size = kCallInfoBytes;
  // Zeroed memory means that a query which fills in nothing leaves media mode 0, which counts as
  // no voice call.
  auto* info = static_cast<LINECALLINFO*>(std::calloc(1, size));
  if (!info) return false;
  info->dwTotalSize = size;
  lineService().lineGetCallInfo(call, info);
  // The information grows to whatever size the service asks for.
  while (info->dwNeededSize > info->dwTotalSize) {
    size = info->dwNeededSize;
    auto* grown = static_cast<LINECALLINFO*>(std::realloc(info, size));
    // A failed realloc leaves the old block valid, so its media mode is still read and the block
    // freed below.
    if (!grown) break;
    info = grown;
    std::memset(info, 0, size);
    info->dwTotalSize = size;
    lineService().lineGetCallInfo(call, info);
  }
  const DWORD mediaMode = info->dwMediaMode;
  // An exact match: a call with further media mode bits set is not taken for voice.
  const bool result = mediaMode == LINEMEDIAMODE_INTERACTIVEVOICE;
  std::free(info);
  if (debugLog) {
    logLine(u"TAPI: IsVoiceCall=0x%0X MediaMode=0x%0X", result ? 1u : 0u, static_cast<unsigned>(mediaMode));
  }
  return result;
}

void lineCallback(DWORD device, DWORD message, uintptr_t, uintptr_t param1, uintptr_t, uintptr_t) {
  if (message == LINE_CREATE) return onLineCreated(static_cast<DWORD>(param1));
  if (message != LINE_CALLSTATE) return;
  // For LINE_CALLSTATE the first argument carries the call's handle, not a device number.
  onCallState(static_cast<HCALL>(device), static_cast<DWORD>(param1));
}

void onCallState(HCALL call, DWORD state) {
  HWND main = playerState.mainWindow;
  switch (state) {
    case LINECALLSTATE_OFFERING:
      switchSystemOn();
      telephony.incomingCallSeen = true;
      windows().showWindow(main, SW_MINIMIZE);
      PostMessage(main, WM_KILLFOCUS, 0, 0);
      pauseForCall(call);
      if (debugLog) logLine(u"prev play %d", telephony.playingBeforeCall ? 1 : 0);
      break;
    case LINECALLSTATE_DIALING:
      if (!isVoiceCall(call)) break;
      pauseForCall(call);
      telephony.outgoingCallActive = true;
      break;
    case LINECALLSTATE_DISCONNECTED:
      if (!isVoiceCall(call)) {
        endCall(call);
        // Reopening waits for a timer tick, so the lines are not closed from inside the service's
        // own callback.
        SetTimer(main, kTimerLineReopen, kLineReopenMs);
        break;
      }
      // While a waiting call goes on, the music waits for its end too.
      if (!endCall(call)) break;
      if (telephony.outgoingCallActive) {
        telephony.outgoingCallActive = false;
        scheduleCallResume();
      } else if (telephony.incomingCallSeen) {
        telephony.incomingCallSeen = false;
        scheduleCallResume();
      }
      break;
    default: break;
  }
}

void scheduleCallResume() {
  if (settings.resumeAfterCall && telephony.playingBeforeCall) {
    // Setting a timer that is already running restarts it, so two calls ending within three
    // seconds lead to one resume.
    SetTimer(playerState.mainWindow, kTimerCallResume, kCallResumeMs);
  }
}

void onLineReopenTimer() {
  // Window timers repeat until killed, so without this the lines would be reopened again and
  // again.
  KillTimer(playerState.mainWindow, kTimerLineReopen);
  closeTelephony();
  // Blocks the UI thread for 100 ms between closing and opening.
  Sleep(kLineReopenMs);
  initTelephony(u"Lumo");
}

void onCallResumeTimer() {
  KillTimer(playerState.mainWindow, kTimerCallResume);
  togglePause();
}

}  // namespace lumo
