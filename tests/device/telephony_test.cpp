// Phone calls against the scripted line service: what a call does to
// playback and the window, the resume three seconds after it, the lines
// re-opened after a non-voice call, and initialisation's failures.
#include <gtest/gtest.h>

#include "tests/device/device_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

class TelephonyTest : public DeviceTest {};

struct CallCase {
  const char* name;
  bool playing;          // playback runs when the call begins
  bool resumeAfterCall;  // the setting
  DWORD mediaMode;
  DWORD begins;          // OFFERING or DIALING
  int togglesDuring;     // play/pause toggles when the call begins
  bool resumes;          // a toggle 3 s after the end
  bool minimised;        // the window got out of the way
  bool linesReopen;      // the end re-opens the lines after 100 ms
};

const CallCase kCalls[] = {
    {"IncomingWhilePaused", false, true, LINEMEDIAMODE_INTERACTIVEVOICE, LINECALLSTATE_OFFERING, 0, false, true, false},
    {"IncomingWhilePlaying", true, true, LINEMEDIAMODE_INTERACTIVEVOICE, LINECALLSTATE_OFFERING, 1, true, true, false},
    {"IncomingWithoutResume", true, false, LINEMEDIAMODE_INTERACTIVEVOICE, LINECALLSTATE_OFFERING, 1, false, true, false},
    {"OutgoingVoiceWhilePlaying", true, true, LINEMEDIAMODE_INTERACTIVEVOICE, LINECALLSTATE_DIALING, 1, true, false, false},
    {"OutgoingDataCall", true, true, LINEMEDIAMODE_DATAMODEM, LINECALLSTATE_DIALING, 0, false, false, true},
};

class CallFlow : public DeviceTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallFlow, PausesAndResumesAsTheCallAsks) {
  const CallCase& c = GetParam();
  playerState.paused = !c.playing;
  settings.resumeAfterCall = c.resumeAfterCall;
  ASSERT_EQ(initTelephony(u"Lumo"), 0);
  ASSERT_EQ(lines.openedDevices.size(), 1u);

  const HCALL call = lines.addCall(c.mediaMode);
  ASSERT_TRUE(lines.notify(call, c.begins));
  ws.runUntilIdle();
  EXPECT_EQ(toggles, c.togglesDuring);
  EXPECT_EQ(ws.isMinimized(mainWindow), c.minimised);
  EXPECT_EQ(count(WM_KILLFOCUS), c.minimised ? 1 : 0);

  lines.notify(call, LINECALLSTATE_CONNECTED);  // talking changes nothing
  lines.notify(call, LINECALLSTATE_DISCONNECTED);
  advance(2990);
  EXPECT_EQ(toggles, c.togglesDuring);
  advance(20);
  EXPECT_EQ(toggles, c.togglesDuring + (c.resumes ? 1 : 0));
  EXPECT_FALSE(timerRunning(kTimerCallResume));
  if (c.resumes) {
    EXPECT_FALSE(playerState.paused);
  }
  EXPECT_EQ(lines.initializeCalls, c.linesReopen ? 2 : 1);
  EXPECT_EQ(lines.shutdownCalls, c.linesReopen ? 1 : 0);
  EXPECT_FALSE(timerRunning(kTimerLineReopen));
}

