// The real program, headless, with its device services: without any system
// bus, and with scripted UPower, logind and ModemManager on a private one.
// The tests that need music play one WAVE file of the default library.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "tests/device/system_bus.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

// Builds a registry export with the program's key as its only section. Each value must be a
// complete line with its own line break, as start writes the result to the file unchanged.
std::string settingsWith(const std::string& values) {
  return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n" + values;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class RunningProgram : public ::testing::Test {
 protected:
  void start(const std::string& values) {
    makeDirs(xdg.music() + "/A");
    writeFile(xdg.music() + "/A/1 Tone.wav", waveBytes(60.0));
    makeDirs(xdg.config());
    writeFile(xdg.userReg(), settingsWith(values));
    child = std::make_unique<ChildProcess>(
        std::vector<std::string>{"--display=headless", "--audio-output=null"});
    ASSERT_TRUE(eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); }));
  }
  int stop() {
    child->signal(SIGTERM);
    return child->wait(10000);
  }
  std::string log() const { return readUtf16File(xdg.logFile()); }
  // The play/pause toggle of another program; true once the log shows `then`.
  bool playPause(const std::string& then) {
    return runLumo({"--command=playpause"}) == 0 && logSays(then);
  }
  std::string status() const {
    const std::string reg = readFile(xdg.userReg());
    const size_t at = reg.find("\"Status\"=");
    return at == std::string::npos ? "" : reg.substr(at, reg.find('\n', at) - at);
  }
  bool logSays(const std::string& text) {
    return eventually([&] { return log().find(text) != std::string::npos; });
  }

  // Declared before child and so destroyed after it: the folders outlast the process object that
  // uses them.
  XdgSandbox xdg;
  std::unique_ptr<ChildProcess> child;
};

TEST_F(RunningProgram, WithoutASystemBusItRunsAndNamesEachMissingServiceOnce) {
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string saved = old ? old : "";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket", 1);
  start("\"DebugOn\"=hex(4):01\n");
  if (old) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
  else ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  // logind is asked for only once music plays, and named once however
  // often it plays.
  EXPECT_TRUE(playPause("Power held 1"));
  EXPECT_TRUE(playPause("Power held 0"));
  EXPECT_TRUE(playPause("unpaused"));
  EXPECT_EQ(stop(), 0);
  const std::string text = log();
  for (const char* service : {"ModemManager: no system bus", "UPower: no system bus", "logind: no system bus"}) {
    EXPECT_EQ(occurrences(text, service), 1u) << service << "\n" << text;
  }
  EXPECT_NE(text.find("TAPI: There are no devices available"), std::string::npos);
  EXPECT_NE(text.find("Closing 7"), std::string::npos);
}

TEST_F(RunningProgram, BatteryAndCallEventsReachTheRunningProgram) {
  if (std::system("command -v playerctl >/dev/null 2>&1") != 0) GTEST_SKIP() << "playerctl is not installed";
  PrivateBus session;  // for MPRIS
  ASSERT_TRUE(session.ok());
  SystemBus bus;
  ASSERT_TRUE(bus.ok());
  SystemServices services({"upower", "logind", "modemmanager"});
  ASSERT_TRUE(services.ready());
  start("\"DebugOn\"=hex(4):01\n");
  EXPECT_TRUE(logSays("TAPI: Initialized version 0x20000"));
  EXPECT_TRUE(logSays("Battery:80 0"));
  // Nothing plays: the device may sleep.
  EXPECT_EQ(services.send("inhibitors"), "ok 0");

  ASSERT_EQ(services.send("battery 20 2 1"), "ok");
  EXPECT_TRUE(logSays("Battery:20 0"));
  ASSERT_EQ(services.send("battery 100 4 0"), "ok");
  EXPECT_TRUE(logSays("Battery:100 1"));

  // Music plays: unattended mode and the audio device hold sleep off.
  ASSERT_TRUE(playPause("Power held 1"));
  EXPECT_TRUE(eventually([&] { return services.send("inhibitors") == "ok 2"; }));
  const auto playerStatus = [] {
    std::string out;
    FILE* p = ::popen("playerctl -p lumo status 2>&1", "r");
    char buf[64];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) ::pclose(p);
    return out;
  };
  EXPECT_TRUE(eventually([&] { return playerStatus() == "Playing\n"; }));

  // A call pauses playback like any pause: other programs and MPRIS see
  // it, and sleep is no longer held off.
  ASSERT_EQ(services.send("incoming 1"), "ok");
  EXPECT_TRUE(logSays("prev play 1"));
  EXPECT_TRUE(logSays("WM_KILLFOCUS"));
  EXPECT_TRUE(eventually([&] { return status() == "\"Status\"=dword:00000001"; })) << status();
  EXPECT_TRUE(eventually([&] { return playerStatus() == "Paused\n"; })) << playerStatus();
  EXPECT_TRUE(eventually([&] { return services.send("inhibitors") == "ok 0"; }));
  // Three seconds after the call the music goes on ("ResumeAfterCall").
  ASSERT_EQ(services.send("state 1 7"), "ok");
  EXPECT_TRUE(eventually([&] { return playerStatus() == "Playing\n"; }, 8000)) << playerStatus();
  EXPECT_TRUE(eventually([&] { return status() == "\"Status\"=dword:00000000"; })) << status();
  EXPECT_TRUE(eventually([&] { return services.send("inhibitors") == "ok 2"; }));

  EXPECT_EQ(stop(), 0);
  EXPECT_TRUE(eventually([&] { return services.send("inhibitors") == "ok 0"; }));
  const std::string text = log();
  for (const char* line : {"Closing 5", "Closing 6", "Closing 7"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("ModemManager: not running"), std::string::npos) << text;
}

