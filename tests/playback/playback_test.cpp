// Playback control and the play queue against the scripted player, on a
// small library of WAVE files:
//
//   Music\A\1.wav 2.wav 3.wav    Music\B\1.wav 2.wav    Music\C\1.wav 2.wav
//
// Queue indexes 0-6 in that order. The clock is the manual one, so the
// start guard and the shuffle's seed are exact.
#include "playback/playback.h"
#include "playback/player_events.h"

#include <gtest/gtest.h>

#include <deque>

#include <algorithm>
#include <string>
#include <vector>

#include "core/gestures.h"
#include "core/log.h"
#include "core/settings.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "library/shared_media_file_reader.h"
#include "platform/folders.h"
#include "platform/media_remote.h"
#include "platform/text_codec.h"
#include "playback/player_host.h"
#include "tests/playback/playback_fixture.h"
#include "tests/playback/scripted_player.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

using platform::fromNativePath;

// The catalogue's calls into playback, as the application installs them.
class CatalogueToPlayback final : public CatalogueHooks {
 public:
  void playTrack(std::u16string_view path, int32_t positionSec, bool paused) override {
    playCatalogueTrack(path, positionSec, paused);
  }
  void lookUpAlbumPicture(std::u16string_view folder) override { showFolderPicture(folder); }
  void rebuildCurrentAlbumTracks() override { buildCurrentAlbumList(false); }
};

// The base fixture supplies the window system and registry. This class adds a scripted player, a
// manual clock and seven files on disk, then sends playback's calls to them. Its tests call
// playback directly and pass the player's reports on with deliver(), so no message loop has to
// run.
class QueueTest : public PlaybackTest {
 protected:
  // The order matters. The base SetUp comes first because it resets playerState, which would undo
  // the platform version set below, and because it puts the in-memory registry in place. The
  // catalogue hooks come last, once the library, its rows and the file reader exist.
  void SetUp() override {
    PlaybackTest::SetUp();
    platform::resetFolders();
    resetAlbumCatalogue();
    resetLists();
    resetSettings();
    resetPlayback();
    resetGestures();
    // install() returns the clock it replaces. That clock is kept so TearDown can put it back
    // before this fixture's own clock is destroyed.
    oldClock_ = platform::Service<platform::Clock>::install(&clock);
    playerState.platformMinorVersion = 2;
    install(player);
    player.length = 3;
    for (const char* f : {"A/1.wav", "A/2.wav", "A/3.wav", "B/1.wav", "B/2.wav", "C/1.wav", "C/2.wav"}) {
      const std::string full = sandbox.music() + "/" + f;
      // Cuts the path at its last slash to get the folder: ".../A/1.wav" gives ".../A". The folder
      // has to exist before the file can be written.
      makeDirs(full.substr(0, full.rfind('/')));
      writeFile(full, waveBytes(3.0));
    }
    settings.libraryRoot = fromNativePath(sandbox.music());
    buildLibrary();
    refreshMusicListRows();
    ASSERT_TRUE(createSharedMediaFileReader());
    setCatalogueHooks(&catalogueHooks_);
  }
  // Shared state outlives a test, so whatever points into this fixture is detached here: the
  // hooks, the engine pointer and the clock. The base TearDown runs last because it removes the
  // registry and window system that playback works with.
  void TearDown() override {
    setCatalogueHooks(nullptr);
    destroySharedMediaFileReader();
    playerHost = PlayerHost{};
    resetPlayback();
    resetAlbumCatalogue();
    platform::publishPlayback(platform::PublishedPlayback{});
    platform::Service<platform::Clock>::install(oldClock_);
    PlaybackTest::TearDown();
  }

  // Only the address is stored, so the player must outlive its time as the engine. A test that
  // installs a local player has to put the member back before the local goes out of scope.
  void install(ScriptedPlayer& p) { playerHost.engine = &p; }

  // Hands the player's reports to playback, as the main window does, until
  // there are no more; false when they never stop coming.
  bool deliver(int cap = 200) {
    // The cast is unchecked and relies on install() being what set the engine. The player is
    // looked up once, so reports are drained from the one installed when the call began.
    ScriptedPlayer& p = *static_cast<ScriptedPlayer*>(playerHost.engine);
    // Handling a report may open another track and so produce more reports, which is why the
    // player is settled again before each one. The cap counts handled reports: with 200, the call
    // returns false after the 200th without looking at the queue again.
    for (int n = 0; n < cap; ++n) {
      p.settle();
      if (p.reports.empty()) return true;
      const platform::WPARAM r = p.reports.front();
      // The report is copied and removed before it is handled, because the handler can make the
      // player append to this same queue.
      p.reports.pop_front();
      handlePlayerReport(r);
    }
    return false;
  }

