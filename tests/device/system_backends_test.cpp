// The Linux back ends against scripted system services on a private system
// bus: ModemManager's calls, operator and signal; UPower's battery and
// charger and logind's inhibitors; BlueZ's audio devices and feedbackd's
// profile; the power_supply folder and the connection facts read from
// files.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/modem/modem_lines.h"
#include "platform/power/linux_power_service.h"
#include "platform/power/power_supply_folder.h"
#include "platform/status_providers.h"
#include "tests/device/device_fixture.h"
#include "tests/device/system_bus.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

// Call states as ModemManager numbers them on the bus. The tests put these numbers into the "state
// <call> <number>" commands; 3 is a call ringing in and 6 a waiting one.
constexpr int kTerminated = 7;
constexpr int kActive = 4;

// Runs the real back ends against a bus of its own. Members are destroyed in reverse order of
// declaration, so the back ends go first and still have the bus daemon while they shut down. The
// services are locals of each test body and are gone before that.
class SystemBackendTest : public DeviceTest {
 protected:
  // Waits for conditions that change without this thread's message loop, such as the inhibitor
  // count the services report. It does not pump messages, so a condition that depends on a posted
  // message needs pumpUntil instead.
  template <typename Done>
  static bool eventually(Done done) {
    // 1000 looks with 5 ms between them give about five seconds, plus whatever the condition
    // itself costs.
    for (int i = 0; i < 1000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look, for a change that came during the last sleep.
    return done();
  }

  // The real back ends, installed until the fixture's end puts its own
  // doubles' predecessors back; they live until after that.
  void useModemManager() {
    realLines_ = makeModemManagerLines();
    // The service slot gets a plain pointer and ownership stays with the fixture. This has to run
    // before initTelephony, which would otherwise talk to the fixture's scripted lines.
    Service<LineService>::install(realLines_.get());
  }
  void useLinuxPower(const LinuxPowerOptions& options) {
    realPower_ = makeLinuxPowerService(options);
    Service<PowerService>::install(realPower_.get());
  }

  // Constructed before the test body runs, so the bus address is already in the environment that a
  // SystemServices child inherits.
  SystemBus bus;
  std::unique_ptr<LineService> realLines_;
  std::unique_ptr<PowerService> realPower_;
};

// Counts play/pause toggles through two calls: 1 pauses for the incoming call, 2 resumes, 3 pauses
// for the outgoing one. An odd count therefore means paused.
TEST_F(SystemBackendTest, ModemManagerCallsPauseAndResumeTheMusic) {
  ASSERT_TRUE(bus.ok());
  SystemServices services({"modemmanager"});
  ASSERT_TRUE(services.ready());
  useModemManager();
  settings.resumeAfterCall = 1;
  ASSERT_EQ(initTelephony(u"Lumo"), 0);
  EXPECT_EQ(telephony.lineDeviceCount, 1u);

  // Ringing in while playing: paused, window out of the way.
  ASSERT_EQ(services.send("incoming 1"), "ok");
  // "ok" says that the script has acted, not that the program has heard of it. The news still
  // travels over the bus and the message queue, hence the pumping after each command.
  ASSERT_TRUE(pumpUntil([&] { return toggles == 1; }));
  EXPECT_TRUE(ws.isMinimized(mainWindow));
  EXPECT_TRUE(playerState.paused);
  ASSERT_EQ(services.send("state 1 " + std::to_string(kActive)), "ok");
  ASSERT_EQ(services.send("state 1 " + std::to_string(kTerminated)), "ok");
  // The clock may be advanced only once the timer runs; time that passes before the end of the
  // call has arrived would not count towards the resume.
  ASSERT_TRUE(pumpUntil([&] { return timerRunning(kTimerCallResume); }));
  advance(3000);
  EXPECT_EQ(toggles, 2);
  EXPECT_FALSE(playerState.paused);

  // Dialling out: paused without minimising; resumed after the end.
  ASSERT_EQ(services.send("outgoing 2"), "ok");
  // The music plays again after toggle 2, so the dialled call has something to pause.
  ASSERT_TRUE(pumpUntil([&] { return toggles == 3; }));
  EXPECT_TRUE(telephony.outgoingCallActive);
  ASSERT_EQ(services.send("state 2 " + std::to_string(kTerminated)), "ok");
  ASSERT_TRUE(pumpUntil([&] { return timerRunning(kTimerCallResume); }));
  EXPECT_FALSE(telephony.outgoingCallActive);
  closeTelephony();
}

// Of the six commands only two may reach the program: the first offer of call 4 and its first end.
// Call 3 was over when it appeared, the waiting state repeats the offer, and the second ring and
// end belong to a call already reported as ended.
TEST_F(SystemBackendTest, EachCallIsNotifiedOnceAndEndedCallsStayQuiet) {
  ASSERT_TRUE(bus.ok());
  SystemServices services({"modemmanager"});
  ASSERT_TRUE(services.ready());
  useModemManager();
  ASSERT_EQ(initTelephony(u"Lumo"), 0);
  // A call listed after its end, then one that rings twice and ends twice.
  ASSERT_EQ(services.send("ended 3"), "ok");
  ASSERT_EQ(services.send("incoming 4"), "ok");
  ASSERT_EQ(services.send("state 4 6"), "ok");  // waiting: still the same offer
  ASSERT_EQ(services.send("state 4 " + std::to_string(kTerminated)), "ok");
  ASSERT_EQ(services.send("state 4 3"), "ok");
  ASSERT_EQ(services.send("state 4 " + std::to_string(kTerminated)), "ok");
  ASSERT_TRUE(pumpUntil([&] { return timerRunning(kTimerCallResume); }));
  // The timer starts with the first end, when later changes may still be on their way. A condition
  // that never holds keeps the pump going for its whole limit, so that a surplus notification
  // would be counted below.
  pumpUntil([] { return false; }, 300);
  EXPECT_EQ(count(kMsgLineNotification), 2);  // one offer, one end
  EXPECT_EQ(toggles, 1);
  closeTelephony();
}

// No terminated state is sent here: the loss of the service itself has to count as the end of the
// call, or the music would stay paused for good.
TEST_F(SystemBackendTest, ACallEndsWhenModemManagerLeavesTheBus) {
  ASSERT_TRUE(bus.ok());
  SystemServices services({"modemmanager"});
  ASSERT_TRUE(services.ready());
  useModemManager();
  ASSERT_EQ(initTelephony(u"Lumo"), 0);
  ASSERT_EQ(services.send("incoming 5"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return telephony.incomingCallSeen; }));
  ASSERT_EQ(services.send("stop modemmanager"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return !telephony.incomingCallSeen; }));
  EXPECT_TRUE(timerRunning(kTimerCallResume));
  EXPECT_NE(logText().find("ModemManager: left the system bus"), std::string::npos);
  closeTelephony();
}

