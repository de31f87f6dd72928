// The real program as a person meets it, headless at 240x320 with null
// audio and diagnostics on, driven through the test input channel and a
// second start: a new album after a paused resume, a last track that is
// gone, the folder browser's way back, and "Open with" while it runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

const std::string kProgramKey = "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]";

// At 240x320 the browse key (the first soft key) stands at x 10 … 83,
// y 276 … 304; list rows are 28 px high.
constexpr int kBrowseX = 40, kKeyY = 290;
constexpr int kKeyReturn = 13, kKeyF1 = 0x70, kKeyF2 = 0x71;

// The program path ('\' separated) of a native one, as the log writes it.
std::string programPath(std::string native) {
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return native;
}

// A registry string value as the settings file writes it.
std::string regString(const std::string& native) {
  std::string out = "\"";
  for (char c : programPath(native)) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out + "\"";
}

class InUseTest : public ::testing::Test {
 protected:
  // A tone of `seconds`, written by sox.
  void tone(const std::string& relative, int seconds) {
    const std::string path = xdg.music() + "/" + relative;
    makeDirs(path.substr(0, path.rfind('/')));
    const std::string cmd = "sox -n -r 8000 -c 1 '" + path + "' synth " + std::to_string(seconds) + " sine 440";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  void writeSettings(const std::string& values) {
    makeDirs(xdg.config());
    writeFile(xdg.userReg(), "Windows Registry Editor Version 5.00\n\n" + kProgramKey + "\n\"DebugOn\"=hex(4):01\n" + values);
  }

  std::string log() const { return readUtf16File(xdg.logFile()); }
  bool logShows(const std::string& text) {
    return eventually([&] { return log().find(text) != std::string::npos; });
  }

  // Starts the program on `folder`; true once its control socket answers.
  bool start(const std::string& folder) {
    child = std::make_unique<ChildProcess>(std::vector<std::string>{
        folder, "--display=headless", "--audio-output=null", "--panel=240x320", "--test-input"});
    return eventually([&] { return exists(xdg.runtime() + "/lumo.sock") && log().find("SetAllTimer") != std::string::npos; });
  }
  int stop() {
    child->signal(SIGTERM);
    return child->wait(10000);
  }

  int input(const std::string& events) { return runLumo({"--input=" + events}); }
  static std::string tap(int x, int y) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "down " + at + "; wait 80; up " + at + "; wait 400; ";
  }

  XdgSandbox xdg;
  std::unique_ptr<ChildProcess> child;
};

// A paused resume leaves a seek pending; an album change after play must
// start the new album's first track at its beginning, not at the old
// position.
TEST_F(InUseTest, AnotherAlbumAfterAPausedResumeStartsAtItsBeginning) {
  struct Case {
    const char* name;
    int key;
    const char* opened;  // the track the key opens
  } cases[] = {{"next album", kKeyF2, "B/1.wav"}, {"previous album", kKeyF1, "B/1.wav"}};
  tone("A/1.wav", 30);
  tone("A/2.wav", 30);
  tone("B/1.wav", 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings("\"LastMusic\"=" + regString(xdg.music() + "/A/1.wav") +
                  "\n\"LastDuration\"=dword:0000000c\n\"LastPaused\"=hex(4):01\n");
    ASSERT_TRUE(start(xdg.music()));
    ASSERT_TRUE(logShows("Play:" + programPath(xdg.music()) + "\\A\\1.wav 12")) << log();
    ASSERT_EQ(input("wait 300; key " + std::to_string(kKeyReturn) + "; wait 300; key " + std::to_string(c.key) +
                    "; wait 1000"),
              0);
    const std::string opened = "Play:" + programPath(xdg.music() + "/" + c.opened) + " 0";
    ASSERT_TRUE(logShows(opened)) << log();
    // No seek reaches the new track: it plays from 0.
    const std::string text = log();
    EXPECT_EQ(text.find("playState", text.find(opened)), std::string::npos) << text;
    EXPECT_EQ(stop(), 0);
    EXPECT_LT(std::strtol(regValue(xdg, "LastDuration").c_str() + 6, nullptr, 16), 12) << readFile(xdg.userReg());
  }
}