  // "A/2" for the track the player opened last.
  std::string name(const std::u16string& path) const {
    // With the library root in front, "root\A\2.wav" loses "root\", becomes "A/2.wav" and ends as
    // "A/2". A path outside the root keeps all its folders, so a wrong path shows up in a failed
    // comparison instead of passing for a library track.
    std::string rel = platform::utf16ToUtf8(path);
    const std::string prefix = platform::utf16ToUtf8(settings.libraryRoot) + "\\";
    if (rel.rfind(prefix, 0) == 0) rel = rel.substr(prefix.size());
    std::replace(rel.begin(), rel.end(), '\\', '/');
    // The size check keeps the subtraction from wrapping around on a short or empty path.
    if (rel.size() > 4) rel.resize(rel.size() - 4);  // ".wav"
    return rel;
  }
  std::string lastOpened() const { return name(player.lastOpened()); }
  // This is the catalogue's idea of the current track, while lastOpened() is the player's. The
  // pointer is followed unchecked, so a track must have been chosen first.
  std::string current() const { return name(*albumCatalogue.currentTrack); }
  std::vector<std::string> openedNames() const {
    std::vector<std::string> out;
    for (const auto& p : player.opened()) out.push_back(name(p));
    return out;
  }

  // Starts track n of the music list and lets it open.
  void pick(int32_t n) {
    // Clearing the call log at the end means later checks see only what the step under test did. A
    // failed assertion in here leaves only this helper, so the test itself carries on with the log
    // uncleared.
    playMusicListRow(n);
    ASSERT_TRUE(deliver());
    player.clearCalls();
  }

  uint32_t statusValue() {
    platform::HKEY key;
    // The two odd results tell failures apart: 99 means the key could not be opened, 98 that it
    // opened but held no readable value. Playback itself writes 0 for playing and 1 for paused.
    uint32_t v = 99;
    if (reg.openKey(platform::HKEY_CURRENT_USER, kProgramKey, &key) == platform::ERROR_SUCCESS) {
      if (reg.queryDword(key, u"Status", &v) != platform::ERROR_SUCCESS) v = 98;  // no readable value
      reg.closeKey(key);
    }
    return v;
  }
  std::u16string textValue(const char16_t* name) {
    platform::HKEY key;
    std::u16string out;
    if (reg.openKey(platform::HKEY_CURRENT_USER, kProgramKey, &key) == platform::ERROR_SUCCESS) {
      char16_t buf[300] = {};
      // The size passed in is in bytes, 600 for the 300 characters. A missing key, a failed query
      // and an empty value all come back as an empty string.
      platform::DWORD type = 0, size = sizeof buf;
      if (reg.queryValue(key, name, &type, buf, &size) == platform::ERROR_SUCCESS) out = buf;
      reg.closeKey(key);
    }
    return out;
  }

  XdgSandbox sandbox;
  // Hides the base fixture's clock of the same name. The window system keeps running on the base's
  // real one, while playback sees this one, which moves only when a test advances it.
  platform::ManualClock clock;
  ScriptedPlayer player;

 private:
  platform::Clock* oldClock_ = nullptr;
  // Registered by address in SetUp, so it must stay a member that lives until TearDown unregisters
  // it.
  CatalogueToPlayback catalogueHooks_;
};

