// --exit-after-first-frame: the program starts, shows its first full frame
// and shuts down in order with status 0, so that start-up can be timed from
// outside.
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
  // The player's version is written once its start (which runs beside the
  // display, the skin and the scan) is confirmed.
  const size_t display = log.find(" D=2");
  const size_t version = log.find("WMP mpv ");
  ASSERT_NE(std::string::npos, version) << log;
  EXPECT_LT(display, version) << log;
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ("quit\r\n", log.substr(log.size() - 6)) << log;
}

}  // namespace
}  // namespace lumo::test
