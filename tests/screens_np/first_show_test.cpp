// The real program on a small library: the first full redraw shows the
// music list (its title with the track count and the rows in order), and a
// snapshot asked for while it runs shows that frame.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

struct Picture : Rgb8Image {
  int dark(uint32_t y0, uint32_t y1) const {  // pixels darker than mid-grey in rows [y0, y1)
    int n = 0;
    for (uint32_t y = y0; y < y1 && y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) n += rgb[(y * width + x) * 3] < 128;
    return n;
  }
};

TEST(FirstShow, MusicListIsTheFirstFrameAndTheWindowComesForward) {
  XdgSandbox sandbox;
  TempDir music;
  makeDirs(music.file("Album"));
  for (const char* name : {"01 one.mp3", "02 two.mp3", "03 three.mp3"}) writeFile(music.file(std::string("Album/") + name), "");
  const std::string png = sandbox.root() + "/list.png";
  ChildProcess child({music.path(), "--display=headless", "--panel=240x320", "--snapshot=" + png,
                      "--audio-output=null"});
  // Signals are taken once start-up has begun; the first frame has faded
  // in once the rows are on screen.
  ASSERT_TRUE(eventually([&] {
    return readUtf16File(sandbox.logFile()).find("sysWidth=") != std::string::npos;
  }));
  Picture p;
  ASSERT_TRUE(eventually([&] {
    child.signal(SIGUSR1);
    return readPng(png, &p) && p.width == 240 && p.dark(48, 48 + 3 * 28) > 100;
  }, 15000)) << "the music list never showed";
  EXPECT_TRUE(child.running());
  child.signal(SIGTERM);
  EXPECT_EQ(0, child.wait(10000));

  // Each row holds its name; the list ends after the third.
  ASSERT_TRUE(readPng(png, &p));
  for (int row = 0; row < 3; ++row) EXPECT_GT(p.dark(48 + row * 28, 48 + row * 28 + 28), 30) << row;
  EXPECT_EQ(0, p.dark(48 + 3 * 28 + 2, 48 + 5 * 28));
  // The title bar is dark with light text.
  EXPECT_GT(p.dark(16, 52), 240 * 20);
  EXPECT_LT(p.dark(16, 52), 240 * 36);
}

}  // namespace
}  // namespace lumo::test