TEST_F(QueueTest, PickingATrackStartsItAndPublishesIt) {
  // The checks before deliver() show what happens within the call itself: registry values, track
  // length and album list are set before any report is handled. Row 3 is B/1, the first of two
  // tracks in its folder, hence index 0 and count 2.
  playMusicListRow(3);
  EXPECT_EQ(textValue(u"LastFolder"), settings.libraryRoot);
  EXPECT_EQ(lastOpened(), "B/1");
  EXPECT_EQ(player.calls.back(), "play");
  EXPECT_FALSE(playerState.paused);
  EXPECT_EQ(statusValue(), 0u);
  EXPECT_EQ(textValue(u"CurrentTitle"), u"1");  // no tag: the file name less its extension
  EXPECT_EQ(playerState.trackLengthSec, 3);
  EXPECT_EQ(albumCatalogue.albumTrackIndex, 0);
  EXPECT_EQ(albumCatalogue.currentAlbumTracks.count(), 2);
  ASSERT_TRUE(deliver());
  const platform::PublishedPlayback& p = platform::publishedPlayback();
  EXPECT_EQ(p.status, platform::PublishedStatus::Playing);
  EXPECT_EQ(p.title, u"1");
  EXPECT_EQ(p.lengthSec, 3);
  EXPECT_TRUE(p.canPause && p.canGoNext && p.canSeek);

  togglePause();
  EXPECT_EQ(player.calls.back(), "pause");
  EXPECT_EQ(statusValue(), 1u);
  EXPECT_EQ(platform::publishedPlayback().status, platform::PublishedStatus::Paused);
}