// Modems that come up while the program runs get their lines: ModemManager
// itself starting after the program (as at boot), and a second modem
// exported later (as after a modem resets, under a new path).
TEST_F(SystemBackendTest, ModemsThatComeUpLaterGetTheirLines) {
  ASSERT_TRUE(bus.ok());
  SystemServices services({});
  ASSERT_TRUE(services.ready());
  useModemManager();
  // The error is not final. Telephony stays initialised without lines, and closeTelephony is not
  // called, so that a modem can still be announced.
  EXPECT_EQ(initTelephony(u"Lumo"), LINEERR_NODEVICE);
  ASSERT_EQ(services.send("start modemmanager"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return telephony.lineSlotsUsed == 1; }));
  ASSERT_EQ(services.send("incoming 1"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return toggles == 1; }));
  ASSERT_EQ(services.send("state 1 " + std::to_string(kTerminated)), "ok");
  // The first call must be over before the second modem rings, since a call that comes while
  // another is on does not toggle again.
  ASSERT_TRUE(pumpUntil([&] { return !telephony.incomingCallSeen; }));

  ASSERT_EQ(services.send("modem 7"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return telephony.lineSlotsUsed == 2; }));
  // The clock is not advanced for the resume, so the flag is cleared by hand. An incoming call
  // toggles only when music plays, and toggle 2 then proves that the new modem's line is open and
  // not merely counted.
  playerState.paused = false;
  ASSERT_EQ(services.send("incoming-on 7 2"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return toggles == 2; }));
  closeTelephony();
}

