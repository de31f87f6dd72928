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

#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

// A quarter second of 8 kHz mono 8-bit silence.
std::string shortWave() {
  const uint32_t samples = 2000;
  std::string wav = "RIFF";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](uint16_t v) {
    wav += static_cast<char>(v & 0xFF);
    wav += static_cast<char>(v >> 8);
  };
  put32(36 + samples);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  put32(8000);
  put16(1);
  put16(8);
  wav += "data";
  put32(samples);
  wav += std::string(samples, '\x80');
  return wav;
}

// The settings file's form of a path: '\' for '/', doubled.
std::string regPath(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '/' ? std::string("\\\\") : std::string(1, c);
  return out;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BusyLoop, SignalsAndRequestsAreHeardWhileTracksRunThrough) {
  XdgSandbox xdg;
  const std::string album = xdg.music() + "/Album";
  makeDirs(album);
  makeDirs(xdg.config());
  const std::string cover = album + "/cover.jpg";
  ASSERT_EQ(0, std::system(("convert -size 3000x3000 gradient:red-blue -interlace JPEG -quality 90 '" + cover + "'").c_str()));
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) writeFile(album + "/" + name, shortWave());
  writeFile(xdg.userReg(), "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n"
                           "\"RepeatAlbum\"=hex(4):01\n"
                           // Each track opened by itself: the loop is kept busy by
                           // the opens, not by joins that mpv makes on its own.
                           "\"Gapless\"=hex(4):00\n"
                           "\"LastFolder\"=\"" + regPath(xdg.music()) + "\"\n"
                           "\"LastMusic\"=\"" + regPath(album + "/a.wav") + "\"\n");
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