TEST_F(QueueTest, StepsThroughTheQueue) {
  enum Op { Next, Previous, NextAlbum, PreviousAlbum };
  struct Case {
    const char* what;
    int32_t start;
    uint8_t repeat;
    Op op;
    int32_t position;      // the player's position when the step comes
    const char* opened;    // "" = the track restarts, nothing is opened
    int32_t albumIndex;    // albumTrackIndex afterwards
    int32_t albumCount;
  };
  // Queue indexes explain the rows. Next from 6 would be 7, past the end, so it wraps to 0, A/1.
  // With repeat album, next from 2 would reach 3, which is B/1 in another folder, so it returns to
  // A/1. Previous still changes track at 2 s and restarts from 3 s on.
  const Case cases[] = {
      {"next inside an album", 0, 0, Next, 0, "A/2", 1, 3},
      {"next into the next album", 2, 0, Next, 0, "B/1", 0, 2},
      {"next on the last entry wraps to the first", 6, 0, Next, 0, "A/1", 0, 3},
      {"repeat album: next on the last entry replays its album", 6, 1, Next, 0, "C/1", 0, 2},
      {"repeat album across a folder boundary", 2, 1, Next, 0, "A/1", 0, 3},
      {"repeat track: next restarts", 1, 2, Next, 0, "", 1, 3},
      {"previous within 2 s", 1, 0, Previous, 1, "A/1", 0, 3},
      {"previous at exactly 2 s", 1, 0, Previous, 2, "A/1", 0, 3},
      {"previous after 2 s restarts", 1, 0, Previous, 3, "", 1, 3},
      {"previous with repeat track restarts", 1, 2, Previous, 0, "", 1, 3},
      {"previous into the previous album", 3, 0, Previous, 0, "A/3", 2, 3},
      {"previous on the first entry plays the last", 0, 0, Previous, 0, "C/2", 1, 2},
      {"next album", 1, 0, NextAlbum, 0, "B/1", 0, 2},
      {"next album with repeat album replays it", 1, 1, NextAlbum, 0, "A/1", 0, 3},
      {"next album with repeat track plays its last track", 1, 2, NextAlbum, 0, "A/3", 2, 3},
      {"next album from the last album", 5, 0, NextAlbum, 0, "A/1", 0, 3},
      {"previous album", 4, 0, PreviousAlbum, 0, "A/1", 0, 3},
      {"previous album from the first album", 1, 0, PreviousAlbum, 0, "C/1", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The start track is picked with repeat off, so the mode left by the row before has no part in
    // it. The row's own mode is set only for the step being tested.
    settings.repeatMode = 0;
    pick(c.start);
    settings.repeatMode = c.repeat;
    player.at = c.position;
    // A non-zero slide distance is planted so the check for 0 below proves that the step cancelled
    // it, also where the track merely restarts.
    pointerTrack.sumDx = 50;  // a slide under way
    switch (c.op) {
      case Next: advance(); break;
      case Previous: previousTrack(); break;
      case NextAlbum: nextAlbum(); break;
      case PreviousAlbum: previousAlbum(); break;
    }
    if (*c.opened) {
      EXPECT_EQ(openedNames(), std::vector<std::string>{c.opened});
      EXPECT_EQ(current(), c.opened);
    } else {
      EXPECT_TRUE(player.opened().empty());
      // A restart is a stop followed by a play of the file already open, with no new url call.
      EXPECT_EQ(player.calls, (std::vector<std::string>{"stop", "play"}));
      EXPECT_EQ(playerState.positionSec, 0);
    }
    EXPECT_EQ(albumCatalogue.albumTrackIndex, c.albumIndex);
    EXPECT_EQ(albumCatalogue.currentAlbumTracks.count(), c.albumCount);
    // The current track and the current index are separate fields and must name the same queue
    // entry after a step.
    EXPECT_EQ(*albumCatalogue.currentTrack, *albumCatalogue.playQueue.at(albumCatalogue.currentIndex));
    EXPECT_EQ(pointerTrack.sumDx, 0);
    // Drains the reports this step caused, so that they are not handled during the next row.
    ASSERT_TRUE(deliver());
  }
}

// Gapless: the tracks the end of this one leads to by the repeat rules are
// handed to the player as it opens; none with shuffle, repeat track or the
// setting off. The end of the track takes the first over, a change of the
// rules replaces them.
TEST_F(QueueTest, TheTracksThatFollowAreQueuedByTheRules) {
  // Must be set before the first pick, because the following tracks are handed over while a track
  // opens.
  player.offersExtras = true;
  const auto queued = [&] {
    std::vector<std::string> out;
    for (const auto& f : player.queuedFiles) out.push_back(name(f));
    return out;
  };
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    int32_t start;
    uint8_t repeat, shuffle, gapless;
    Names want;
  } cases[] = {
      {"inside an album", 0, 0, 0, 1, {"A/2", "A/3"}},
      {"into the next album", 2, 0, 0, 1, {"B/1", "B/2"}},
      {"from the last entry to the first", 6, 0, 0, 1, {"A/1", "A/2"}},
      {"repeat album: back to its first track", 2, 1, 0, 1, {"A/1", "A/2"}},
      {"repeat album on the last entry", 6, 1, 0, 1, {"C/1", "C/2"}},
      {"repeat track", 1, 2, 0, 1, {}},
      {"shuffle", 1, 0, 1, 1, {}},
      {"the setting off", 1, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.repeatMode = c.repeat;
    settings.shuffleOn = c.shuffle;
    settings.gapless = c.gapless;
    pick(c.start);
    EXPECT_EQ(queued(), c.want);
  }
  // The last row left the gapless setting off, so the rules are put back before the takeover is
  // tested.
  settings.repeatMode = settings.shuffleOn = 0;
  settings.gapless = 1;
  pick(0);
  // When A/1 ends, the queued A/2 takes over and the list moves on by one: A/3, then B/1 from the
  // next folder.
  player.endTrack();
  ASSERT_TRUE(deliver());
  EXPECT_EQ(lastOpened(), "A/2");
  EXPECT_EQ(queued(), (Names{"A/3", "B/1"}));
  settings.repeatMode = 1;
  pick(2);  // A/3, the album's last
  EXPECT_EQ(queued(), (Names{"A/1", "A/2"}));
  settings.repeatMode = 0;
  // The repeat mode was written straight into the settings, so the list is rebuilt by hand here.
  // From A/3 it changes from A/1, A/2 to B/1, B/2 without the track being opened again.
  queueNextTrack();  // the toggle
  EXPECT_EQ(queued(), (Names{"B/1", "B/2"}));
}

TEST_F(QueueTest, NextWhilePausedOpensTheTrackPaused) {
  pick(0);
  togglePause();
  player.clearCalls();
  advance();
  ASSERT_TRUE(deliver());
  // The whole log is the one url call: a play after it would mean that the step had lost the
  // pause.
  EXPECT_EQ(player.calls, std::vector<std::string>{"url " + platform::utf16ToUtf8(*albumCatalogue.currentTrack)});
  EXPECT_TRUE(playerState.paused);
  EXPECT_EQ(statusValue(), 1u);
  togglePause();
  EXPECT_EQ(player.calls.back(), "play");
  EXPECT_FALSE(playerState.paused);
}

TEST_F(QueueTest, TheEndOfATrackAdvances) {
  pick(0);
  player.endTrack();
  ASSERT_TRUE(deliver());
  EXPECT_EQ(current(), "A/2");
  EXPECT_EQ(openedNames(), std::vector<std::string>{"A/2"});
}

// A Next handled while the end report of the track before is still
// queued: that report is about the track before, and neither skips the new
// track as unplayable nor advances past it.
TEST_F(QueueTest, AnEndReportOfTheTrackBeforeIsPassedOver) {
  pick(0);
  player.endTrack();
  // Settling puts the end reports in the player's queue without handling them. They are then
  // swapped out, so that deliver() cannot hand them over before the step to A/2.
  player.settle();
  // The stamp has to be read before advance() opens the next track, since the late reports are
  // handed over below as belonging to A/1.
  const uint32_t stampOfFirst = reportTrackStamp;
  std::deque<platform::WPARAM> late;
  late.swap(player.reports);
  ASSERT_FALSE(late.empty());
  advance();
  for (platform::WPARAM r : late) handlePlayerReport(r, stampOfFirst);
  ASSERT_TRUE(deliver());
  EXPECT_EQ(current(), "A/2");
  // Exactly one open is expected. Had the late report counted, A/3 would have been opened as well.
  EXPECT_EQ(openedNames(), std::vector<std::string>{"A/2"});
  // The same report stamped with the track now open still advances.
  player.clearCalls();
  player.endTrack();
  ASSERT_TRUE(deliver());
  EXPECT_EQ(current(), "A/3");
}

// Which reports act on which platform (the others are ignored there).
TEST_F(QueueTest, ReportsActOnlyOnTheirPlatform) {
  struct Case {
    int32_t minor;
    platform::WPARAM command;
    bool advances;
  };
  const Case cases[] = {
      {2, 8, true}, {1, 8, false}, {2, 204, false}, {1, 204, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "5." << c.minor << " command " << c.command);
    // Every row opens its track as platform 5.2, and the version under test is set only
    // afterwards. The rows therefore differ just in how the one report is treated.
    playerState.platformMinorVersion = 2;
    pick(0);
    playerState.platformMinorVersion = c.minor;
    // Clearing the flag and moving 2000 ms on gets past the 1500 ms start guard, so a report that
    // is ignored is ignored because of the platform.
    playback.justStarted = false;
    clock.advance(2000);
    handlePlayerReport(c.command);
    EXPECT_EQ(current(), c.advances ? "A/2" : "A/1");
    // Where the report advanced, the opening of A/2 has left reports behind. They are dropped so
    // that the next row's pick does not handle them.
    player.reports.clear();
  }
}

// Platform 5.1 notices the end of a track by the stopped report; the one
// that opening a file gives is swallowed, and none counts in the first
// 1500 ms.
TEST_F(QueueTest, StoppedReportsOnPlatform51) {
  struct Case {
    uint32_t afterMs;
    bool advances;
  };
  // The limit itself is still guarded: at exactly 1500 ms the report is ignored, and 1501 ms is
  // the first value that advances. The manual clock stands still during the opening, so these
  // times count exactly from the start.
  for (const Case c : {Case{0, false}, Case{1000, false}, Case{1500, false}, Case{1501, true}}) {
    SCOPED_TRACE(c.afterMs);
    ScriptedPlayer old(true);
    install(old);
    playerState.platformMinorVersion = 1;
    playMusicListRow(0);
    ASSERT_TRUE(deliver());  // 1 and 204 of the opening: swallowed
    EXPECT_FALSE(playback.justStarted);
    EXPECT_EQ(current(), "A/1");
    clock.advance(c.afterMs);
    handlePlayerReport(204);
    EXPECT_EQ(current(), c.advances ? "A/2" : "A/1");
    // The local player is destroyed at the end of this pass, so the engine must point to the
    // member again before then.
    install(player);
  }
}

TEST_F(QueueTest, ShuffleDrawsAnotherTrackAndNeverSpins) {
  struct Case {
    const char* what;
    int32_t start;
    uint8_t repeat;
    std::vector<std::string> allowed;  // every draw lies among these
  };
  const Case cases[] = {
      {"shuffle over the queue", 0, 0, {"A/1", "A/2", "A/3", "B/1", "B/2", "C/1", "C/2"}},
      {"shuffle with repeat album stays in the album", 0, 1, {"A/1", "A/2", "A/3"}},
      {"shuffle with repeat track stays in the album too", 3, 2, {"B/1", "B/2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.shuffleOn = 0;
    settings.repeatMode = 0;
    pick(c.start);
    settings.shuffleOn = 1;
    settings.repeatMode = c.repeat;
    std::string before = current();
    for (int i = 0; i < 20; ++i) {
      // The shuffle's seed comes from the clock, so time is moved on between draws; otherwise the
      // manual clock would show the same time for all twenty.
      clock.advance(37);
      advance();
      ASSERT_TRUE(deliver());
      const std::string now = current();
      // A draw may not repeat the track just played. In the B album, with only two candidates,
      // this makes the draws alternate between B/1 and B/2.
      EXPECT_NE(now, before);
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), now), c.allowed.end()) << now;
      EXPECT_EQ(*albumCatalogue.currentTrack, *albumCatalogue.playQueue.at(albumCatalogue.currentIndex));
      before = now;
    }
  }
}

