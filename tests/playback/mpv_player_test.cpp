// The libmpv control with null audio output, on files the tests write.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/mpv/mpv_engine.h"
#include "platform/mpv/mpv_install.h"
#include "platform/mpv/mpv_library.h"
#include "platform/mpv/mpv_messages.h"
#include "platform/report.h"
#include "platform/player_control.h"
#include "platform/text_codec.h"
#include "tests/playback/com_event_sink.h"
#include "tests/playback/playback_fixture.h"
#include "tests/playback/recording.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

class MpvTest : public PlaybackTest {
 protected:
  void TearDown() override {
    destroy();
    PlaybackTest::TearDown();
  }

  // Disconnects and closes the control made by create().
  void destroy() {
    if (point && cookie) point->Unadvise(cookie);
    point.reset();
    cookie = 0;
    if (player) player->close();
    settings.reset();
    controls.reset();
    player.reset();
    if (sink) sink->Release();
    sink = nullptr;
    discardUnusedMpvStart();
  }

  // Creates the control with the output and connects a sink that posts to
  // the main window.
  void create(const std::string& audioOutput, bool dispatchOnly = false) {
    // The options go in before the instance is made, so that this control starts with them. The
    // empty third field leaves the library name unset; the missing-library test fills it.
    installMpvPlayerControl(PlayerControlOptions{audioOutput, dispatchOnly, {}});
    ASSERT_EQ(coCreateInstance(mpvPlayerControlClsid(), nullptr, IID_IWMPPlayer, player.putVoid()),
              S_OK);
    ASSERT_EQ(player->get_controls(controls.put()), S_OK);
    ASSERT_EQ(player->QueryInterface(IID_IWMPSettings, settings.putVoid()), S_OK);
    ComRef<IConnectionPointContainer> container;
    ASSERT_EQ(player->QueryInterface(IID_IConnectionPointContainer, container.putVoid()), S_OK);
    const HRESULT custom = container->FindConnectionPoint(IID_IWMPEvents, point.put());
    // In dispatch-only mode the control must refuse the IWMPEvents point, and the connection goes
    // through the WMPOCXEvents point instead.
    if (dispatchOnly) {
      ASSERT_EQ(custom, CONNECT_E_NOCONNECTION);
      ASSERT_EQ(container->FindConnectionPoint(IID_WMPOCXEvents, point.put()), S_OK);
    } else {
      ASSERT_EQ(custom, S_OK);
    }
    // The fixture holds one counted reference of its own, so the raw pointer stays valid until
    // TearDown releases it, whatever the control does with its references.
    sink = PlayerEventSink::create();
    sink->AddRef();
    ASSERT_EQ(point->Advise(static_cast<IWMPEvents*>(sink), &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
  }

  // S_OK means only that the control took the path. A file that is missing or holds no sound also
  // gives S_OK here and fails later through a report.
  HRESULT open(const std::string& nativePath) {
    BSTR url = sysAllocString(fromNativePath(nativePath));
    const HRESULT hr = player->put_URL(url);
    sysFreeString(url);
    return hr;
  }

  std::string writeWave(const std::string& name, double seconds, uint32_t rate = 8000) {
    const std::string path = dir.file(name);
    writeFile(path, waveBytes(seconds, rate));
    return path;
  }

  // Starts at -1, which is no playing position, so an untouched value shows up in a failure
  // message.
  double position() {
    double p = -1;
    EXPECT_EQ(controls->get_currentPosition(&p), S_OK);
    return p;
  }

  // Valid only while a file is open, since it expects exactly one playlist entry. After a close
  // the list is empty.
  ComRef<IWMPMedia> item0() {
    ComRef<IWMPPlaylist> list;
    EXPECT_EQ(player->get_currentPlaylist(list.put()), S_OK);
    int32_t count = -1;
    EXPECT_EQ(list->get_count(&count), S_OK);
    EXPECT_EQ(count, 1);
    ComRef<IWMPMedia> media;
    EXPECT_EQ(list->get_Item(0, media.put()), S_OK);
    return media;
  }

  // The caller owns both strings. The value is copied into a u16string before it is freed, so the
  // result outlives the BSTR.
  std::u16string info(IWMPMedia* media, const char16_t* name) {
    BSTR n = sysAllocString(name);
    BSTR v = nullptr;
    EXPECT_EQ(media->getItemInfo(n, &v), S_OK);
    std::u16string text(bstrView(v));
    sysFreeString(n);
    sysFreeString(v);
    return text;
  }

  using Ids = std::vector<WPARAM>;

  TempDir dir;
  ComRef<IWMPPlayer> player;
  ComRef<IWMPControls> controls;
  ComRef<IWMPSettings> settings;
  ComRef<IConnectionPoint> point;
  // One counted reference taken in create(); null when a test connects no sink.
  PlayerEventSink* sink = nullptr;
  // Zero means not connected, and TearDown then skips Unadvise.
  DWORD cookie = 0;
};

TEST_F(MpvTest, OpenPlayAndEndReportInOrder) {
  create("null-untimed");
  ASSERT_EQ(open(writeWave("tone.wav", 1.0)), S_OK);
  // The untimed output does not wait for real time, so the tests wait for a report and never for
  // the length of the tone.
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  EXPECT_EQ(commandIds(), (Ids{6, 2}));  // opened paused: autoStart is off

  double duration = 0;
  EXPECT_EQ(item0()->get_duration(&duration), S_OK);
  EXPECT_NEAR(duration, 1.0, 0.05);

  ASSERT_EQ(controls->play(), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(8); }));
  EXPECT_EQ(commandIds(), (Ids{6, 2, 3, 8}));

