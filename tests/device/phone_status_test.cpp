// Phone status: the operator text, the clock, the icons and signal bars
// from the state values and the status messages; the clock's picture rules.
#include <gtest/gtest.h>

#include "platform/status_providers.h"
#include "platform/system_info.h"
#include "platform/time_format.h"
#include "tests/device/device_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

// Checks what the status display shows for given state values, status messages and times. The
// fixture tests put values into the in-memory registry or call handleStatusMessage, run the
// matching read or refresh function, and compare phoneStatus and playerState with a table.
// FixedTime replaces the system information service, so the clock text depends only on the time a
// test sets with at(). The last test needs no fixture and calls getTimeFormat directly.
class FixedTime : public SystemInfo {
 public:
  LocalTime now;
  LocalTime localTime() override { return now; }
  uint64_t freePhysicalMemory() override { return 1; }
  std::u16string oemInfo() override { return u""; }
  void osVersion(int* major, int* minor) override { *major = 5, *minor = 2; }
};

class PhoneStatusTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    oldInfo_ = Service<SystemInfo>::install(&time_);
  }
  void TearDown() override {
    // Undone before the base class, in reverse order of SetUp, because time_ dies with the
    // fixture.
    Service<SystemInfo>::install(oldInfo_);
    DeviceTest::TearDown();
  }
  // Only sets the time; the clock text changes when the test calls refreshClock().
  void at(int hour, int minute, int second = 0) {
    time_.now.hour = hour;
    time_.now.minute = minute;
    time_.now.second = second;
  }
  void phone(const char16_t* name, DWORD value) { reg.provideDword(Hive::LocalMachine, kPhoneStateKey, name, value); }

 private:
  FixedTime time_;
  SystemInfo* oldInfo_ = nullptr;
};

TEST_F(PhoneStatusTest, TheOperatorTextSaysWhatTheRadioKnows) {
  struct Case {
    const char* name;
    bool radio;  // false: no "Status", there is no modem
    DWORD status;
    const char16_t* operatorName;  // null = no value
    const char16_t* text;
    int32_t x;
  };
  // The radio-off flag wins over an operator name and is tested as a bit, since kPhoneRadioOff | 1
  // gives the same text. A missing modem gives one space, not an empty string. Only a real
  // operator name moves the text to x 21.
  const Case cases[] = {
      {"registered", true, 0, u"Lumo Mobile", u"Lumo Mobile", 21},
      {"no operator", true, 0, nullptr, u"No Service", 1},
      {"radio off", true, kPhoneRadioOff, u"Lumo Mobile", u"Flight Mode", 1},
      {"radio off, no operator", true, kPhoneRadioOff | 1, nullptr, u"Flight Mode", 1},
      {"no modem", false, 0, nullptr, u" ", 1},
  };
  // Each case writes or withdraws both values, so nothing from the case before can leak in.
  for (const Case& c : cases) {
    if (c.radio) phone(u"Status", c.status);
    else reg.withdraw(Hive::LocalMachine, kPhoneStateKey, u"Status");
    if (c.operatorName) {
      reg.provideString(Hive::LocalMachine, kPhoneStateKey, u"Current Operator Name", c.operatorName);
    } else {
      reg.withdraw(Hive::LocalMachine, kPhoneStateKey, u"Current Operator Name");
    }
    readOperator();
    EXPECT_EQ(phoneStatus.operatorString, c.text) << c.name;
    EXPECT_EQ(phoneStatus.operatorX, c.x) << c.name;
  }
}

TEST_F(PhoneStatusTest, TheLanguageTextsStandForNoServiceAndFlightMode) {
  phone(u"Status", 0);
  // The text is picked when the operator is read, so it must be replaced before readOperator().
  phoneStatus.noServiceText = u"Kein Netz";
  readOperator();
  EXPECT_EQ(phoneStatus.operatorString, u"Kein Netz");
}