TEST_F(QueueTest, ShuffleWithOneCandidateReplaysIt) {
  // An album of one track with repeat on.
  makeDirs(sandbox.music() + "/D");
  writeFile(sandbox.music() + "/D/1.wav", waveBytes(1.0));
  buildLibrary();
  refreshMusicListRows();
  albumCatalogue.loadedRoot.clear();  // the next pick takes the new library
  pick(7);
  ASSERT_EQ(current(), "D/1");
  settings.shuffleOn = 1;
  settings.repeatMode = 1;
  // D/1 is the only track of its album, so no other track can be drawn. The draw has to end all
  // the same and open D/1 again.
  advance();
  EXPECT_EQ(openedNames(), std::vector<std::string>{"D/1"});
}

TEST_F(QueueTest, UnplayableTracksAreSkippedOnceAndNeverInALoop) {
  struct Case {
    const char* what;
    std::vector<std::string> broken;
    uint8_t repeat;
    std::vector<std::string> opened;  // after the end of A/3
    bool stops;
  };
  // The expected lists begin with the track after A/3. When all seven files are broken, the queue
  // is tried once round, from B/1 through C/2 and A/1 to A/3, and then playback stops. With repeat
  // album, the round is just the three tracks of A.
  const Case cases[] = {
      {"a broken album is skipped", {"B/1", "B/2"}, 0, {"B/1", "B/2", "C/1"}, false},
      {"one broken track", {"B/1"}, 0, {"B/1", "B/2"}, false},
      {"a whole library of broken files stops", {"A/1", "A/2", "A/3", "B/1", "B/2", "C/1", "C/2"}, 0,
       {"B/1", "B/2", "C/1", "C/2", "A/1", "A/2", "A/3"}, true},
      {"repeat album on a broken album stops", {"A/1", "A/2", "A/3"}, 1, {"A/1", "A/2", "A/3"}, true},
      {"repeat track on a broken track stops", {"A/3"}, 2, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.repeatMode = 0;
    // A/3 must open properly first, so the broken set is emptied before the pick and filled after
    // it.
    player.broken.clear();
    pick(2);
    settings.repeatMode = c.repeat;
    for (std::string b : c.broken) {
      std::replace(b.begin(), b.end(), '/', '\\');
      // The player knows broken files by full path with backslashes, so "B/1" becomes the root
      // followed by "\B\1.wav".
      player.broken.insert(settings.libraryRoot + u"\\" + platform::utf8ToUtf16(b) + u".wav");
    }
    if (c.repeat == 2) {
      // The current track itself turns out to be unplayable.
      player.broken.insert(*albumCatalogue.currentTrack);
      // With repeat track, the end of A/3 would only restart it, so it is opened again here now
      // that it counts as broken. Clearing the log drops that open, and the empty list then shows
      // that nothing else was tried.
      playTrack(*albumCatalogue.currentTrack, 0, false);
      player.clearCalls();
    } else {
      player.endTrack();
    }
    EXPECT_TRUE(deliver(100)) << "playback kept trying";
    EXPECT_EQ(openedNames(), c.opened);
    EXPECT_EQ(playerState.paused, c.stops);
    if (c.stops) {
      EXPECT_EQ(statusValue(), 1u);
    }
    playerState.paused = false;
  }
}

TEST_F(QueueTest, ResumingReachesTheSavedPosition) {
  struct Case {
    bool paused;
    std::vector<std::string> calls;  // after the url
    bool stillPending;
  };
  const Case cases[] = {
      {false, {"play", "pause", "seek 2", "play"}, false},
      {true, {"seek 2"}, true},  // paused: the seek waits with resumePending
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paused);
    albumCatalogue.loadedRoot.clear();
    // Entry 4 is B/2, the second track of its folder, which is why the album index ends at 1.
    settings.lastMusic = *albumCatalogue.allTracks.at(4);
    settings.lastPaused = c.paused;
    playerState.resumePosition = 2;
    player.clearCalls();
    resumeLastTrack();
    ASSERT_TRUE(deliver());
    ASSERT_FALSE(player.calls.empty());
    EXPECT_EQ(name(player.lastOpened()), "B/2");
    // Leaves out the first call, the url, which is checked through lastOpened() above. The
    // assertion that the log is not empty keeps begin() + 1 valid.
    std::vector<std::string> after(player.calls.begin() + 1, player.calls.end());
    EXPECT_EQ(after, c.calls);
    EXPECT_EQ(playerState.paused, c.paused);
    EXPECT_EQ(playerState.resumePending, c.stillPending);
    EXPECT_EQ(albumCatalogue.albumTrackIndex, 1);
  }
}