  // Play after the end opens the file again from its start; the second
  // playing report of the run brings 201.
  commands.clear();
  // The list was emptied first; otherwise the 8 of the first run would end the wait below at once.
  ASSERT_EQ(controls->play(), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(8); }));
  EXPECT_EQ(commandIds(), (Ids{6, 3, 201, 8}));
}

// The engine under the control, driven through its own contract: each
// report carries the stamp of the open() that opened its file, including
// the closing report, and a file replaced before its reports were handed
// out reports nothing.
TEST_F(MpvTest, EngineStampsEveryReportWithItsTrack) {
  struct Recorder final : PlayerListener {
    std::vector<std::pair<TrackStamp, int>> seen;  // -1 media error, -2 output error
    void onPlayState(TrackStamp s, PlayState state) override { seen.emplace_back(s, static_cast<int>(state)); }
    void onMediaError(TrackStamp s) override { seen.emplace_back(s, -1); }
    void onOutputError(TrackStamp s) override { seen.emplace_back(s, -2); }
  } recorder;
  const auto last = [&](int what) { return !recorder.seen.empty() && recorder.seen.back().second == what; };
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, {}});
  std::unique_ptr<MpvEngine> engine = MpvEngine::create(PlayerControlOptions{"null-untimed", false, {}});
  ASSERT_NE(engine, nullptr);
  engine->setListener(&recorder);
  const std::u16string tone = fromNativePath(writeWave("tone.wav", 0.3));
  const std::u16string other = fromNativePath(writeWave("other.wav", 0.3));

  EXPECT_EQ(engine->open(5, u"relative.wav"), EngineResult::InvalidPath);
  ASSERT_EQ(engine->open(6, tone), EngineResult::Ok);
  ASSERT_EQ(engine->open(7, other), EngineResult::Ok);  // 6 is replaced before it reports
  ASSERT_TRUE(pumpUntil([&] { return last(2); }));
  EXPECT_NEAR(engine->duration(), 0.3, 0.05);
  ASSERT_TRUE(engine->play());
  ASSERT_TRUE(pumpUntil([&] { return last(8); }));
  ASSERT_EQ(engine->open(8, u""), EngineResult::Ok);
  ASSERT_TRUE(pumpUntil([&] { return last(1); }));
  EXPECT_EQ(recorder.seen, (std::vector<std::pair<TrackStamp, int>>{{7, 6}, {7, 2}, {7, 3}, {7, 8}, {8, 1}}));

  engine->close();
  EXPECT_EQ(engine->open(9, tone), EngineResult::Failed);
  pumpFor(50);
  EXPECT_EQ(recorder.seen.size(), 5u);  // nothing after close
  engine.reset();
}