// A call that was answered before the program started is read at start-up:
// the program keeps out of its way as it does for a call that rings in,
// the last track resumes paused, and plays once the call is over.
TEST_F(RunningProgram, ACallUnderWayAtStartUpIsRead) {
  SystemBus bus;
  ASSERT_TRUE(bus.ok());
  SystemServices services({"modemmanager"});
  ASSERT_TRUE(services.ready());
  ASSERT_EQ(services.send("active 1"), "ok");
  std::string last;  // the settings file's form of the program path
  for (char c : xdg.music() + "/A/1 Tone.wav") last += c == '/' ? std::string("\\\\") : std::string(1, c);
  start("\"DebugOn\"=hex(4):01\n\"LastMusic\"=\"" + last + "\"\n");
  EXPECT_TRUE(logSays("prev play 0"));  // nothing played yet
  EXPECT_TRUE(logSays("WM_KILLFOCUS"));
  EXPECT_TRUE(logSays("Play:"));
  EXPECT_TRUE(logSays("prev play 1"));  // the resumed track waits for the call
  EXPECT_TRUE(eventually([&] { return status() == "\"Status\"=dword:00000001"; })) << status();
  ASSERT_EQ(services.send("state 1 7"), "ok");
  EXPECT_TRUE(logSays("TAPI: IsVoiceCall=0x1"));
  EXPECT_TRUE(logSays("unpaused"));  // "ResumeAfterCall", three seconds on
  EXPECT_TRUE(eventually([&] { return status() == "\"Status\"=dword:00000000"; })) << status();
  EXPECT_EQ(stop(), 0);
}

TEST_F(RunningProgram, ABusWithoutTheServicesNamesEachOnce) {
  SystemBus bus;
  ASSERT_TRUE(bus.ok());
  start("\"DebugOn\"=hex(4):01\n");
  EXPECT_TRUE(playPause("Power held 1"));
  EXPECT_TRUE(playPause("Power held 0"));
  EXPECT_TRUE(playPause("unpaused"));
  EXPECT_EQ(stop(), 0);
  const std::string text = log();
  for (const char* service : {"ModemManager: not running on the system bus",
                              "UPower: not running on the system bus", "logind: not running on the system bus"}) {
    EXPECT_EQ(occurrences(text, service), 1u) << service << "\n" << text;
  }
}

TEST_F(RunningProgram, SafeModeHoldsNothingOff) {
  SystemBus bus;
  ASSERT_TRUE(bus.ok());
  SystemServices services({"logind"});
  ASSERT_TRUE(services.ready());
  start("\"DebugOn\"=hex(4):01\n\"SafeMode\"=hex(4):01\n");
  // The same question gets "ok 2" in the test without safe mode, so 0 means that neither inhibitor
  // was taken.
  EXPECT_EQ(services.send("inhibitors"), "ok 0");
  EXPECT_EQ(stop(), 0);
  EXPECT_EQ(log().find("Closing 5"), std::string::npos);
  // Only the step that gives back the power requests is left out; the shutdown still passes
  // through the next one.
  EXPECT_NE(log().find("Closing 6"), std::string::npos);
}

}  // namespace
}  // namespace lumo::test