TEST_F(QueueTest, SeekingMovesThePlayerAndTellsTheRemote) {
  pick(0);
  // The seek number is a running count, so the test compares it with its value just before the
  // seek.
  const uint32_t seeks = platform::publishedPlayback().seekNumber;
  seekTo(2);
  EXPECT_EQ(player.calls, (std::vector<std::string>{"pause", "seek 2", "play"}));
  EXPECT_EQ(playerState.positionSec, 2);
  EXPECT_FALSE(playerState.resumePending);
  EXPECT_EQ(platform::publishedPlayback().seekNumber, seeks + 1);
  player.clearCalls();
  seekTo(99);  // beyond the 3 s of the track: its end
  EXPECT_EQ(player.calls, (std::vector<std::string>{"pause", "seek 3", "play"}));
}

TEST_F(QueueTest, TheTextsComeFromThePlayerWhenTheTagsHaveNone) {
  // The fraction is cut off, not rounded: 3.9 s must be shown as 3.
  player.length = 3.9;
  player.itemInfo = {{u"Title", u"Dawn"}, {u"Album", u""}, {u"Artist", u"Ann"}};
  std::vector<std::u16string> shown;
  // The texts are copied into strings because the views need not outlast the call.
  playbackHooks().showTrackTexts = [&](std::u16string_view t, std::u16string_view al, std::u16string_view ar) {
    shown = {std::u16string(t), std::u16string(al), std::u16string(ar)};
  };
  pick(0);  // the buffering report refreshes the media info
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Dawn", u"", u"Ann"}));
  EXPECT_FALSE(playback.tagsMissing);
  EXPECT_EQ(playerState.trackLengthSec, 3);
  EXPECT_EQ(platform::publishedPlayback().title, u"Dawn");
}