// The bus runs but nobody owns ModemManager's name on it. This has to give the ordinary "no
// device" result, the same as a service without modems.
TEST_F(SystemBackendTest, WithoutModemManagerThereAreNoLineDevices) {
  ASSERT_TRUE(bus.ok());
  useModemManager();
  EXPECT_EQ(initTelephony(u"Lumo"), LINEERR_NODEVICE);
  EXPECT_NE(logText().find("TAPI: There are no devices available"), std::string::npos);
  // Closing is due after a failed start too, because the line service was initialised before it
  // turned out to have no devices.
  closeTelephony();
}

TEST_F(SystemBackendTest, TheModemGivesOperatorSignalAndRadioPower) {
  ASSERT_TRUE(bus.ok());
  SystemServices services({"modemmanager"});
  ASSERT_TRUE(services.ready());
  startPhoneStateProvider(mainWindow);
  // The script's modem starts with a signal of 60, which shows as 3 bars; 16 further down shows as
  // none.
  ASSERT_TRUE(pumpUntil([&] { return received(kMsgSignalStrength, 60); }));
  readOperator();
  EXPECT_EQ(phoneStatus.operatorString, u"Lumo Mobile");
  EXPECT_EQ(phoneStatus.operatorX, 21);
  EXPECT_EQ(playerState.signalBars, 3);

  ASSERT_EQ(services.send("signal 16"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return received(kMsgSignalStrength, 16); }));
  EXPECT_EQ(playerState.signalBars, 0);

  // Counted before the command, so that an operator message from start-up cannot satisfy the wait.
  const int operatorMessages = count(kMsgOperator);
  ASSERT_EQ(services.send("power 2"), "ok");  // low power: the radio is off
  ASSERT_TRUE(pumpUntil([&] { return count(kMsgOperator) > operatorMessages; }));
  EXPECT_EQ(phoneStatus.operatorString, u"Flight Mode");
  EXPECT_EQ(phoneStatus.operatorX, 1);

  ASSERT_EQ(services.send("power 3"), "ok");
  ASSERT_EQ(services.send("operator Other Net"), "ok");
  // Waits for the text and not for a message: switching the radio on may announce the operator
  // too, still under the old name.
  ASSERT_TRUE(pumpUntil([&] { return phoneStatus.operatorString == u"Other Net"; }));
  stopPhoneStateProvider();
}

// Without a modem there is no operator to show: no "No Service".
TEST_F(SystemBackendTest, WithoutAModemNoOperatorIsShown) {
  ASSERT_TRUE(bus.ok());
  SystemServices services({"modemmanager"});
  ASSERT_TRUE(services.ready());
  // Stopped before the provider starts, so the provider meets a bus without the service instead of
  // seeing it leave.
  ASSERT_EQ(services.send("stop modemmanager"), "ok");
  startPhoneStateProvider(mainWindow);
  ASSERT_TRUE(pumpUntil([&] { return count(kMsgOperator) > 0; }));
  // The blank operator is a single space, not an empty string.
  EXPECT_EQ(phoneStatus.operatorString, u" ");
  EXPECT_EQ(phoneStatus.operatorX, 1);
  stopPhoneStateProvider();
}

