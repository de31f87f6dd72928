// The real program playing an album of short tracks with gapless joins:
// each track is queued in the player before the one before ends, and taken
// over as the player goes on into it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/app/short_album.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

// The album picture is looked up at every track change ("Album Pic: ").
int trackChanges(const XdgSandbox& xdg) { return count(readUtf16File(xdg.logFile()), "Album Pic: "); }

// On the untimed output a quarter-second track is through before the
// program has handled its start: the joins, the take-overs and the loads
// of the player race each other. Playback once stopped after a few dozen
// tracks, the taken-over track reporting playing and never ending.
TEST(GaplessAlbum, ShortTracksOnTheUntimedOutputRunOnWithoutStalling) {
  XdgSandbox xdg;
  writeShortAlbum(xdg, 12, 0.25, true);
  ChildProcess lumo({"--display=headless", "--audio-output=null-untimed"});
  // A stall is for ever: the test ends at a thousand changes (a stall came
  // within a few hundred at most), or fails at the first five seconds
  // without one (a slow build is still far quicker than that). The log is
  // read four times a second: reading it is what a slow build spends most
  // on here.
  int changes = 0, still = 0;
  while (changes < 1000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const int now = trackChanges(xdg);
    still = now > changes ? 0 : still + 1;
    changes = now;
    ASSERT_LT(still, 20) << changes << " track changes, then none\n" << readUtf16File(xdg.logFile());
  }
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(5000), 0);
}

// The control socket is answered while tracks change on the timed output,
// and its requests take effect in the order sent: the volume saved is the
// last one asked for.
TEST(GaplessAlbum, CommandsAreAnsweredInOrderWhileTracksChange) {
  XdgSandbox xdg;
  writeShortAlbum(xdg, 8, 0.15, true);
  ChildProcess lumo({"--display=headless", "--audio-output=null"});
  ASSERT_TRUE(eventually([&] { return trackChanges(xdg) >= 2; }, 20000)) << readUtf16File(xdg.logFile());
  const int before = trackChanges(xdg);
  int volume = 0, sent = 0;
  // Until ten tracks have changed under the requests (about 1.5 s).
  while (trackChanges(xdg) < before + 10 && sent < 2000) {
    volume = 1 + sent % 100;
    ASSERT_EQ(runLumo({"--command=volume=" + std::to_string(volume)}, 5000), 0) << "request " << sent;
    ++sent;
  }
  EXPECT_GE(trackChanges(xdg), before + 10) << sent << " requests";
  ASSERT_EQ(runLumo({"--command=savevolume"}, 5000), 0);
  char want[32];
  std::snprintf(want, sizeof want, "dword:%08x", volume);
  EXPECT_TRUE(eventually([&] { return regValue(xdg, "MusicVolume") == want; }, 5000))
      << regValue(xdg, "MusicVolume") << " after " << sent << " requests, the last " << volume;
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(5000), 0);
}

}  // namespace
}  // namespace lumo::test
