// The real program playing an album of short tracks with gapless joins:
// each track is queued in the player before the one before ends, and taken
// over as the player goes on into it.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/short_album.h"
#include "tests/playback/recording.h"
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

// Two halves of one tone, cut mid-wave, and a short silence, as an album
// the real program plays through on the recording output: the recording
// begins with the whole tone, sample for sample, then the silence. The
// recording output runs faster than real time, so the program is still
// handling a track's start when mpv reaches its end; mpv then holds the
// ended file open rather than closing the output, which would begin the
// recording anew.
TEST(GaplessAlbum, TheRecordingOfAnAlbumCutFromOneToneIsThatTone) {
  XdgSandbox xdg;
  constexpr int kRate = 48000, kFirst = 24011, kSecond = 23989, kSilence = 4800;
  std::vector<int16_t> tone(kFirst + kSecond);
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<int16_t>(std::lround(std::sin(2 * M_PI * 441.0 * i / kRate) * 16000));
  }
  const std::string album = xdg.music() + "/Album";
  makeDirs(album);
  // FLAC, whose tags the program reads through TagLib at each track start:
  // the slower start of the two lossless formats.
  const std::vector<std::vector<int16_t>> parts = {
      {tone.begin(), tone.begin() + kFirst}, {tone.begin() + kFirst, tone.end()}, std::vector<int16_t>(kSilence, 0)};
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string wave = xdg.root() + "/" + std::to_string(i + 1) + ".wav";
    writeFile(wave, monoWave(parts[i], kRate));
    const std::string cmd = "ffmpeg -v error -i '" + wave + "' -c:a flac -y '" + album + "/" + std::to_string(i + 1) + ".flac'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // At full volume the samples are the files' own.
  makeDirs(xdg.config());
  writeFile(xdg.userReg(), "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n"
                           "\"MusicVolume\"=dword:00000064\n");
  // mpv writes the recording into the working folder.
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(xdg.root().c_str()), 0);
  ChildProcess lumo({album + "/1.flac", "--display=headless", "--audio-output=pcm"});
  EXPECT_EQ(::chdir(here), 0);
  // With repeat off the library plays round and round. Forty rounds: the
  // output once closed within a few, and each time it opened again the
  // recording began anew, so that it never grew that long.
  const std::string recording = xdg.root() + "/audiodump.wav";
  const auto size = [&] {
    struct stat st {};
    return ::stat(recording.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  };
  ASSERT_TRUE(eventually([&] { return size() > 40 * 2 * (tone.size() + kSilence); }, 20000))
      << size() << " bytes recorded\n" << readUtf16File(xdg.logFile());
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(5000), 0);
  std::vector<float> got;
  ASSERT_TRUE(readRecording(recording, &got));
  ASSERT_GE(got.size(), tone.size() + kSilence);
  for (size_t i = 0; i < tone.size() + kSilence; ++i) {
    const float want = i < tone.size() ? tone[i] / 32768.0f : 0.0f;
    ASSERT_NEAR(got[i], want, 1e-6f) << "sample " << i;
  }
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