// The audio icon shows while a connected device is an audio device (a
// headset, by its class), not for any connected device; the Bluetooth
// value keeps its other bits.
TEST_F(SystemBackendTest, BlueZGivesTheBluetoothAudioIcon) {
  ASSERT_TRUE(bus.ok());
  SystemServices services({"bluez"});
  ASSERT_TRUE(services.ready());
  ASSERT_EQ(services.send("headset AA:BB:CC:DD:EE:01"), "ok");
  ASSERT_EQ(services.send("phone AA:BB:CC:DD:EE:02"), "ok");
  // Sets Bluetooth as on, with no window to notify, so that the audio bit is later added to a
  // value that already has another bit.
  publishConnectivity(reg, nullptr, ConnectivityFacts{0, 1, 0}, nullptr);
  startBluetoothAudioProvider(mainWindow);
  ASSERT_TRUE(pumpUntil([&] { return received(kMsgBluetoothAudio, 0); }));
  ASSERT_EQ(services.send("connect AA:BB:CC:DD:EE:02"), "ok");
  ASSERT_EQ(services.send("connect AA:BB:CC:DD:EE:01"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return received(kMsgBluetoothAudio, 1); }));
  // The two messages are the initial 0 and the headset's 1. The phone was connected first, so a
  // message for it would have come before the headset's and made this three.
  EXPECT_EQ(count(kMsgBluetoothAudio), 2);  // the phone alone changed nothing
  readConnectivity();
  EXPECT_EQ(playerState.statusIcons[1], 4);
  EXPECT_EQ(playerState.statusIcons[3], 6);
  // A change of the sysfs facts keeps the audio bit.
  publishConnectivity(reg, nullptr, ConnectivityFacts{2, 1, 0}, nullptr);
  readConnectivity();
  EXPECT_EQ(playerState.statusIcons[3], 6);

  ASSERT_EQ(services.send("disconnect AA:BB:CC:DD:EE:01"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return count(kMsgBluetoothAudio) == 3; }));
  // The phone is still connected here, which again shows that a connected device alone does not
  // light the icon.
  EXPECT_EQ(playerState.statusIcons[3], 0);
  // Connected again so that the icon is lit when BlueZ stops; otherwise its going out could not be
  // seen.
  ASSERT_EQ(services.send("connect AA:BB:CC:DD:EE:01"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return count(kMsgBluetoothAudio) == 4; }));
  ASSERT_EQ(services.send("stop bluez"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return count(kMsgBluetoothAudio) == 5; }));
  EXPECT_EQ(playerState.statusIcons[3], 0);
  EXPECT_NE(logText().find("BlueZ: left the system bus"), std::string::npos);
  stopBluetoothAudioProvider();
}

// feedbackd's profile is the ringer: full rings, quiet vibrates, silent is
// silent; a profile it does not name, or no feedbackd, shows no bell.
TEST_F(SystemBackendTest, FeedbackdsProfileIsTheRinger) {
  // feedbackd lives on the session bus, so a second private bus is needed. It is declared before
  // the services so that their process inherits its address and ends before the bus does.
  PrivateBus session;
  ASSERT_TRUE(session.ok() && bus.ok());
  SystemServices services({"feedbackd"});
  ASSERT_TRUE(services.ready());
  startRingerProvider(mainWindow);
  readRingerMode();
  EXPECT_EQ(playerState.statusIcons[0], 2);
  struct Step {
    const char* profile;
    uint8_t icon;
  };
  int messagesSoFar = count(kMsgRingerMode);
  // The order makes every step a change: the icon goes from 2 to 3, 1, 0 and back to 2. Ending on
  // 2 also makes the 0 after feedbackd stops meaningful.
  for (const Step& s : {Step{"quiet", 3}, Step{"silent", 1}, Step{"party", 0}, Step{"full", 2}}) {
    ASSERT_EQ(services.send(std::string("profile ") + s.profile), "ok");
    ASSERT_TRUE(pumpUntil([&] { return count(kMsgRingerMode) > messagesSoFar; })) << s.profile;
    messagesSoFar = count(kMsgRingerMode);
    EXPECT_EQ(playerState.statusIcons[0], s.icon) << s.profile;
  }
  ASSERT_EQ(services.send("stop feedbackd"), "ok");
  ASSERT_TRUE(pumpUntil([&] { return count(kMsgRingerMode) > messagesSoFar; }));
  EXPECT_EQ(playerState.statusIcons[0], 0);
  stopRingerProvider();
}

