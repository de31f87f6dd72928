// The screens as a user meets them in the real program: long and missing
// tags, the album label after next, the music list's ends and the two
// sliders, driven through the test input channel of a headless instance
// with null audio and read back from its snapshots, log and settings.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/library/byte_fixtures.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

const std::string kProgramKey = "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]";

struct Tags {
  std::string title, artist, album;
};

// A WAVE file of `seconds` of 8 kHz 8-bit silence; with tags, an "id3 "
// chunk holding an ID3v2.3 tag with those that are not empty.
std::string waveFile(int seconds, const Tags& tags = {}) {
  const Bytes samples(static_cast<size_t>(8000) * seconds, '\x80');
  Bytes chunks = chunk("fmt ", waveFormat(1, 1, 8000, 8000, 1, 8)) + chunk("data", samples);
  Bytes frames;
  for (const auto& [id, text] : {std::pair{"TIT2", tags.title}, std::pair{"TPE1", tags.artist},
                                 std::pair{"TALB", tags.album}}) {
    if (!text.empty()) frames += id3Frame(3, id, Bytes(1, '\0') + text);
  }
  if (!frames.empty()) chunks += chunk("id3 ", id3Tag(3, frames));
  return riffWave(chunks);
}

const Tags kLongTags{"A title long enough to run well past the edge of any small screen there is, twice over",
                     "The Extraordinarily Long Named Orchestra and Choir of Somewhere Quite Far Away",
                     "An album name so long that it cannot possibly fit on one line of the caption"};
const Tags kShortTags{"Dawn", "Ann", "Days"};

// A pixel counts as text ink on the top band when it is near white.
bool nearWhite(const Rgb8Image& p, uint32_t x, uint32_t y) {
  const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  return c[0] > 200 && c[1] > 200 && c[2] > 200;
}
bool dark(const Rgb8Image& p, uint32_t x, uint32_t y) {
  const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  return c[0] < 100 && c[1] < 100 && c[2] < 100;
}
// Rows y0 .. y1 − 1 and columns x0 .. x1 − 1 of two snapshots are the same.
bool sameArea(const Rgb8Image& a, const Rgb8Image& b, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  if (a.width != b.width || a.height != b.height) return false;
  for (uint32_t y = y0; y < y1; ++y) {
    const size_t from = (static_cast<size_t>(y) * a.width + x0) * 3, to = from + (x1 - x0) * 3;
    if (!std::equal(a.rgb.begin() + from, a.rgb.begin() + to, b.rgb.begin() + from)) return false;
  }
  return true;
}

class ScreensInUseTest : public ::testing::Test {
 protected:
  void SetUp() override { makeDirs(xdg.config()); }

  void track(const std::string& rel, const std::string& data) {
    const std::string full = xdg.music() + "/" + rel;
    makeDirs(full.substr(0, full.rfind('/')));
    writeFile(full, data);
  }

  // Starts the program on `panel`; true once it shows its first frame.
  bool start(const std::string& panel = "240x320") {
    writeFile(xdg.userReg(), "Windows Registry Editor Version 5.00\n\n" + kProgramKey + "\n\"DebugOn\"=hex(4):01\n");
    child = std::make_unique<ChildProcess>(std::vector<std::string>{
        xdg.music(), "--display=headless", "--audio-output=null", "--panel=" + panel, "--test-input"});
    return eventually([&] { return exists(xdg.runtime() + "/lumo.sock") && logHas("SetAllTimer"); });
  }
  int stop() {
    child->signal(SIGTERM);
    return child->wait(10000);
  }
  int input(const std::string& events) { return runLumo({"--input=" + events}); }
  // The events, then a snapshot read back.
  Rgb8Image shot(const std::string& events) {
    const std::string file = shots.file("shot" + std::to_string(++shotCount) + ".png");
    Rgb8Image png;
    EXPECT_EQ(input(events + "snapshot " + file), 0);
    EXPECT_TRUE(readPng(file, &png)) << file;
    return png;
  }
  static std::string tap(int x, int y, int thenMs = 700) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "down " + at + "; wait 80; up " + at + "; wait " + std::to_string(thenMs) + "; ";
  }

  bool logHas(const std::string& text) { return readUtf16File(xdg.logFile()).find(text) != std::string::npos; }
  std::string regValue(const std::string& name) {
    const std::string reg = readFile(xdg.userReg());
    const size_t at = reg.find("\"" + name + "\"=");
    if (at == std::string::npos) return {};
    const size_t end = reg.find('\n', at);
    return reg.substr(at + name.size() + 3, end - at - name.size() - 3);
  }

  XdgSandbox xdg;
  TempDir shots;
  int shotCount = 0;
  std::unique_ptr<ChildProcess> child;
};