TEST_F(PhoneStatusTest, AClockTickWithTheSameTextDoesNotRedraw) {
  at(9, 5);
  refreshClock();
  EXPECT_EQ(phoneStatus.clockString, u"9:05");
  EXPECT_TRUE(playerState.tickRedraw);
  // Cleared by hand, so that a true seen later can only come from the next refresh.
  playerState.tickRedraw = false;
  // The seconds differ but the picture shows none, so the text stays 9:05 and no redraw is due.
  at(9, 5, 30);
  refreshClock();
  EXPECT_FALSE(playerState.tickRedraw);
  at(9, 6);
  refreshClock();
  EXPECT_EQ(phoneStatus.clockString, u"9:06");
  EXPECT_TRUE(playerState.tickRedraw);
}

TEST_F(PhoneStatusTest, TheClockUsesTheTimeFormatSetting) {
  settings.timeFormat = u"hh:mm tt";
  at(21, 7);
  refreshClock();
  EXPECT_EQ(phoneStatus.clockString, u"09:07 PM");
}

TEST_F(PhoneStatusTest, SignalStrengthGivesBarsOfSeventeen) {
  struct Case {
    DWORD raw;
    uint8_t bars;
  };
  // The bars are the low byte divided by 17, rounded down: 100 gives 5 and 16 gives 0. 0x1FF keeps
  // 255 and gives 15; without the mask, 511 would give 30.
  for (const Case& c : {Case{100, 5}, Case{16, 0}, Case{17, 1}, Case{0, 0}, Case{0x1FF, 15}}) {
    playerState.tickRedraw = false;
    EXPECT_TRUE(handleStatusMessage(kMsgSignalStrength, c.raw));
    EXPECT_EQ(playerState.signalBars, c.bars) << c.raw;
    EXPECT_TRUE(playerState.tickRedraw);
    phone(u"Signal Strength Raw", c.raw);
    // An impossible count, so the check fails if readSignalStrength() leaves the field alone.
    playerState.signalBars = 99;
    readSignalStrength();
    EXPECT_EQ(playerState.signalBars, c.bars) << c.raw;
  }
}

TEST_F(PhoneStatusTest, StatusMessagesSetTheirIconSlot) {
  struct Case {
    UINT msg;
    WPARAM value;
    int slot;
    uint8_t icon;
  };
  // Bluetooth shows its icon for 1 but Wi-Fi for 2, so the two messages cannot share one rule. For
  // the audio and connection messages, the nonzero values here light the icon and 0 clears it.
  const Case cases[] = {
      {kMsgBluetooth, 1, 1, 4},       {kMsgBluetooth, 2, 1, 0},      {kMsgWifi, 2, 2, 5},
      {kMsgWifi, 1, 2, 0},            {kMsgBluetoothAudio, 9, 3, 6}, {kMsgBluetoothAudio, 0, 3, 0},
      {kMsgConnections, 3, 4, 7},     {kMsgConnections, 0, 4, 0},
      // The Bluetooth power mode is the Bluetooth icon's, not the audio icon's.
      {kMsgBluetoothPower, 5, 1, 4},  {kMsgBluetoothPower, 4, 1, 0},
  };
  for (const Case& c : cases) {
    // 99 is no icon, so even an expected 0 proves that the handler wrote the slot.
    playerState.statusIcons[c.slot] = 99;
    EXPECT_TRUE(handleStatusMessage(c.msg, c.value));
    EXPECT_EQ(playerState.statusIcons[c.slot], c.icon) << c.msg << " " << c.value;
  }
  // An unknown message must be refused, or the window procedure would swallow it instead of
  // passing it on.
  EXPECT_FALSE(handleStatusMessage(0x8000 + 11, 1));
}

