// Phone calls: the music pauses when a voice call rings in or is dialled,
// the player gets out of the phone application's way, and, with
// "ResumeAfterCall", the music goes on three seconds after the call ends.
//
// The lines are opened through the platform's telephony line service
// (platform/telephony.h), whose notifications arrive on the UI thread as
// kMsgLineNotification messages to the main window.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/window_ids.h"
#include "platform/telephony.h"

namespace lumo {

inline constexpr uint32_t kLineReopenMs = 100;
inline constexpr uint32_t kCallResumeMs = 3000;
inline constexpr uint32_t kReinitRetryMs = 5000;
inline constexpr uint32_t kCallInfoBytes = 1328;

struct Telephony {
  platform::HLINEAPP lineApp = 0;
  uint32_t lineDeviceCount = 0;
  // One slot per device that accepted version negotiation, in device
  // order; a slot stays 0 when lineOpen failed.
  std::unique_ptr<platform::HLINE[]> lineHandles;
  uint32_t lineSlotsUsed = 0;
  platform::DWORD apiVersion = 0;  // the service's, from initialisation
  bool playingBeforeCall = false;
  bool outgoingCallActive = false;
  bool incomingCallSeen = false;
  // The calls that began (rang in, or voice calls dialled) and have not
  // ended: a waiting call neither forgets that the music was playing nor
  // lets the first call's end resume it while the other goes on.
  std::vector<platform::HCALL> callsInProgress;
};

extern Telephony telephony;
void resetTelephony();  // back to the initial values (tests)

// How a call pauses and resumes the music: playback's play/pause toggle
// (which also writes "Status"). Set by the application; none = calls leave
// playback alone.
using PauseToggle = void (*)();
void setPauseToggle(PauseToggle toggle);
// Whether music plays now (a track is loaded and not paused); by default
// whenever `paused` is clear. A call before anything was loaded has
// nothing to pause.
using PlayingQuery = bool (*)();
void setPlayingQuery(PlayingQuery playing);
// Music that began to play while a call is on (the resume of the last
// track at start-up, with a call already under way) is paused as the call
// would have paused it, and goes on after the call.
void pauseForCallsInProgress();

// 0, or the telephony error code (failures are logged here).
platform::LONG initTelephony(std::u16string_view appName);
void closeTelephony();
bool isVoiceCall(platform::HCALL call);
// Negotiates and opens one line device into the next slot (failures are
// logged; a device that refuses its version uses no slot).
void openLine(platform::DWORD device);
// A device that appeared after initialisation gets a slot of its own.
void onLineCreated(platform::DWORD device);
// The service's callback: LINE_CALLSTATE and LINE_CREATE.
void lineCallback(platform::DWORD device, platform::DWORD message, uintptr_t instance,
                  uintptr_t param1, uintptr_t param2, uintptr_t param3);
void onCallState(platform::HCALL call, platform::DWORD state);
void scheduleCallResume();

// Timer ticks.
void onLineReopenTimer();   // 1038
void onCallResumeTimer();   // 1039

}  // namespace lumo