INSTANTIATE_TEST_SUITE_P(Calls, CallFlow, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// A second call while the first has paused the music: the music waits for
// the last call to end, then resumes once.
TEST_F(TelephonyTest, WaitingCallsResumeTheMusicOnlyAfterTheLastOneEnds) {
  struct Case {
    const char* name;
    DWORD firstBegins, secondBegins;
    bool firstEndsFirst;
  };
  const Case kCases[] = {
      {"two incoming, the first ends first", LINECALLSTATE_OFFERING, LINECALLSTATE_OFFERING, true},
      {"two incoming, the waiting one ends first", LINECALLSTATE_OFFERING, LINECALLSTATE_OFFERING, false},
      {"dialled, then one rings in", LINECALLSTATE_DIALING, LINECALLSTATE_OFFERING, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    resetTelephony();
    toggles = 0;
    playerState.paused = false;
    settings.resumeAfterCall = true;
    ASSERT_EQ(initTelephony(u"Lumo"), 0);
    const HCALL first = lines.addCall(LINEMEDIAMODE_INTERACTIVEVOICE);
    const HCALL second = lines.addCall(LINEMEDIAMODE_INTERACTIVEVOICE);
    lines.notify(first, c.firstBegins);
    lines.notify(second, c.secondBegins);
    ws.runUntilIdle();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(playerState.paused);
    lines.notify(c.firstEndsFirst ? first : second, LINECALLSTATE_DISCONNECTED);
    advance(5000);
    EXPECT_EQ(toggles, 1) << "resumed while a call was still on";
    lines.notify(c.firstEndsFirst ? second : first, LINECALLSTATE_DISCONNECTED);
    advance(3010);
    EXPECT_EQ(toggles, 2);
    EXPECT_FALSE(playerState.paused);
    closeTelephony();
  }
}

// A modem that comes up after start-up (or again after a reset) is opened
// when the service announces it, with or without lines before it, and its
// calls pause the music like any other.
TEST_F(TelephonyTest, ADeviceThatComesUpLaterIsOpened) {
  for (DWORD atStart : {0u, 1u}) {
    SCOPED_TRACE(atStart);
    resetTelephony();
    lines.deviceCount = atStart;
    lines.openedDevices.clear();
    lines.closedLines.clear();
    toggles = 0;
    playerState.paused = false;
    const LONG r = initTelephony(u"Lumo");
    EXPECT_EQ(r, atStart == 0 ? LINEERR_NODEVICE : 0);
    ASSERT_TRUE(lines.addDevice());
    ws.runUntilIdle();
    ASSERT_EQ(lines.openedDevices.size(), atStart + 1);
    EXPECT_EQ(lines.openedDevices.back(), atStart);
    const HCALL call = lines.addCall(LINEMEDIAMODE_INTERACTIVEVOICE);
    lines.notify(call, LINECALLSTATE_OFFERING);
    ws.runUntilIdle();
    EXPECT_EQ(toggles, 1);
    lines.notify(call, LINECALLSTATE_DISCONNECTED);
    ws.runUntilIdle();
    closeTelephony();
    EXPECT_EQ(lines.closedLines.size(), atStart + 1);  // every line it opened
  }
}

TEST_F(TelephonyTest, TheLinesReopenOnceAHundredMillisecondsAfterTheDataCallEnds) {
  ASSERT_EQ(initTelephony(u"Lumo"), 0);
  const HCALL call = lines.addCall(LINEMEDIAMODE_DATAMODEM);
  lines.notify(call, LINECALLSTATE_DISCONNECTED);
  ws.runUntilIdle();
  EXPECT_EQ(timerPeriod(kTimerLineReopen), 100);
  advance(90);
  EXPECT_EQ(lines.initializeCalls, 1);
  advance(20);
  EXPECT_EQ(lines.closedLines, std::vector<HLINE>{100});
  EXPECT_EQ(lines.initializeCalls, 2);
  EXPECT_TRUE(lines.initialized());
  advance(500);
  EXPECT_EQ(lines.initializeCalls, 2);  // the timer stopped itself
}

TEST_F(TelephonyTest, NoDevicesLeavesTheProgramWithoutCallHandling) {
  lines.deviceCount = 0;
  EXPECT_EQ(initTelephony(u"Lumo"), LINEERR_NODEVICE);
  EXPECT_TRUE(lines.openedDevices.empty());
  EXPECT_NE(logText().find("TAPI: There are no devices available"), std::string::npos);
  closeTelephony();
  EXPECT_EQ(lines.shutdownCalls, 1);
}

TEST_F(TelephonyTest, ReinitIsAskedAgainForFiveSecondsAtMost) {
  debugLog = true;
  lines.initializeResults.assign(2, LINEERR_REINIT);
  EXPECT_EQ(initTelephony(u"Lumo"), 0);
  EXPECT_EQ(lines.initializeCalls, 3);

  closeTelephony();
  lines.initializeCalls = 0;
  lines.initializeResults.assign(10000, LINEERR_REINIT);
  lines.onInitialize = [this] { clock.advance(10); };
  EXPECT_EQ(initTelephony(u"Lumo"), LINEERR_REINIT);
  // Each answer takes 10 ms; the 501st ends past t0 + 5000.
  EXPECT_EQ(lines.initializeCalls, 501);
  EXPECT_NE(logText().find("TAPI: Initialize Fails 0x80000052"), std::string::npos);
}

TEST_F(TelephonyTest, ADeviceThatRefusesItsVersionUsesNoSlotAndAFailedOpenKeepsOne) {
  lines.deviceCount = 3;
  lines.failNegotiation = {1};
  lines.openResults[2] = LINEERR_OPERATIONFAILED;
  ASSERT_EQ(initTelephony(u"Lumo"), 0);
  EXPECT_EQ(telephony.lineSlotsUsed, 2u);
  EXPECT_EQ(telephony.lineHandles[0], 100u);
  EXPECT_EQ(telephony.lineHandles[1], 0u);
  EXPECT_NE(logText().find("TAPI: Error 0x80000048"), std::string::npos);
  EXPECT_NE(logText().find("TAPI: Initialized version 0x20000"), std::string::npos);
  closeTelephony();
  EXPECT_EQ(lines.closedLines, std::vector<HLINE>{100});
  EXPECT_EQ(telephony.lineApp, 0u);
}

TEST_F(TelephonyTest, CallInformationGrowsToTheSizeTheServiceAsks) {
  ASSERT_EQ(initTelephony(u"Lumo"), 0);
  lines.callInfoExtraBytes = 4000;
  const HCALL call = lines.addCall(LINEMEDIAMODE_INTERACTIVEVOICE);
  EXPECT_TRUE(isVoiceCall(call));
  ASSERT_EQ(lines.callInfoSizes.size(), 2u);
  EXPECT_EQ(lines.callInfoSizes[0], kCallInfoBytes);
  EXPECT_EQ(lines.callInfoSizes[1], sizeof(LINECALLINFO) + 4000);
}

TEST_F(TelephonyTest, NotificationsOfClosedLinesAreDropped) {
  ASSERT_EQ(initTelephony(u"Lumo"), 0);
  const HCALL call = lines.addCall(LINEMEDIAMODE_INTERACTIVEVOICE);
  lines.notify(call, LINECALLSTATE_OFFERING);
  closeTelephony();  // the offer is still queued
  ws.runUntilIdle();
  EXPECT_FALSE(telephony.incomingCallSeen);
  EXPECT_FALSE(ws.isMinimized(mainWindow));
}

}  // namespace
}  // namespace lumo::test
