// The real program driven through the test input channel: taps, flicks
// and keys sent with --input to an instance started with --test-input,
// the real mpv back end with null audio, a 240x320 headless panel.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

const std::string kProgramKey = "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]";

// At 240x320 the soft keys (73 x 28) stand at y 276: OK from x 30, Cancel
// from 137, Now Playing from 83, Quit from 157. The first music row lies
// below y 50.
constexpr int kKeyY = 290;
constexpr int kQuitX = 193, kOkX = 66, kNowPlayingX = 119;

bool logHas(const XdgSandbox& xdg, const std::string& text) {
  return readUtf16File(xdg.logFile()).find(text) != std::string::npos;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDirs(xdg.config());
    const std::string cmd = std::string(LUMO_SOURCE_DIR "/scripts/make-demo-library '") + xdg.music() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  void writeSettings(const std::string& values) {
    writeFile(xdg.userReg(), "Windows Registry Editor Version 5.00\n\n" + kProgramKey + "\n\"DebugOn\"=hex(4):01\n" + values);
  }

  // Starts the program; true once its control socket answers.
  bool start(std::vector<std::string> extra = {"--test-input"}) {
    std::vector<std::string> args = {xdg.music(), "--display=headless", "--audio-output=null", "--panel=240x320"};
    args.insert(args.end(), extra.begin(), extra.end());
    child = std::make_unique<ChildProcess>(args);
    return eventually([&] { return exists(xdg.runtime() + "/lumo.sock") && logHas(xdg, "SetAllTimer"); });
  }

  int input(const std::string& events) { return runLumo({"--input=" + events}); }

  // A tap: held long enough to count (51 ms or more).
  static std::string tap(int x, int y, int heldMs = 80) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "down " + at + "; wait " + std::to_string(heldMs) + "; up " + at + "; wait 150; ";
  }

  int stop() {
    child->signal(SIGTERM);
    return child->wait(10000);
  }

  XdgSandbox xdg;
  std::unique_ptr<ChildProcess> child;
};

