// --exit-after-first-frame: the program starts, shows its first full frame
// and shuts down in order with status 0, so that start-up can be timed from
// outside; a player start still under way is not waited for.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

TEST(ExitAfterFirstFrame, ShowsTheFrameThenShutsDownInOrder) {
  XdgSandbox xdg;
  TempDir music;
  makeDirs(music.file("Album"));
  writeFile(music.file("Album/01 One.mp3"), "");
  const std::string shot = xdg.root() + "/first.png";
  ASSERT_EQ(0, runLumo({music.path(), "--display=headless", "--audio-output=null", "--exit-after-first-frame",
                        "--snapshot=" + shot}));
  // The frame it showed is the one the snapshot keeps.
  EXPECT_EQ("\x89PNG", readFile(shot).substr(0, 4));
  // The shutdown ran: the library is saved and the log ends as it always does.
  EXPECT_NE(std::string::npos, readFile(xdg.userReg()).find("\"LastFolder\""));
  const std::string log = readUtf16File(xdg.logFile());
  // The player starts beside the display, the skin and the scan, and a run
  // timed to its first frame does not wait for it: its version line, which
  // is written once the start is confirmed, never comes before the display.
  const size_t display = log.find(" D=2");
  ASSERT_NE(std::string::npos, display) << log;
  const size_t version = log.find("WMP mpv ");
  if (version != std::string::npos) {
    EXPECT_LT(display, version) << log;
  }
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ("quit\r\n", log.substr(log.size() - 6)) << log;
}

}  // namespace
}  // namespace lumo::test
