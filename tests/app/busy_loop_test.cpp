// The real program kept busy: an album of tracks that end at once on the
// untimed null output, played again and again, under a large progressive
// cover. Each track change could cost a decode of the cover on the UI
// thread, and the loop then read its descriptors only when nothing was
// due, never: the signal, the control socket and the test input went
// unheard.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "tests/app/short_album.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

TEST(BusyLoop, SignalsAndRequestsAreHeardWhileTracksRunThrough) {
  XdgSandbox xdg;
  // Each track opened by itself: the loop is kept busy by the opens, not
  // by joins that mpv makes on its own (gapless_album_test.cpp runs those).
  const std::string album = writeShortAlbum(xdg, 3, 0.25, false);
  const std::string cover = album + "/cover.jpg";
  ASSERT_EQ(0, std::system(("convert -size 3000x3000 gradient:red-blue -interlace JPEG -quality 90 '" + cover + "'").c_str()));
  ChildProcess lumo({"--display=headless", "--audio-output=null-untimed", "--test-input"});
  // The album runs round: the cover was looked up at many track changes.
  ASSERT_TRUE(eventually([&] { return count(readUtf16File(xdg.logFile()), "Album Pic: ") >= 6; }, 20000))
      << readUtf16File(xdg.logFile());
  EXPECT_EQ(0, runLumo({"--command=next"}, 5000));
  const std::string shot = xdg.root() + "/busy.png";
  EXPECT_EQ(0, runLumo({"--input=key 38; snapshot " + shot}, 5000));  // volume up, then the frame
  EXPECT_TRUE(exists(shot));
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(5000), 0);
}

}  // namespace
}  // namespace lumo::test