// Queued tracks shorter than the time the program takes to see them begin,
// each opened and played once the one before reported its end, as
// playback does:
// taken over at once, taken over after it has played through, or passed
// over for a file that was not queued while mpv goes on into the queued
// one. Every track reports its opening, playing and end, in that order and
// stamped with that track (the stamp is the program's count of tracks when
// the report is handed over), and none stalls.
TEST_F(MpvTest, QueuedTracksReportInOrderEachStampedWithItsTrack) {
  struct Case {
    const char* what;
    int waitMs;        // pumped between one track's end and the next put_URL
    bool openQueued;   // put_URL of the queued file, or of another
  } cases[] = {{"taken over at once", 0, true}, {"taken over once played through", 150, true},
               {"another opened at once", 0, false}};
  create("null-untimed");
  ComRef<ILumoPlayerExtras> extras;
  ASSERT_EQ(player->QueryInterface(IID_ILumoPlayerExtras, extras.putVoid()), S_OK);
  ASSERT_EQ(extras->put_gapless(VARIANT_TRUE), S_OK);
  const auto queue = [&](const std::string& file) {
    BSTR path = sysAllocString(fromNativePath(file));
    EXPECT_EQ(extras->queueNext(path), S_OK);
    sysFreeString(path);
  };
  const auto ended = [&](uint32_t stamp) {
    for (const auto& [id, lParam] : commands) {
      if (id == wmppsMediaEnded && static_cast<uint32_t>(lParam) == stamp) return true;
    }
    return false;
  };
  uint32_t stamp = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string first = writeWave(std::string(c.what) + ".wav", 0.05);
    const std::string other = writeWave(std::string(c.what) + " other.wav", 0.05);
    commands.clear();
    const uint32_t firstStamp = stamp + 1;
    std::string next = first;
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(i);
      reportTrackStamp = ++stamp;
      ASSERT_EQ(open(next), S_OK);
      // Two files of the queue, as playback keeps it.
      queue(first);
      queue(first);
      ASSERT_EQ(controls->play(), S_OK);
      ASSERT_TRUE(pumpUntil([&] { return ended(stamp); }, 5000));
      if (c.waitMs) pumpFor(c.waitMs);
      next = c.openQueued ? first : other;
      if (!c.openQueued) queue(first);  // dropped by the put_URL of another file
    }
    for (uint32_t s = firstStamp; s <= stamp; ++s) {
      SCOPED_TRACE(s);
      Ids ids;
      for (const auto& [id, lParam] : commands) {
        if (static_cast<uint32_t>(lParam) == s && id != kCmdSecondPlayingReport) ids.push_back(id);
      }
      EXPECT_EQ(ids, (Ids{6, 3, 8}));
    }
  }
}

TEST_F(MpvTest, PauseSeekAndStop) {
  create("null");  // real time, so that the file is still playing when paused
  ASSERT_EQ(open(writeWave("long.wav", 8.0)), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  ASSERT_EQ(controls->play(), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(3); }));
  ASSERT_EQ(controls->pause(), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return commandIds().size() >= 4; }));
  ASSERT_EQ(controls->pause(), S_OK);  // no change, no report
  pumpFor(100);
  EXPECT_EQ(commandIds(), (Ids{6, 2, 3, 2}));

  // Well ahead of wherever the pause caught the file: mpv shows a paused
  // seek a fraction of a second ahead only once it plays on (it decodes
  // forward into an output that does not drain while paused).
  ASSERT_EQ(controls->put_currentPosition(5.0), S_OK);
  EXPECT_TRUE(pumpUntil([&] { return position() >= 4.95; })) << position();
  EXPECT_LT(position(), 5.2);
  EXPECT_EQ(commandIds(), (Ids{6, 2, 3, 2}));  // a seek reports nothing

  ASSERT_EQ(controls->stop(), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(204); }));
  EXPECT_EQ(commandIds(), (Ids{6, 2, 3, 2, 1, 204}));
  EXPECT_TRUE(pumpUntil([&] { return position() < 0.1; }));
}