TEST_F(InputTest, WithoutTestInputTheSocketRefusesInput) {
  writeSettings("");
  ASSERT_TRUE(start({}));
  // Refused once: an instance that takes no input would refuse the rest too.
  const LumoRun refused = runLumoCaptured({"--input=down 10 10; up 10 10"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(linesOf(refused.err).size(), 1u) << refused.err;
  EXPECT_EQ(input("jump 1 2"), 2);  // refused before anything is sent
  EXPECT_EQ(stop(), 0);
}

TEST_F(InputTest, ATapOnATrackPlaysItAndAShortPressDoesNot) {
  writeSettings("");
  ASSERT_TRUE(start());
  // A press shorter than 51 ms is no tap.
  ASSERT_EQ(input(tap(60, 80, 20)), 0);
  EXPECT_FALSE(logHas(xdg, "Play:"));
  // The Now Playing key does nothing before a track was opened.
  ASSERT_EQ(input(tap(kNowPlayingX, kKeyY) + tap(60, 80, 20)), 0);
  EXPECT_FALSE(logHas(xdg, "Play:"));

  ASSERT_EQ(input(tap(60, 80) + "wait 300"), 0);
  EXPECT_TRUE(eventually([&] { return logHas(xdg, "Play:"); }));
  EXPECT_TRUE(eventually([&] { return logHas(xdg, "WM_COMMAND 3"); }));
  EXPECT_TRUE(eventually([&] { return regValue(xdg, "Status") == "dword:00000000"; })) << readFile(xdg.userReg());
  // Space pauses, on any screen.
  ASSERT_EQ(input(tap(20, 25) + "key 32"), 0);
  EXPECT_TRUE(eventually([&] { return regValue(xdg, "Status") == "dword:00000001"; })) << readFile(xdg.userReg());
  EXPECT_EQ(stop(), 0);
}

// The media keys of a keyboard or a wired headset do what a Bluetooth
// headset's buttons do: play/pause (stop too), next, previous.
TEST_F(InputTest, MediaKeysPlayPauseAndChangeTrack) {
  writeSettings("");
  ASSERT_TRUE(start());
  const auto starts = [&] {
    const std::string log = readUtf16File(xdg.logFile());
    int n = 0;
    for (size_t at = log.find("Play:"); at != std::string::npos; at = log.find("Play:", at + 1)) ++n;
    return n;
  };
  ASSERT_EQ(input(tap(60, 80) + "wait 300"), 0);
  ASSERT_TRUE(eventually([&] { return regValue(xdg, "Status") == "dword:00000000"; }));
  // The first frame did not wait for the player: its start is confirmed
  // (and its version written) after the first show's power timers.
  {
    const std::string log = readUtf16File(xdg.logFile());
    ASSERT_NE(log.find("WMP mpv "), std::string::npos) << log;
    EXPECT_LT(log.find("SetAllTimer"), log.find("WMP mpv ")) << log;
  }
  struct Case {
    int key;
    const char* status;
    int starts;
  };
  const Case kCases[] = {{0xB3, "dword:00000001", 1}, {0xB2, "dword:00000000", 1}, {0xB0, "dword:00000000", 2},
                         {0xB1, "dword:00000000", 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(input("key " + std::to_string(c.key) + "; wait 200"), 0);
    EXPECT_TRUE(eventually([&] { return starts() == c.starts; })) << starts();
    EXPECT_TRUE(eventually([&] { return regValue(xdg, "Status") == c.status; })) << regValue(xdg, "Status");
  }
  EXPECT_EQ(stop(), 0);
}

TEST_F(InputTest, TheFlowOpensStepsAndShowsInSnapshots) {
  writeSettings("");
  ASSERT_TRUE(start());
  TempDir shots;
  // Play a track, then a double tap on the top strip opens the flow upright.
  ASSERT_EQ(input(tap(60, 80) + "wait 400; " + tap(120, 25) + tap(120, 25) + "wait 600; snapshot " +
                  shots.file("flow.png")),
            0);
  EXPECT_TRUE(eventually([&] { return logHas(xdg, "LoadNNAF"); }));
  // A flat swipe to the left steps to the next album: its far neighbour is
  // loaded after the animation.
  const std::string before = readUtf16File(xdg.logFile());
  ASSERT_EQ(input("down 200 150; wait 20; move 180 151; wait 20; move 150 150; wait 20; up 150 150; wait 500; snapshot " +
                  shots.file("step.png")),
            0);
  EXPECT_TRUE(exists(shots.file("flow.png")));
  EXPECT_TRUE(exists(shots.file("step.png")));
  EXPECT_NE(readFile(shots.file("flow.png")), readFile(shots.file("step.png")));
  EXPECT_GT(readUtf16File(xdg.logFile()).size(), before.size());
  EXPECT_EQ(stop(), 0);
}

// An event that fails is named and the events after it still arrive: a
// snapshot refused between the press and the release (a FIFO where the
// file would go) leaves no finger down, and the tap plays the track.
TEST_F(InputTest, AFailedSnapshotDropsNoEventAfterIt) {
  writeSettings("");
  ASSERT_TRUE(start());
  TempDir shots;
  const std::string fifo = shots.file("fifo.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const LumoRun run = runLumoCaptured({"--input=down 60 80; wait 80; snapshot " + fifo + "; up 60 80; wait 300"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "lumo: --input: snapshot " + fifo + ": it is a FIFO, not a regular file\n");
  EXPECT_TRUE(eventually([&] { return logHas(xdg, "Play:"); }));
  EXPECT_EQ(describePath(fifo), "fifo");
  EXPECT_EQ(stop(), 0);
}

TEST_F(InputTest, SlidingOffTheQuitKeyDoesNothingAndOkQuits) {
  writeSettings("");
  ASSERT_TRUE(start());
  // Pressed on Quit, released beside it: no question.
  ASSERT_EQ(input("down " + std::to_string(kQuitX) + " " + std::to_string(kKeyY) + "; wait 80; move 120 200; up 120 200; wait 100; " +
                  tap(kOkX, kKeyY)),
            0);
  EXPECT_TRUE(child->running());
  // Quit, then OK: the program ends through the shutdown sequence.
  ASSERT_EQ(input(tap(kQuitX, kKeyY) + tap(kOkX, kKeyY)), 0);
  EXPECT_EQ(child->wait(10000), 0);
  EXPECT_TRUE(logHas(xdg, "Closing 10"));
}

// Taps land where the keys are drawn: on a square panel (pointer positions
// are panel pixels, with no correction of their units) and on panels
// turned by a quarter, whose view is the laid-out frame turned. Quit, then
// OK ends the program.
TEST_F(InputTest, TapsReachTheDrawnKeysOnSquareAndTurnedPanels) {
  struct Case {
    const char* panel;
    const char* orientation;
    int quitX, quitY, okX, okY;  // in the view, as the user touches it
  } cases[] = {
      {"320x320", "0", 290, 298, 66, 298},
      // Laid out at 320x240: Quit about (275, 210), OK about (66, 210).
      {"240x320", "1", 29, 275, 29, 66},
      {"240x320", "4", 210, 44, 210, 253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.panel) + " o=" + c.orientation);
    writeSettings("");
    ASSERT_TRUE(start({"--test-input", std::string("--panel=") + c.panel, std::string("--orientation=") + c.orientation}));
    ASSERT_EQ(input(tap(c.quitX, c.quitY) + "wait 200; " + tap(c.okX, c.okY)), 0);
    EXPECT_EQ(child->wait(10000), 0);
    EXPECT_TRUE(logHas(xdg, "Closing 10"));
    writeFile(xdg.logFile(), "");
  }
}

// The mean brightness of a snapshot, 0..255.
double brightness(const std::string& png) {
  Rgb8Image image;
  if (!readPng(png, &image) || image.rgb.empty()) return -1;
  double sum = 0;
  for (uint8_t v : image.rgb) sum += v;
  return sum / static_cast<double>(image.rgb.size());
}

// Nothing can bring a minimised headless panel back: the minimise corner
// and F4 leave the screen as it is, and the next tap still plays a track
// that the user sees.
TEST_F(InputTest, MinimiseCornerAndF4DoNothingWhereNothingRestoresTheWindow) {
  writeSettings("");
  ASSERT_TRUE(start());
  TempDir shots;
  ASSERT_EQ(input("wait 600; snapshot " + shots.file("before.png")), 0);
  ASSERT_EQ(input(tap(232, 6) + "key 115; wait 600; snapshot " + shots.file("after.png")), 0);
  const double before = brightness(shots.file("before.png"));
  ASSERT_GT(before, 50);
  EXPECT_GT(brightness(shots.file("after.png")), 0.95 * before);
  ASSERT_EQ(input(tap(60, 80) + "wait 800; snapshot " + shots.file("playing.png")), 0);
  EXPECT_TRUE(eventually([&] { return logHas(xdg, "Play:"); }));
  EXPECT_GT(brightness(shots.file("playing.png")), 20);
  EXPECT_EQ(stop(), 0);
}

TEST_F(InputTest, SigtermSavesTheTrackAndTheNextStartResumesIt) {
  writeSettings("");
  ASSERT_TRUE(start());
  ASSERT_EQ(input(tap(60, 80) + "wait 2500"), 0);
  ASSERT_TRUE(eventually([&] { return logHas(xdg, "Play:"); }));
  EXPECT_EQ(stop(), 0);
  const std::string last = regValue(xdg, "LastMusic");
  EXPECT_NE(last, "\"\"");
  const std::string duration = regValue(xdg, "LastDuration");
  ASSERT_EQ(duration.rfind("dword:", 0), 0u) << duration;
  const long position = std::strtol(duration.c_str() + 6, nullptr, 16);
  EXPECT_GE(position, 1);
  EXPECT_EQ(regValue(xdg, "LastPaused").back(), '0');

  ASSERT_TRUE(start());
  // The resumed track starts at its saved position ("Play:<path> <seconds>").
  EXPECT_TRUE(eventually([&] {
    const std::string log = readUtf16File(xdg.logFile());
    return log.rfind(" " + std::to_string(position) + "\r\n") != std::string::npos && log.find("Play:") != std::string::npos;
  }));
  EXPECT_EQ(stop(), 0);
}

TEST_F(InputTest, ShutdownKeepsTheLastRunWithSaveLastMusicOffAndSafeModeSkipsPower) {
  writeSettings("\"SaveLastMusic\"=hex(4):00\n\"SafeMode\"=hex(4):01\n\"LastMusic\"=\"\\\\kept\\\\track.mp3\"\n"
                "\"LastDuration\"=dword:0000002a\n");
  ASSERT_TRUE(start());
  ASSERT_EQ(input(tap(60, 80) + "wait 300"), 0);
  EXPECT_EQ(stop(), 0);
  EXPECT_EQ(regValue(xdg, "LastMusic"), "\"\\\\kept\\\\track.mp3\"");
  EXPECT_EQ(regValue(xdg, "LastDuration"), "dword:0000002a");
  EXPECT_TRUE(logHas(xdg, "Closing 6"));
  EXPECT_FALSE(logHas(xdg, "Closing 5"));
}

TEST_F(InputTest, QuittingBeforeAnyTrackStoresAnEmptyLastMusic) {
  writeSettings("\"LastMusic\"=\"\"\n");
  ASSERT_TRUE(start());
  EXPECT_EQ(stop(), 0);
  EXPECT_EQ(regValue(xdg, "LastMusic"), "\"\"");
  EXPECT_TRUE(logHas(xdg, "Closing 5"));
}

}  // namespace
}  // namespace lumo::test