TEST_F(PhoneStatusTest, ConnectivityAtStartUpReadsTheStateValues) {
  reg.provideDword(Hive::LocalMachine, kRingerModeKey, u"Mode", 1);
  reg.provideDword(Hive::LocalMachine, kHardwareStateKey, u"Bluetooth", 5);
  reg.provideDword(Hive::LocalMachine, kHardwareStateKey, u"Wifi", 2);
  reg.provideDword(Hive::LocalMachine, kConnectionsStateKey, u"Count", 1);
  readConnectivity();
  // Slots in order: ringer, Bluetooth, Wi-Fi, Bluetooth audio, connections. Slot 3 is lit here
  // although the vendor key is absent.
  const uint8_t expected[5] = {3, 4, 5, 6, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(playerState.statusIcons[i], expected[i]) << i;

  // The vendor stack's key decides the audio icon when it exists.
  reg.provideDword(Hive::LocalMachine, u"SOFTWARE\\WIDCOMM\\BTConfig\\Platform\\PowerMode", u"ActiveProfileMask", 0);
  readConnectivity();
  EXPECT_EQ(playerState.statusIcons[3], 0);
}

TEST_F(PhoneStatusTest, TheRingerIconFollowsTheMode) {
  struct Case {
    bool present;
    DWORD mode;
    uint8_t icon;
  };
  // Without a ringer mode (no feedbackd) there is no bell; a mode left in
  // the settings file does not count.
  reg.provideDword(Hive::CurrentUser, kRingerModeKey, u"Mode", 0);
  // The absent case has to come first, because no later case withdraws the value. The user hive's
  // 0 would give icon 2 if it were read, so the expected 0 shows that it is ignored.
  for (const Case& c : {Case{false, 0, 0}, Case{true, 0, 2}, Case{true, 1, 3}, Case{true, 2, 1}}) {
    if (c.present) reg.provideDword(Hive::LocalMachine, kRingerModeKey, u"Mode", c.mode);
    readRingerMode();
    EXPECT_EQ(playerState.statusIcons[0], c.icon) << c.mode;
  }
}

TEST(TimeFormat, PicturesFollowThePlatformRules) {
  struct Case {
    int hour, minute, second;
    const char16_t* picture;
    const char16_t* text;
  };
  // Quoted text is copied as it stands, a doubled quote inside it gives one quote, and an unclosed
  // quote runs to the end. HHH counts as HH, so 7:03 gives 07h03. In 12-hour form, hour 0 shows as
  // 12.
  const Case cases[] = {
      {9, 5, 7, u"H':'mm", u"9:05"},
      {9, 5, 7, u"HH:mm:ss", u"09:05:07"},
      {0, 0, 0, u"h:mm t", u"12:00 A"},
      {12, 30, 0, u"hh:mm tt", u"12:30 PM"},
      {23, 59, 9, u"h.m.s", u"11.59.9"},
      {7, 3, 0, u"HHH'h'mm", u"07h03"},
      {7, 3, 0, u"'it''s' H", u"it's 7"},
      {7, 3, 0, u"H 'open", u"7 open"},
      {7, 3, 0, u"", u""},
  };
  for (const Case& c : cases) {
    char16_t out[21];
    LocalTime t;
    t.hour = c.hour, t.minute = c.minute, t.second = c.second;
    const int n = getTimeFormat(t, c.picture, out, 21);
    // The result counts the terminator, so an empty picture still returns 1. Stopping at 0 keeps n
    // - 1 below from wrapping to a huge length.
    ASSERT_GT(n, 0) << utf16ToUtf8(c.picture);
    EXPECT_EQ(std::u16string(out, static_cast<size_t>(n - 1)), c.text) << utf16ToUtf8(c.picture);
  }
  char16_t small[5];
  LocalTime t;
  // Eight characters and the terminator need 9 places, so the call fails with 0. The next picture
  // needs exactly 5 and just fits.
  EXPECT_EQ(getTimeFormat(t, u"HH:mm:ss", small, 5), 0);
  EXPECT_EQ(getTimeFormat(t, u"HH:m", small, 5), 5);
}

}  // namespace
}  // namespace lumo::test