// A last track whose file is gone opens the music list, where a tap on a
// row plays it; the now-playing screen with nothing loaded would not.
TEST_F(InUseTest, AGoneLastTrackLeavesTheMusicListShowing) {
  tone("A/1.wav", 5);
  writeSettings("\"LastMusic\"=" + regString(xdg.music() + "/A/gone.wav") + "\n");
  ASSERT_TRUE(start(xdg.music()));
  ASSERT_EQ(input("wait 300; " + tap(60, 64)), 0);
  EXPECT_TRUE(logShows("Play:" + programPath(xdg.music()) + "\\A\\1.wav 0")) << log();
  EXPECT_EQ(stop(), 0);
}

// The browse key of the music list opens the browser where the user last
// browsed from, not inside the folder just picked.
TEST_F(InUseTest, TheFolderBrowserReopensWhereTheUserCameFrom) {
  tone("Music/A/1.wav", 2);
  tone("Music/B/1.wav", 2);
  writeSettings("");
  ASSERT_TRUE(start(xdg.music() + "/Music"));  // its parent is the first folder browsed
  const auto lastEntryCount = [&] {
    const std::string text = log();
    const size_t at = text.rfind("nF=");
    return at == std::string::npos ? std::string() : text.substr(at, text.find(' ', at) - at);
  };
  // The browser on the music folder's parent: its header and "\Music".
  ASSERT_EQ(input(tap(kBrowseX, kKeyY)), 0);
  ASSERT_TRUE(eventually([&] { return lastEntryCount() == "nF=2"; })) << log();
  // The name of row 1 (y 53 … 80) takes \Music as the library.
  ASSERT_EQ(input(tap(40, 66)), 0);
  ASSERT_TRUE(eventually([&] { return lastEntryCount() == "nF=3"; })) << log();  // \Music: header, A, B
  // Back to the browser: it shows where the pick was made.
  ASSERT_EQ(input(tap(kBrowseX, kKeyY)), 0);
  EXPECT_TRUE(eventually([&] { return lastEntryCount() == "nF=2"; })) << log();
  EXPECT_EQ(stop(), 0);
}

// "Open with" while the program runs: a second start with a music file
// makes the running one play it, and one with a folder makes it the
// library; the second start ends at once.
TEST_F(InUseTest, ASecondStartWithAFileOrFolderIsOpenedByTheRunningOne) {
  tone("A/1.wav", 5);
  tone("Other Place/x 100%.wav", 5);
  tone("Third/y.wav", 5);
  writeSettings("");
  ASSERT_TRUE(start(xdg.music() + "/A"));
  const std::string other = xdg.music() + "/Other Place";

  const LumoRun file = runLumoCaptured({other + "/x 100%.wav"});
  EXPECT_EQ(file.code, 0) << file.err;
  EXPECT_NE(file.err.find("already running; it plays"), std::string::npos) << file.err;
  EXPECT_TRUE(logShows("Play:" + programPath(other) + "\\x 100%.wav 0")) << log();
  EXPECT_TRUE(eventually([&] { return regValue(xdg, "LastFolder") == regString(other); })) << readFile(xdg.userReg());

  const LumoRun folder = runLumoCaptured({xdg.music() + "/Third"});
  EXPECT_EQ(folder.code, 0) << folder.err;
  EXPECT_NE(folder.err.find("already running; it opens the folder"), std::string::npos) << folder.err;
  EXPECT_TRUE(eventually([&] { return regValue(xdg, "LastFolder") == regString(xdg.music() + "/Third"); }))
      << readFile(xdg.userReg());
  EXPECT_EQ(log().find("Play:" + programPath(xdg.music()) + "\\Third"), std::string::npos);  // shown, not played
  EXPECT_EQ(stop(), 0);
}

}  // namespace
}  // namespace lumo::test