TEST_F(SystemBackendTest, UPowerAndLogindServeThePowerManager) {
  ASSERT_TRUE(bus.ok());
  SystemServices services({"upower", "logind"});
  ASSERT_TRUE(services.ready());
  // Its 55 percent differs from UPower's 80, so the percentage tells which source was read.
  TempDir supplies;  // read once UPower is gone
  makeDirs(supplies.file("BAT0"));
  writeFile(supplies.file("BAT0/type"), "Battery\n");
  writeFile(supplies.file("BAT0/capacity"), "55\n");
  writeFile(supplies.file("BAT0/status"), "Discharging\n");
  useLinuxPower(LinuxPowerOptions{supplies.path(), 50});

  readBatteryAtStartup();
  EXPECT_EQ(power.batteryPercent, 80);
  EXPECT_EQ(playerState.onAcPower.load(), 0);

  // The inhibitors are held only while music plays.
  requestPowerAtStartup();
  EXPECT_EQ(services.send("inhibitors"), "ok 0");
  holdPowerWhilePlaying(true);
  // Taking the inhibitors is complete when the call returns, so the count is checked at once.
  // logind frees an inhibitor when its file descriptor is closed and notices that a little later,
  // hence the waiting after each release.
  EXPECT_EQ(services.send("inhibitors"), "ok 2");
  EXPECT_NE(playerState.audioPowerHandle, 0u);
  holdPowerWhilePlaying(false);
  EXPECT_TRUE(eventually([&] { return services.send("inhibitors") == "ok 0"; }));
  // Held once more so that releasePowerAtShutdown has something to release.
  holdPowerWhilePlaying(true);
  EXPECT_EQ(services.send("inhibitors"), "ok 2");

  startPowerWatcher();
  struct Step {
    const char* command;
    uint8_t percent;
    BatteryBar bar;
    uint8_t onAcPower;
  };
  // The second number is UPower's battery state: 1 charging, 2 discharging, 4 fully charged. The
  // first two rows mark the edge of the low bar, 20 being low and 21 normal; the last two tell
  // full on the charger (2) from still charging (1).
  const Step steps[] = {
      {"battery 20 2 1", 20, BatteryBar::Low, 0},
      {"battery 21 2 1", 21, BatteryBar::Normal, 0},
      {"battery 100 4 0", 100, BatteryBar::Charging, 2},
      {"battery 64 1 0", 64, BatteryBar::Charging, 1},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(services.send(s.command), "ok");
    // Percentage and charger state are awaited together, as they may arrive in separate updates;
    // the bar is compared after both.
    EXPECT_TRUE(pumpUntil([&] { return power.batteryPercent == s.percent && playerState.onAcPower == s.onAcPower; }))
        << s.command;
    EXPECT_EQ(power.batteryBar, s.bar) << s.command;
  }

  ASSERT_EQ(services.send("stop upower"), "ok");
  EXPECT_TRUE(pumpUntil([] { return power.batteryPercent == 55 && playerState.onAcPower == 0; }));

  releasePowerAtShutdown();
  EXPECT_TRUE(eventually([&] { return services.send("inhibitors") == "ok 0"; }));
  ASSERT_EQ(services.send("stop logind"), "ok");
  EXPECT_TRUE(eventually([&] { return logText().find("logind: left the system bus") != std::string::npos; }));
  stopPowerWatcher();
  // One line names UPower: it left, or it stopped answering first.
  const std::string log = logText();
  EXPECT_TRUE(log.find("UPower: left the system bus") != std::string::npos ||
              log.find("UPower: does not answer") != std::string::npos)
      << log;
}

