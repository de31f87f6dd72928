// The real program, headless with null audio, reached from outside: the
// control socket (lumo --command=…) and MPRIS through playerctl.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/mpv/mpv_messages.h"
#include "tests/playback/playback_fixture.h"
#include "tests/playback/private_bus.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

// Runs a shell command; its exit code and what it wrote to stdout.
int shell(const std::string& cmd, std::string* out = nullptr) {
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  std::string text;
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  const int status = ::pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RunningInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  // Starts the program with diagnostics on and `extra` arguments (with the
  // settings the last run left when `keepSettings`); with `outputFolder`
  // its standard output and error go there.
  void start(std::vector<std::string> extra, bool keepSettings = false, const std::string& outputFolder = "") {
    ASSERT_TRUE(bus.ok());
    makeDirs(sandbox.config());
    if (!keepSettings) {
      writeFile(sandbox.userReg(),
                "Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\r\n"
                "\"DebugOn\"=dword:00000001\r\n");
    }
    extra.insert(extra.begin(), {"--display=headless", "--audio-output=null"});
    lumo = std::make_unique<ChildProcess>(extra, outputFolder);
    ASSERT_TRUE(eventually([&] { return log().find("Init WMP Finish") != std::string::npos; }))
        << log();
    ASSERT_TRUE(eventually([&] { return exists(sandbox.runtime() + "/lumo.sock"); }));
  }
  void TearDown() override {
    if (lumo) {
      lumo->signal(SIGTERM);
      EXPECT_EQ(lumo->wait(10000), 0);
      EXPECT_NE(log().find("Closing 4"), std::string::npos);
    }
  }

  std::string log() { return readUtf16File(sandbox.logFile()); }
  bool logShows(const std::string& line) {
    return eventually([&] { return log().find(line) != std::string::npos; }, 5000);
  }
  size_t count(const std::string& line) {
    const std::string text = log();
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }

  PrivateBus bus;  // before the sandbox: the program inherits its address
  XdgSandbox sandbox;
  std::unique_ptr<ChildProcess> lumo;
};