TEST_F(QueueTest, ARefusedFileChangesNothing) {
  pick(0);
  // Set only after A/1 has opened, so there is a loaded track that the refusal must leave in
  // place, with its number and path unchanged.
  player.refuseUrl = true;
  const uint32_t tracks = playback.trackNumber;
  EXPECT_EQ(playTrack(u"\\nowhere\\x.wav", 0, false), -1);
  EXPECT_EQ(playback.trackNumber, tracks);
  EXPECT_EQ(name(playback.trackPath), "A/1");
}

TEST_F(QueueTest, PlayPauseWithNothingLoadedStartsTheLibrary) {
  // The same request does two jobs. With no track loaded it starts the first queue entry, and once
  // one is loaded it toggles pause, as the second call shows.
  playPauseRequest();
  EXPECT_EQ(lastOpened(), "A/1");
  EXPECT_FALSE(playerState.paused);
  ASSERT_TRUE(deliver());
  playPauseRequest();
  EXPECT_TRUE(playerState.paused);

  // An empty library: nothing to start, and nothing claims to play.
  resetPlayback();
  resetAlbumCatalogue();
  player.clearCalls();
  playerState.paused = false;
  playPauseRequest();
  advance();
  EXPECT_TRUE(player.calls.empty());
  EXPECT_FALSE(playback.trackLoaded);
}

TEST_F(QueueTest, VolumeIsLimitedAndReadBack) {
  struct Case {
    int32_t asked, set;
  };
  // Values outside 0 to 100 are moved to the nearer end: -5 becomes 0 and 130 becomes 100. The
  // player, the state and the published copy must all hold the limited value.
  for (const Case c : {Case{40, 40}, Case{-5, 0}, Case{130, 100}}) {
    setVolume(c.asked);
    EXPECT_EQ(player.level, c.set);
    EXPECT_EQ(playerState.volume, c.set);
    EXPECT_EQ(platform::publishedPlayback().volume, c.set);
  }
}

}  // namespace
}  // namespace lumo::test