// Needs no bus and no fixture: each case lays out a folder of its own and compares the reading and
// the number of faults.
TEST(PowerSupplyFolder, ReadsChargeAndChargerAndNamesOddSupplies) {
  struct File {
    const char* path;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    uint8_t percent, acLine;
    size_t faults;
  };
  // Without a charger reading, the line counts as online when no battery gave a percentage and as
  // offline when one did: BAT1's 33 gives offline, the unusable 140 and "x5" give online. An
  // absent battery is skipped without a fault, while a supply without a type costs one.
  const Case cases[] = {
      {"battery and charger online",
       {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/capacity", "87\n"},
        {"BAT0/status", "Charging\n"}},
       87, AC_LINE_ONLINE, 0},
      {"on battery",
       {{"AC/type", "Mains\n"}, {"AC/online", "0\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/capacity", "20\n"},
        {"BAT0/status", "Discharging\n"}},
       20, AC_LINE_OFFLINE, 0},
      {"no supplies at all (a desktop)", {}, BATTERY_PERCENTAGE_UNKNOWN, AC_LINE_ONLINE, 0},
      {"battery without capacity", {{"BAT0/type", "Battery\n"}, {"BAT0/status", "Full\n"}},
       BATTERY_PERCENTAGE_UNKNOWN, AC_LINE_ONLINE, 1},
      {"capacity out of range and not a number",
       {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "140\n"}, {"BAT1/type", "Battery\n"}, {"BAT1/capacity", "x5\n"}},
       BATTERY_PERCENTAGE_UNKNOWN, AC_LINE_ONLINE, 2},
      {"supply without a type, and an absent battery",
       {{"odd/online", "1\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/present", "0\n"}, {"BAT1/type", "Battery\n"},
        {"BAT1/capacity", "33\n"}},
       33, AC_LINE_OFFLINE, 1},
      {"charger with an unreadable state", {{"USB/type", "USB\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/capacity", "9"}},
       9, AC_LINE_OFFLINE, 1},
  };
  for (const Case& c : cases) {
    TempDir root;
    for (const File& f : c.files) {
      const std::string path = root.file(f.path);
      // Cuts the file name off, "BAT0/type" leaving the BAT0 folder. Several files share a folder,
      // so it is asked for repeatedly.
      makeDirs(path.substr(0, path.rfind('/')));
      writeFile(path, f.text);
    }
    PowerStatus status;
    std::vector<std::string> faults;
    ASSERT_TRUE(readPowerSupplyFolder(root.path(), &status, &faults)) << c.name;
    EXPECT_EQ(status.batteryLifePercent, c.percent) << c.name;
    EXPECT_EQ(status.acLineStatus, c.acLine) << c.name;
    EXPECT_EQ(faults.size(), c.faults) << c.name;
  }
  PowerStatus status;
  std::vector<std::string> faults;
  // A missing folder is a failure, unlike the empty one in the table, which reads well and means a
  // desktop.
  EXPECT_FALSE(readPowerSupplyFolder("/nonexistent/power_supply", &status, &faults));
}

TEST_F(SystemBackendTest, ConnectionFactsComeFromTheInterfacesAndRoutes) {
  TempDir root;
  ConnectivityPaths paths{root.file("net"), root.file("bluetooth"), root.file("route")};
  makeDirs(root.file("net/eth0"));
  writeFile(root.file("net/eth0/operstate"), "up\n");
  // The "wireless" subfolder is what sets this interface apart from the wired one.
  makeDirs(root.file("net/wlan0/wireless"));
  writeFile(root.file("net/wlan0/operstate"), "down\n");
  makeDirs(root.file("bluetooth/hci0/rfkill2"));
  writeFile(root.file("bluetooth/hci0/rfkill2/state"), "0\n");
  writeFile(root.file("route"),
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
  // eth0 is up, yet all three facts are 0: it is not wireless, and its one route leads to its own
  // subnet, not to a gateway.
  EXPECT_EQ(readConnectivityFacts(paths), (ConnectivityFacts{0, 0, 0}));

  writeFile(root.file("net/wlan0/operstate"), "up\n");
  writeFile(root.file("bluetooth/hci0/rfkill2/state"), "1\n");
  writeFile(root.file("route"),
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
  // Now the wireless link is up, the Bluetooth switch reads 1, and the first route is a default
  // one, with destination and mask both zero.
  const ConnectivityFacts on = readConnectivityFacts(paths);
  EXPECT_EQ(on, (ConnectivityFacts{2, 1, 1}));

  // Only what changed is posted; the state values hold everything.
  const ConnectivityFacts before{2, 0, 1};
  // From {2, 0, 1} to {2, 1, 1} only the middle fact, Bluetooth, differs, so a single message is
  // due.
  publishConnectivity(reg, mainWindow, on, &before);
  ws.runUntilIdle();
  EXPECT_TRUE(received(kMsgBluetooth, 1));
  EXPECT_EQ(count(kMsgWifi), 0);
  EXPECT_EQ(count(kMsgConnections), 0);
  // Reads the stored values back: all three icons appear, including the two for which no message
  // was posted.
  readConnectivity();
  EXPECT_EQ(playerState.statusIcons[1], 4);
  EXPECT_EQ(playerState.statusIcons[2], 5);
  EXPECT_EQ(playerState.statusIcons[4], 7);
}

}  // namespace
}  // namespace lumo::test