// Long tags keep to the top band: below it the now-playing screen is the
// same as with short tags, at both scales. The tap that starts the track
// is logged as a press on the music list.
TEST_F(ScreensInUseTest, LongTagsLeaveThePictureAreaAsShortTagsDo) {
  for (const char* panel : {"240x320", "480x640"}) {
    SCOPED_TRACE(panel);
    std::vector<Rgb8Image> screens;
    for (const Tags& tags : {kShortTags, kLongTags}) {
      track("A/1.wav", waveFile(20, tags));
      ASSERT_TRUE(start(panel));
      screens.push_back(shot(tap(60, 60, 900)));
      EXPECT_TRUE(logHas("pressed music"));
      EXPECT_EQ(stop(), 0);
    }
    const uint32_t s = screens[0].width / 240;
    // The band ends 16 + 43 units down; the bottom bar begins at h − 50.
    EXPECT_TRUE(sameArea(screens[0], screens[1], 0, (16 + 43) * s, 240 * s, (320 - 50) * s));
  }
}

// A file without tags is called by its name less the extension: on the
// top band and in "CurrentTitle".
TEST_F(ScreensInUseTest, AnUntaggedWaveShowsItsFileName) {
  track("A/My untagged song.wav", waveFile(20));
  ASSERT_TRUE(start());
  const Rgb8Image np = shot(tap(60, 60, 900));
  EXPECT_EQ(regValue("CurrentTitle"), "\"My untagged song\"");
  int ink = 0;
  for (uint32_t y = 16; y < 16 + 43; ++y)
    for (uint32_t x = 50; x < 190; ++x) ink += nearWhite(np, x, y);
  EXPECT_GT(ink, 40);
  EXPECT_EQ(stop(), 0);
}

// After next the seek panel's label counts the new track, as it does when
// that track is picked from the list.
TEST_F(ScreensInUseTest, TheAlbumLabelFollowsNext) {
  for (const char* name : {"1.wav", "2.wav", "3.wav"}) track(std::string("A/") + name, waveFile(20));
  ASSERT_TRUE(start());
  // Track 1, the panel, then the next-track key.
  const Rgb8Image afterNext = shot(tap(60, 60, 900) + tap(120, 150, 500) + "key 176; wait 700; ");
  EXPECT_EQ(stop(), 0);
  ASSERT_TRUE(start());
  const Rgb8Image picked = shot(tap(60, 88, 900) + tap(120, 150, 700));
  const Rgb8Image first = shot(tap(20, 25, 900) + tap(60, 60, 900) + tap(120, 150, 700));
  EXPECT_EQ(stop(), 0);
  // The label: "%d of %d" centred, rows 88 to 101.
  EXPECT_TRUE(sameArea(afterNext, picked, 80, 88, 160, 101));
  EXPECT_FALSE(sameArea(first, picked, 80, 88, 160, 101));
}

// Back from now playing the music list shows the playing track's place,
// here its end; a fling to the end stops with the last row just above the
// button bar.
TEST_F(ScreensInUseTest, TheMusicListOpensAtThePlayingTrackAndEndsAtTheBar) {
  for (int i = 10; i < 22; ++i) track("A/" + std::to_string(i) + ".wav", waveFile(20));
  ASSERT_TRUE(start());
  const Rgb8Image back = shot(tap(60, 200, 900) + tap(20, 25, 900));
  const Rgb8Image flung = shot("down 100 250; wait 10; move 100 200; wait 10; move 100 120; wait 10; move 100 60; "
                               "up 100 60; wait 2500; ");
  EXPECT_EQ(stop(), 0);
  // The rows between the title bar and the button bar.
  EXPECT_TRUE(sameArea(back, flung, 0, 52, 240, 270));
  int ink = 0;
  for (uint32_t y = 250; y < 268; ++y)
    for (uint32_t x = 0; x < 240; ++x) ink += dark(flung, x, y);
  EXPECT_GT(ink, 20);
}

// A tap on the volume bar or the seek bar away from its knob moves there.
TEST_F(ScreensInUseTest, ATapOnASliderBarMovesThere) {
  track("A/1.wav", waveFile(20));
  ASSERT_TRUE(start());
  // The volume bar runs from x 40 to 200: 150 of 160 is 93 (0x5d).
  ASSERT_EQ(input(tap(60, 60, 900) + tap(190, 310, 300)), 0);
  EXPECT_TRUE(eventually([&] { return regValue("MusicVolume") == "dword:0000005d"; })) << regValue("MusicVolume");
  // The seek bar runs from x 70 to 170: 80 of 100 of 20 s is 16 s.
  ASSERT_EQ(input(tap(120, 150, 500) + tap(150, 80, 500)), 0);
  EXPECT_TRUE(eventually([&] { return logHas("playState") && logHas(" 16\r\n"); }));
  EXPECT_EQ(stop(), 0);
}

}  // namespace
}  // namespace lumo::test