TEST_F(MpvTest, SeekWhileOpeningLandsOnceOpen) {
  create("null");
  ASSERT_EQ(open(writeWave("long.wav", 3.0)), S_OK);
  // Nothing has run the loop since the open, so no report has come yet. The control has to keep
  // the 1.5 s and apply it when the file is ready.
  ASSERT_EQ(controls->put_currentPosition(1.5), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  EXPECT_TRUE(pumpUntil([&] { return position() >= 1.45; }));
  EXPECT_LT(position(), 1.7);
}

TEST_F(MpvTest, Mp3LengthAndTexts) {
  if (std::system("command -v lame >/dev/null 2>&1") != 0) GTEST_SKIP() << "lame is not installed";
  // 44.1 kHz: at low rates lame's padding adds a large share to the length.
  const std::string wav = writeWave("tone.wav", 1.0, 44100);
  const std::string mp3 = dir.file("song.mp3");
  // The title has a letter outside ASCII, so the check below also covers the way from the tag's
  // bytes to UTF-16. No genre is given, which is why that text must come back empty.
  const std::string cmd = "lame --quiet --tt 'Tïtle' --ta 'The Artist' --tl 'Album Name' '" + wav +
                          "' '" + mp3 + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  create("null-untimed");
  ASSERT_EQ(open(mp3), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  ComRef<IWMPMedia> media = item0();
  double duration = 0;
  EXPECT_EQ(media->get_duration(&duration), S_OK);
  EXPECT_NEAR(duration, 1.0, 0.1);
  EXPECT_EQ(info(media.get(), u"Title"), u"Tïtle");
  EXPECT_EQ(info(media.get(), u"Artist"), u"The Artist");
  EXPECT_EQ(info(media.get(), u"Album"), u"Album Name");
  EXPECT_EQ(info(media.get(), u"Genre"), u"");

  // Once another file is open, the old media object answers nothing.
  ASSERT_EQ(open(writeWave("other.wav", 0.5)), S_OK);
  // The call itself still succeeds, as info() checks, but the text is empty. The loop has not run
  // since the second open, so the change must hold as soon as put_URL returns.
  EXPECT_EQ(info(media.get(), u"Title"), u"");
}

TEST_F(MpvTest, FilesItCannotPlayGiveMediaError) {
  create("null-untimed");
  struct Case {
    const char* name;
    const char* bytes;  // null = the file does not exist
  } cases[] = {
      {"notes.mp3", "these are words, not sound\n"},
      {"empty.wav", ""},
      {"missing.mp3", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    // An empty string still writes a file, of zero bytes; only null leaves the file out.
    if (c.bytes) writeFile(dir.file(c.name), c.bytes);
    ASSERT_EQ(open(dir.file(c.name)), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return sawCommand(8); }));
    pumpFor(100);
    // The lone 8 shows that neither 6 nor 2 is sent for a file that never opened.
    EXPECT_EQ(commandIds(), (Ids{8}));
  }
}

TEST_F(MpvTest, ClosingTheMediaReportsStopped) {
  create("null-untimed");
  ASSERT_EQ(open(writeWave("tone.wav", 0.5)), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  // A null address closes the media. The reports 1 and 204 are the same pair that stop() gives.
  ASSERT_EQ(player->put_URL(nullptr), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(204); }));
  EXPECT_EQ(commandIds(), (Ids{6, 2, 1, 204}));
  ComRef<IWMPPlaylist> list;
  ASSERT_EQ(player->get_currentPlaylist(list.put()), S_OK);
  int32_t count = -1;
  EXPECT_EQ(list->get_count(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(MpvTest, RefusesRelativePaths) {
  create("null-untimed");
  // Given to put_URL directly, without the path conversion in open(). The refusal comes back from
  // the call itself, unlike a missing file, which is accepted and reported later.
  BSTR url = sysAllocString(u"ytdl:\\\\example");
  EXPECT_EQ(player->put_URL(url), E_INVALIDARG);
  sysFreeString(url);
}

TEST_F(MpvTest, VolumeStaysWithin0To100) {
  create("null-untimed");
  struct Case {
    // Values out of range are limited and not refused: 150 is stored as 100 and -5 as 0, and
    // put_volume still returns S_OK.
    int32_t set, get;
  } cases[] = {{37, 37}, {0, 0}, {100, 100}, {150, 100}, {-5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_EQ(settings->put_volume(c.set), S_OK);
    int32_t v = -1;
    ASSERT_EQ(settings->get_volume(&v), S_OK);
    EXPECT_EQ(v, c.get);
  }
}

TEST_F(MpvTest, DispatchEventsOnlyGiveTheSameCommands) {
  create("null-untimed", /*dispatchOnly=*/true);
  ASSERT_EQ(open(writeWave("tone.wav", 0.5)), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  controls->play();
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(8); }));
  EXPECT_EQ(commandIds(), (Ids{6, 2, 3, 8}));
}

TEST_F(MpvTest, VersionNamesMpv) {
  create("null-untimed");
  BSTR v = nullptr;
  ASSERT_EQ(player->get_versionInfo(&v), S_OK);
  // rfind with start 0 can match only at the beginning, so this tests for the prefix "mpv".
  EXPECT_EQ(std::u16string(bstrView(v)).rfind(u"mpv", 0), 0u);
  sysFreeString(v);
  BSTR status = nullptr;
  ASSERT_EQ(player->get_status(&status), S_OK);
  EXPECT_EQ(bstrView(status), u"");
  sysFreeString(status);
}

// The loader names the library and what the dynamic loader said: one that
// does not exist, one that is no libmpv, and the system's own.
TEST(MpvLibraryTest, SaysWhyALibraryCannotBeUsed) {
  struct Case {
    const char* name;
    bool usable;
    // Parts that must all occur in the error text. The quoted system messages are those of the
    // glibc dynamic loader.
    std::vector<std::string> says;
  } cases[] = {
      {"libmpv-missing.so.2", false,
       {"libmpv-missing.so.2 cannot be loaded: ", "cannot open shared object file"}},
      {"libm.so.6", false, {"libm.so.6 has no function mpv_client_api_version: ", "undefined symbol"}},
      {kMpvLibraryName, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MpvLibrary library{};
    std::string error;
    EXPECT_EQ(openMpvLibrary(c.name, &library, &error), c.usable);
    for (const std::string& part : c.says) EXPECT_NE(error.find(part), std::string::npos) << error;
    if (c.usable) {
      EXPECT_EQ(error, "");
      EXPECT_NE(library.wait_event, nullptr);
      EXPECT_NE(library.create, nullptr);
    }
  }
}

// A control whose mpv cannot start is made all the same (start-up learns
// of the fault when it asks for the version): every call that needs mpv
// fails, the status says why, and closing it is safe.
TEST_F(MpvTest, ControlWhoseLibraryIsMissingFailsItsCalls) {
  // Does not use create(), so no sink is connected and TearDown finds point, cookie and sink
  // unset.
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, "libmpv-missing.so.2"});
  ASSERT_EQ(coCreateInstance(mpvPlayerControlClsid(), nullptr, IID_IWMPPlayer, player.putVoid()), S_OK);
  ASSERT_EQ(player->get_controls(controls.put()), S_OK);
  ASSERT_EQ(player->QueryInterface(IID_IWMPSettings, settings.putVoid()), S_OK);
  BSTR v = nullptr;
  EXPECT_EQ(player->get_versionInfo(&v), E_FAIL);
  // A failed call leaves the pointer null, so there is nothing to free.
  EXPECT_EQ(v, nullptr);
  BSTR status = nullptr;
  ASSERT_EQ(player->get_status(&status), S_OK);
  const std::string why = utf16ToUtf8(bstrView(status));
  sysFreeString(status);
  EXPECT_NE(why.find("libmpv-missing.so.2 cannot be loaded: "), std::string::npos) << why;
  EXPECT_EQ(open(writeWave("a.wav", 0.1)), E_FAIL);
  EXPECT_EQ(controls->play(), E_FAIL);
  EXPECT_EQ(settings->put_volume(50), E_FAIL);
  // TearDown closes the same control again, so a second close has to be harmless too.
  EXPECT_EQ(player->close(), S_OK);
}

// mpv's recording output ("pcm") writes audiodump.wav in the working
// folder: the tests run in their own folder and read what was played.
class MpvRecordingTest : public MpvTest {
 protected:
  void SetUp() override {
    MpvTest::SetUp();
    ASSERT_NE(::getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  }
  void TearDown() override {
    MpvTest::TearDown();
    EXPECT_EQ(::chdir(home_), 0);
  }

  // A one-second tone at a fixed level, encoded by ffmpeg with `tags`.
  std::string toneFile(const std::string& name, const std::string& tags) {
    const std::string path = dir.file(name);
    const std::string cmd = "ffmpeg -v error -f lavfi -i sine=frequency=441:duration=1:sample_rate=44100 -af volume=0.5 " +
                            tags + " -y '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }

  // Plays `files` one after the other through a new control with
  // ReplayGain `mode`, each opened by put_URL as playback does; with
  // `gapless` the files after the first are queued before it plays and
  // each put_URL takes the queued one over. Returns the recording.
  std::vector<float> record(const std::vector<std::string>& files, int32_t mode, bool gapless = false) {
    ::unlink(dir.file("audiodump.wav").c_str());
    create("pcm");
    ComRef<ILumoPlayerExtras> extras;
    EXPECT_EQ(player->QueryInterface(IID_ILumoPlayerExtras, extras.putVoid()), S_OK);
    if (extras) {
      EXPECT_EQ(extras->put_replayGain(mode), S_OK);
      EXPECT_EQ(extras->put_gapless(gapless ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    }
    settings->put_volume(100);
    for (size_t i = 0; i < files.size(); ++i) {
      commands.clear();
      EXPECT_EQ(open(files[i]), S_OK);
      for (size_t k = i + 1; gapless && i == 0 && k < files.size(); ++k) {
        BSTR next = sysAllocString(fromNativePath(files[k]));
        EXPECT_EQ(extras->queueNext(next), S_OK);
        sysFreeString(next);
      }
      EXPECT_EQ(controls->play(), S_OK);
      EXPECT_TRUE(pumpUntil([&] { return sawCommand(8); }));
    }
    extras.reset();
    destroy();  // the recording is complete once mpv is shut down
    std::vector<float> samples;
    EXPECT_TRUE(readRecording(dir.file("audiodump.wav"), &samples));
    return samples;
  }

  static float peak(const std::vector<float>& samples) {
    float p = 0;
    for (float v : samples) p = std::max(p, std::fabs(v));
    return p;
  }

 private:
  char home_[4096] = {};
};

// ReplayGain from the files' tags, through mpv's own: a track tagged
// −6.02 dB plays at half the amplitude of the same audio untagged, with 1
// (track) and 2 (album); with 0 it plays as recorded.
TEST_F(MpvRecordingTest, ReplayGainHalvesATrackTaggedMinusSixDecibels) {
  const std::string tagged = toneFile("tagged.mp3",
                                      "-metadata REPLAYGAIN_TRACK_GAIN='-6.02 dB' -metadata REPLAYGAIN_TRACK_PEAK=0.0625 "
                                      "-metadata REPLAYGAIN_ALBUM_GAIN='-6.02 dB' -metadata REPLAYGAIN_ALBUM_PEAK=0.0625");
  const std::string plain = toneFile("plain.mp3", "");
  const float reference = peak(record({plain}, 1));
  ASSERT_GT(reference, 0.03f);
  struct Case {
    int32_t mode;
    float ratio;
  } cases[] = {{0, 1.0f}, {1, 0.5f}, {2, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_NEAR(peak(record({tagged}, c.mode)) / reference, c.ratio, 0.02);
  }
  create("null-untimed");
  ComRef<ILumoPlayerExtras> extras;
  ASSERT_EQ(player->QueryInterface(IID_ILumoPlayerExtras, extras.putVoid()), S_OK);
  EXPECT_EQ(extras->put_replayGain(3), E_INVALIDARG);
}

// Two halves of one tone, cut mid-wave, and a short silence, queued: the
// recording is the whole tone and the silence, sample for sample where the
// format is lossless, and without a gap or an overlap at the join where it
// is not (MP3's encoder delay and padding, Opus's pre-skip, left out).
TEST_F(MpvRecordingTest, QueuedHalvesOfOneToneJoinWithoutAGap) {
  constexpr int kRate = 48000, kFirst = 24011, kSecond = 23989, kSilence = 4800;
  std::vector<int16_t> tone(kFirst + kSecond);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(std::lround(std::sin(2 * M_PI * 441.0 * i / kRate) * 16000));
  const auto wave = [&](const std::string& name, size_t from, size_t count) {
    std::vector<int16_t> part(count, 0);
    for (size_t i = 0; i < count && from + i < tone.size() && from != SIZE_MAX; ++i) part[i] = tone[from + i];
    writeFile(dir.file(name), monoWave(part, kRate));
    return dir.file(name);
  };
  const std::vector<std::string> halves = {wave("a.wav", 0, kFirst), wave("b.wav", kFirst, kSecond),
                                           wave("c.wav", SIZE_MAX, kSilence)};
  struct Case {
    const char* ext;
    const char* codec;  // ffmpeg's encoder; null: the WAVE files themselves
    float tolerance;    // largest difference from the tone at the join
    bool exact;         // every sample is the tone's
  } cases[] = {{"wav", nullptr, 1e-6f, true},
               {"flac", "flac", 1e-6f, true},
               {"mp3", "libmp3lame -b:a 192k", 0.06f, false},
               {"opus", "libopus -b:a 96k", 0.06f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    std::vector<std::string> files;
    for (const std::string& h : halves) {
      std::string f = h;
      if (c.codec) {
        f = h.substr(0, h.size() - 3) + c.ext;
        const std::string cmd = "ffmpeg -v error -i '" + h + "' -c:a " + c.codec + " -y '" + f + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      }
      files.push_back(f);
    }
    const std::vector<float> got = record(files, 0, true);
    ASSERT_EQ(got.size(), tone.size() + kSilence);
    float worstAtJoin = 0, worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const float want = i < tone.size() ? tone[i] / 32768.0f : 0.0f;
      const float diff = std::fabs(got[i] - want);
      worst = std::max(worst, diff);
      if (i + 480 > kFirst && i < kFirst + 480) worstAtJoin = std::max(worstAtJoin, diff);
    }
    EXPECT_LE(worstAtJoin, c.tolerance);
    if (c.exact) {
      EXPECT_LE(worst, c.tolerance);
    }
  }
  // Opened one by one, each once the one before has ended, the output
  // stays open as well (mpv holds the ended file rather than going idle):
  // the recording holds every file in turn, not the last alone.
  EXPECT_EQ(record(halves, 0, false).size(), tone.size() + kSilence);
}

// The player's messages reach the log a few per file: a repeat is left
// out, each library has its own share, and a new file has its share again.
TEST(MpvMessagesTest, AFileWritesAFewLinesPerLibrary) {
  std::vector<std::string> lines;
  setReportSink([&](std::u16string_view m) { lines.push_back(utf16ToUtf8(m)); });
  MpvMessages messages;
  messages.add("mpv ao", "same\n");
  messages.add("mpv ao", "same\n");
  for (size_t i = 0; i < MpvMessages::kLinesPerFile + 5; ++i) messages.add("mpv vd", "frame " + std::to_string(i));
  messages.add("ALSA", "card");
  messages.add("ALSA", "");  // nothing to say
  messages.newFile();
  messages.add("mpv vd", "frame 0");
  setReportSink(nullptr);
  ASSERT_EQ(lines.size(), MpvMessages::kLinesPerFile + 3) << lines.size();
  EXPECT_EQ(lines[0], "mpv ao: same");
  EXPECT_EQ(lines[1], "mpv vd: frame 0");
  EXPECT_EQ(lines[MpvMessages::kLinesPerFile], "mpv vd: further messages of this file are left out");
  EXPECT_EQ(lines[MpvMessages::kLinesPerFile + 1], "ALSA: card");
  EXPECT_EQ(lines.back(), "mpv vd: frame 0");
}

}  // namespace
}  // namespace lumo::test