TEST_F(RunningInstanceTest, CommandsFromOtherProgramsReachTheMainWindow) {
  struct Case {
    const char* command;
    const char* logged;
  } cases[] = {
      {"next", "WM_COMMAND 302"},
      {"previous", "WM_COMMAND 303"},
      {"playpause", "WM_COMMAND 301"},
      {"volume=40", "WM_COMMAND 304"},
      {"savevolume", "WM_COMMAND 305"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(runLumo({std::string("--command=") + c.command}), 0);
    EXPECT_TRUE(logShows(c.logged));
  }
  EXPECT_EQ(runLumo({"--command=volume=101"}), 2);  // refused before sending
}

TEST_F(RunningInstanceTest, PlayerctlSeesAnIdlePlayer) {
  if (shell("command -v playerctl >/dev/null 2>&1") != 0) GTEST_SKIP() << "playerctl is not installed";
  std::string players;
  ASSERT_EQ(shell("playerctl -l 2>&1", &players), 0);
  EXPECT_NE(players.find("lumo"), std::string::npos) << players;
  std::string status;
  EXPECT_EQ(shell("playerctl -p lumo status 2>&1", &status), 0);
  EXPECT_EQ(status, "Stopped\n");
  // An empty library: there is nothing to play, and the player says so.
  EXPECT_NE(shell("playerctl -p lumo play 2>&1"), 0);
  EXPECT_EQ(count("Play:"), 0u);
}

// The program on a library of three WAVE files, driven by playerctl.
class LibraryInstanceTest : public RunningInstanceTest {
 protected:
  void SetUp() override {
    for (const char* f : {"A/1 Dawn.wav", "A/2 Noon.wav", "B/3 Dusk.wav"}) {
      const std::string full = sandbox.music() + "/" + f;
      makeDirs(full.substr(0, full.rfind('/')));
      writeFile(full, waveBytes(20.0));
    }
    writeFile(sandbox.music() + "/A/cover.jpg", readFile(std::string(LUMO_SOURCE_DIR) + "/fuzz/corpus/image/baseline.jpg"));
    start({sandbox.music()});
  }
  std::string ctl(const std::string& args) {
    std::string out;
    const int rc = shell("playerctl -p lumo " + args + " 2>&1", &out);
    return rc == 0 ? out : "<failed " + std::to_string(rc) + "> " + out;
  }
  bool ctlShows(const std::string& args, const std::string& text) {
    return eventually([&] { return ctl(args).find(text) != std::string::npos; }, 5000);
  }
};

TEST_F(LibraryInstanceTest, PlayerctlDrivesThePlayer) {
  if (shell("command -v playerctl >/dev/null 2>&1") != 0) GTEST_SKIP() << "playerctl is not installed";
  // The log writes program paths ('\\' separated).
  std::string music = sandbox.music();
  std::replace(music.begin(), music.end(), '/', '\\');
  // Nothing was loaded: play starts the first track of the library.
  EXPECT_EQ(ctl("status"), "Stopped\n");
  EXPECT_EQ(ctl("play"), "");
  EXPECT_TRUE(logShows("Play:" + music + "\\A\\1 Dawn.wav 0"));
  EXPECT_TRUE(ctlShows("status", "Playing"));
  EXPECT_TRUE(ctlShows("metadata xesam:title", "1 Dawn\n"));  // untagged: the file name less its extension
  EXPECT_EQ(ctl("metadata xesam:url"), "file://" + sandbox.music() + "/A/1%20Dawn.wav\n");
  EXPECT_EQ(ctl("metadata mpris:length"), "20000000\n");
  EXPECT_EQ(ctl("metadata mpris:artUrl"), "file://" + sandbox.music() + "/A/cover.jpg\n");

  EXPECT_EQ(ctl("next"), "");
  EXPECT_TRUE(logShows("Play:" + music + "\\A\\2 Noon.wav 0"));
  EXPECT_TRUE(ctlShows("metadata xesam:title", "2 Noon\n"));
  EXPECT_EQ(ctl("next"), "");
  EXPECT_TRUE(ctlShows("metadata xesam:title", "3 Dusk\n"));
  EXPECT_EQ(ctl("metadata mpris:artUrl"), "<failed 1> No player could handle this command\n");  // none in B
  EXPECT_EQ(ctl("previous"), "");
  EXPECT_TRUE(ctlShows("metadata xesam:title", "2 Noon\n"));

  EXPECT_EQ(ctl("position 12"), "");
  EXPECT_TRUE(logShows("playState"));
  EXPECT_TRUE(ctlShows("position", "12."));

  EXPECT_EQ(ctl("volume 0.3"), "");
  EXPECT_TRUE(ctlShows("volume", "0.3"));

  EXPECT_EQ(ctl("pause"), "");
  EXPECT_TRUE(ctlShows("status", "Paused"));
  EXPECT_EQ(ctl("previous"), "");  // past 2 s: the track restarts
  EXPECT_TRUE(ctlShows("position", "0."));
  EXPECT_EQ(count("Play:" + music + "\\A\\2 Noon.wav 0"), 2u);  // opened by next and previous only
}

// No audio device: ALSA given a default device that does not exist. Every
// track would end at once; playback stops instead, says so once, and tries
// again at the next play.
class NoAudioDeviceTest : public LibraryInstanceTest {
 protected:
  void SetUp() override {
    const std::string config = sandbox.root() + "/asound.conf";
    writeFile(config, "pcm.!default { type hw card \"nosuchcard\" }\n");
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    for (const char* f : {"A/1.wav", "A/2.wav", "B/3.wav"}) {
      const std::string full = sandbox.music() + "/" + f;
      makeDirs(full.substr(0, full.rfind('/')));
      writeFile(full, waveBytes(5.0));
    }
    if (runLumoCaptured({"--help"}).out.find("alsa") == std::string::npos) GTEST_SKIP() << "this mpv has no ALSA output";
    start({sandbox.music(), "--audio-output=alsa"}, false, sandbox.root());
  }
  void TearDown() override {
    LibraryInstanceTest::TearDown();
    ::unsetenv("ALSA_CONFIG_PATH");
  }
  std::string err() { return readFile(sandbox.root() + "/stderr"); }
};

TEST_F(NoAudioDeviceTest, PlaybackStopsSaysWhyOnceAndTriesAgain) {
  EXPECT_EQ(runLumo({"--command=playpause"}), 0);
  ASSERT_TRUE(logShows("No sound: the audio output alsa cannot be opened")) << log();
  ::usleep(1500 * 1000);  // a run through the library would have begun by now
  EXPECT_EQ(count("Play:"), 1u) << log();
  EXPECT_NE(log().find("mpv ao/alsa: "), std::string::npos) << log();
  // A few lines of mpv's per attempt, not one per frame or per track.
  EXPECT_LE(count("mpv "), 2 * platform::MpvMessages::kLinesPerFile + 2) << log();
  EXPECT_TRUE(eventually([&] { return readFile(sandbox.userReg()).find("\"Status\"=dword:00000001") != std::string::npos; }));
  if (shell("command -v playerctl >/dev/null 2>&1") == 0) {
    EXPECT_TRUE(ctlShows("status", "Paused"));
  }
  // The next play tries the output again, on the same track.
  EXPECT_EQ(runLumo({"--command=playpause"}), 0);
  EXPECT_TRUE(eventually([&] { return count("mpv ao/alsa: Playback open error") == 2; })) << log();
  EXPECT_EQ(count("Play:"), 1u);
  // stderr: one line that names the output; nothing of ALSA's or mpv's own.
  const std::vector<std::string> lines = linesOf(err());
  ASSERT_EQ(lines.size(), 1u) << err();
  EXPECT_NE(lines[0].find("no sound: the audio output alsa cannot be opened"), std::string::npos) << lines[0];
}

// Loop status, shuffle and volume set through MPRIS are kept as the
// screen's toggles and the volume keys keep them, so a restart has them.
TEST_F(LibraryInstanceTest, LoopShuffleAndVolumeFromPlayerctlOutlastARestart) {
  if (shell("command -v playerctl >/dev/null 2>&1") != 0) GTEST_SKIP() << "playerctl is not installed";
  EXPECT_EQ(ctl("loop"), "None\n");
  EXPECT_EQ(ctl("shuffle"), "Off\n");
  struct Step {
    const char* command;
    const char* query;
    const char* answer;
    const char* saved;
  } steps[] = {
      {"loop Playlist", "loop", "Playlist", "\"RepeatAlbum\"=hex(4):01"},
      {"loop Track", "loop", "Track", "\"RepeatAlbum\"=hex(4):02"},
      {"shuffle On", "shuffle", "On", "\"PlayShuffle\"=hex(4):01"},
      {"volume 0.5", "volume", "0.5", "\"MusicVolume\"=dword:00000032"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    EXPECT_EQ(ctl(s.command), "");
    EXPECT_TRUE(ctlShows(s.query, s.answer));
    EXPECT_TRUE(eventually([&] { return readFile(sandbox.userReg()).find(s.saved) != std::string::npos; }))
        << readFile(sandbox.userReg());
  }
  lumo->signal(SIGTERM);
  ASSERT_EQ(lumo->wait(10000), 0);
  start({sandbox.music()}, true);
  EXPECT_EQ(ctl("loop"), "Track\n");
  EXPECT_EQ(ctl("shuffle"), "On\n");
  EXPECT_TRUE(ctlShows("volume", "0.5"));
  // Back to no repeat, and off: the toggles' states, not only their steps.
  EXPECT_EQ(ctl("loop None"), "");
  EXPECT_EQ(ctl("shuffle Off"), "");
  EXPECT_TRUE(ctlShows("loop", "None"));
  EXPECT_TRUE(ctlShows("shuffle", "Off"));
  EXPECT_TRUE(eventually([&] { return readFile(sandbox.userReg()).find("\"RepeatAlbum\"=hex(4):00") != std::string::npos; }));
}

// The control socket refuses a peer of another user. Needs root, to run the
// client under another uid; the socket and its folders are opened up so
// that only the peer check stands in the way.
TEST_F(RunningInstanceTest, SocketRefusesOtherUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  if (shell("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
  ::chmod(sandbox.root().c_str(), 0755);
  ::chmod(sandbox.runtime().c_str(), 0755);
  ::chmod((sandbox.runtime() + "/lumo.sock").c_str(), 0666);
  // The other user's runtime folder (its own, or the program would not use
  // it) leads to this instance's socket.
  const std::string otherRuntime = sandbox.root() + "/other-runtime";
  makeDirs(otherRuntime);
  ASSERT_EQ(::chown(otherRuntime.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::symlink((sandbox.runtime() + "/lumo.sock").c_str(), (otherRuntime + "/lumo.sock").c_str()), 0);
  std::string out;
  const OtherUser other;
  const int rc = shell("XDG_RUNTIME_DIR=" + otherRuntime + " " + other.shellCommand() + " --command=previous 2>&1", &out);
  EXPECT_EQ(rc, 1) << out;
  EXPECT_NE(out.find("permission denied"), std::string::npos) << out;
  // A request of the owner after it is served; the refused one never was.
  // The owner's client uses the runtime folder only while it is private.
  ::chmod(sandbox.runtime().c_str(), 0700);
  EXPECT_EQ(runLumo({"--command=savevolume"}), 0);
  EXPECT_TRUE(logShows("WM_COMMAND 305"));
  EXPECT_EQ(count("WM_COMMAND 303"), 0u);
}

}  // namespace
}  // namespace lumo::test
