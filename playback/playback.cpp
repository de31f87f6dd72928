#include "playback/playback.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/gestures.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "library/paths.h"
#include "library/shared_media_file_reader.h"
#include "platform/clock.h"
#include "platform/media_remote.h"
#include "platform/player_engine.h"
#include "platform/window_system.h"
#include "playback/player_events.h"
#include "playback/player_host.h"

namespace lumo {

using namespace lumo::platform;

PlaybackState playback;

namespace {

PlaybackHooks gHooks;
bool gPublishedPlaying = false;  // what playingChanged was told last

// A stopped report this soon after a track start belongs to the opening of
// the file (platform 5.1).
constexpr uint32_t kStartGuardMs = 1500;

bool verbose() { return debugLog; }

PlayerEngine* player() { return playerHost.engine; }

// Stores 1 for paused and 0 otherwise. It reads playerState.paused, so that flag must be set
// before the call.
void saveStatus() { saveNumber(u"Status", playerState.paused ? 1 : 0); }

// Setting a timer again with the same window and id replaces the old one, so repeated calls do not
// pile up timers.
void startPositionTimer() {
  if (playerState.mainWindow) SetTimer(playerState.mainWindow, kTimerPosition, kPositionMs);
}
void stopPositionTimer() {
  if (playerState.mainWindow) KillTimer(playerState.mainWindow, kTimerPosition);
}

void play() {
  if (player()) player()->play();
}
void pause() {
  if (player()) player()->pause();
}

// ---- the album picture and the album steps ----

int32_t& albumTrackIndex() { return albumCatalogue.albumTrackIndex; }

// Steps currentTrack by n entries (n < 0: back), stopping at the ends of
// the queue; returns the steps made.
int32_t stepCurrent(int32_t n) {
  // Forward steps halt on the last entry and never reach end(), so the iterator can still be read.
  // At index 3 of 5 tracks, n = 4 makes one step and returns 1; at index 2, n = -5 returns -2.
  AlbumCatalogue& c = albumCatalogue;
  int32_t made = 0;
  for (; n > 0 && c.currentTrack != c.playQueue.end() && PathList::next(c.currentTrack) != c.playQueue.end();
       --n, ++made) {
    c.currentTrack = PathList::next(c.currentTrack);
  }
  for (; n < 0 && c.currentTrack != c.playQueue.begin(); ++n, --made) {
    c.currentTrack = PathList::previous(c.currentTrack);
  }
  // The iterator and currentIndex must name the same entry, so the index moves by the steps really
  // made and not by n. albumTrackIndex is left to the caller.
  c.currentIndex += made;
  return made;
}

void showTrackAlbumPicture() {
  const AlbumCatalogue& c = albumCatalogue;
  if (c.currentTrack != c.playQueue.end()) showFolderPicture(folderOf(*c.currentTrack));
}
void showPictureIfAlways() {
  if (settings.alwaysLoadAlbumPic) showTrackAlbumPicture();
}
// A new album begins: its picture, its list and the flow.
void enterNewAlbum() {
  // currentTrack must already stand on a track of the new album, because the picture is looked up
  // from that track's folder.
  showTrackAlbumPicture();
  buildCurrentAlbumList(false);
  syncAlbumFlow();
}

void showTimeText(int32_t sec) {
  if (gHooks.showTime) gHooks.showTime(sec);
}

// ---- queue movement ----

// Opens currentTrack from its start, paused when playback is paused. A
// seek still pending (a paused resume or a paused seek) belonged to the
// track before, so it is dropped.
void openCurrent() {
  const AlbumCatalogue& c = albumCatalogue;
  if (c.currentTrack == c.playQueue.end()) return;
  playerState.resumePending = false;
  playTrack(*c.currentTrack, 0, playerState.paused);
}

// The queue has a current track to move from. Without one (nothing was
// picked yet, or the last track is gone from the library) the first
// track of the library starts instead; false then.
bool haveCurrentTrack() {
  const AlbumCatalogue& c = albumCatalogue;
  // The iterator and the index are both checked, since the callers go on to do arithmetic with one
  // and step the other.
  if (!c.playQueue.empty() && c.currentTrack != c.playQueue.end() && c.currentIndex >= 0) {
    return true;
  }
  if (albumCatalogue.trackCount > 0) {
    // A seek still waiting for an earlier track must not be applied to the one started here.
    playerState.resumePending = false;
    loadQueue(0);
  } else {
    logLine(u"Nothing to play: the library has no tracks");
  }
  // False also when a track was just started, so that the caller does not step past it at once.
  return false;
}

// The track starts over from 0: a seek still pending is dropped with it.
void restartTrack() {
  playerState.resumePending = false;
  if (player()) {
    player()->stop();
    if (!playerState.paused) player()->play();
  }
  playerState.positionSec = 0;
  showTimeText(0);
  publishNow();
}

// Every queue operation ends a slide or fling that is under way.
struct EndsDrag {
  ~EndsDrag() { resetAccumulators(); }
};

// How many different tracks the next steps can reach: one with repeat
// track (without shuffle), the album with repeat on, else the queue.
int32_t reachableTracks() {
  // With shuffle on, repeat track counts as the whole album, because shuffleTrack draws within the
  // album for any repeat mode but 0. The lower bound of 1 lets a single failure end the search
  // when the list is empty.
  if (settings.repeatMode == 2 && !settings.shuffleOn) return 1;
  if (settings.repeatMode != 0) return std::max<int32_t>(albumCatalogue.currentAlbumTracks.count(), 1);
  return std::max<int32_t>(albumCatalogue.playQueue.count(), 1);
}

// The current track ended without ever opening: skip it once, or stop
// when nothing reachable can be played.
void trackFailed() {
  PlaybackState& p = playback;
  const int32_t index = albumCatalogue.currentIndex;
  logLine(u"Cannot play %s", p.trackPath.c_str());
  const bool seen = std::find(p.failedInRow.begin(), p.failedInRow.end(), index) != p.failedInRow.end();
  if (!seen) p.failedInRow.push_back(index);
  const bool allFailed = static_cast<int32_t>(p.failedInRow.size()) >= reachableTracks();
  if (allFailed || (seen && !settings.shuffleOn)) {
    logLine(u"No track that can be played; playback stops");
    stopPositionTimer();
    if (player()) player()->stop();
    p.queuedPaths.clear();  // the player drops them as it stops
    playerState.paused = true;
    saveStatus();
    p.failedInRow.clear();
    publishNow();
    return;
  }
  advance();
}

// The entry that nextTrack would open after `from`: the next entry of the
// queue, or with repeat album the album's first track at its end, or the
// queue's first after its last. The queue runs folder by folder, so an
// album ends where the folder changes; that holds before the current
// album's list is rebuilt, as it is while a track opens.
PathList::Node upcomingAfter(PathList::Node from) {
  PathList& queue = albumCatalogue.playQueue;
  const std::u16string folder = folderOf(*from);
  const PathList::Node next = PathList::next(from);
  if (settings.repeatMode == 1 && (next == queue.end() || folderOf(*next) != folder)) {
    PathList::Node first = from;
    while (first != queue.begin() && folderOf(*PathList::previous(first)) == folder) first = PathList::previous(first);
    return first;
  }
  return next == queue.end() ? queue.begin() : next;
}

// How many tracks are handed to the player ahead: two, so that a short
// track that the player gets through before the program has seen it begin
// still has its follower queued.
constexpr int kQueuedAhead = 2;

// The player's own words on why it cannot play.
std::u16string playerStatus() {
  const std::u16string text = playerHost.engine ? playerHost.engine->status() : std::u16string();
  return text.empty() ? std::u16string(u"the player cannot play") : text;
}

// Report 205: nothing can play until the player's audio output opens.
// Skipping on would run through the whole library at once, so playback
// stops here, says why, and the next play tries again.
void playerCannotPlay() {
  PlaybackState& p = playback;
  const std::u16string why = playerStatus();
  stopPositionTimer();
  if (player()) player()->pause();
  if (!playerState.paused) {
    playerState.paused = true;
    saveStatus();
  }
  p.failedInRow.clear();
  if (!p.playerFaultNamed) {
    p.playerFaultNamed = true;
    logLine(u"No sound: %s; playback stops", why.c_str());
    if (gHooks.playerFailed) gHooks.playerFailed(why);
  }
  // The screen has room for the fault, not for the output's own words.
  if (gHooks.showTrackTexts) gHooks.showTrackTexts(p.title, p.album, u"No sound: " + why.substr(0, why.find(u" (")));
  p.playerFaultShown = true;
  publishNow();
}

// A number in 0 … n − 1 other than `other` (any when `other` is outside),
// uniformly; with n = 1 the only one. Never loops.
int32_t drawOther(std::minstd_rand& random, int32_t n, int32_t other) {
  if (n <= 1) return 0;
  if (other < 0 || other >= n) return static_cast<int32_t>(random() % static_cast<uint32_t>(n));
  // Draws from n - 1 values and shifts those from `other` upwards by one. With n = 5 and other =
  // 2, the draws 0, 1, 2, 3 become 0, 1, 3, 4.
  const int32_t k = static_cast<int32_t>(random() % static_cast<uint32_t>(n - 1));
  return k >= other ? k + 1 : k;
}

}  // namespace

// Gives access to the one set of hooks used here; resetPlayback empties it, so they must be set
// again after that.
PlaybackHooks& playbackHooks() { return gHooks; }

void showFolderPicture(std::u16string_view folder) {
  // When no picture is shown the path becomes empty, so the published artwork does not stay that
  // of an earlier folder. setPicturePath publishes the change.
  albumPictures.shown = showAlbumPicture(folder);
  setPicturePath(albumPictures.shown ? findAlbumPicture(folder, nowPlayingPicturePath()) : std::u16string());
}

void resetPlayback() {
  playback = PlaybackState{};
  gHooks = PlaybackHooks{};
  gPublishedPlaying = false;
  reportTrackStamp = 0;
}

int playTrack(std::u16string_view path, int32_t startPosition, bool startPaused) {
  PlaybackState& p = playback;
  if (verbose()) logLine(u"Play:%s %d", std::u16string(path).c_str(), startPosition);
  stopPositionTimer();
  if (!playerHost.engine) return -1;
  // The reports of the track carry its number.
  if (playerHost.engine->open(p.trackNumber + 1, path) != EngineResult::Ok) {
    logLine(u"The player refused %s", std::u16string(path).c_str());
    return -1;
  }
  p.trackLoaded = true;
  p.trackOpened = false;
  p.playerFaultShown = false;
  // The first queued track was taken over (the rest stay queued), or the
  // player dropped them all with the track they followed.
  if (!p.queuedPaths.empty() && path == p.queuedPaths.front()) {
    p.queuedPaths.erase(p.queuedPaths.begin());
  } else {
    p.queuedPaths.clear();
  }
  p.trackPath = path;
  ++p.trackNumber;
  reportTrackStamp = p.trackNumber;
  // The track that follows is queued before this one starts: a short one
  // may end before its first report is handled.
  queueNextTrack();
  if (startPaused) {
    playerState.paused = true;
  } else {
    play();
    playerState.paused = false;
  }
  saveStatus();
  if (startPosition != 0) {
    playerState.positionSec = startPosition;
    playerState.resumePending = true;
  } else {
    playerState.positionSec = 0;
  }

  TrackTags tags;
  bool found = false;
  playerState.trackLengthSec = 0;
  if (MediaFileReader* reader = sharedMediaFileReader()) {
    if (reader->openFile(path)) playerState.trackLengthSec = static_cast<int32_t>(reader->durationMs() / 1000);
    found = reader->trackInfo(path, tags);
    reader->closeFile();
  }
  p.tagsMissing = !found;
  // A track without a title tag is called by its file name, less the
  // extension (trackInfo gives it), on screen, in "CurrentTitle" and on
  // the media remote alike.
  p.title = tags.title.empty() ? fileNameTitle(path) : tags.title;
  p.album = found ? tags.album : std::u16string();
  p.artist = found ? tags.artist : std::u16string();
  if (gHooks.showTrackTexts) gHooks.showTrackTexts(p.title, p.album, p.artist);

  showTimeText(playerState.positionSec);
  if (gHooks.showAlbumPosition) {
    gHooks.showAlbumPosition(albumTrackIndex() + 1, albumCatalogue.currentAlbumTracks.count());
  }
  if (gHooks.trackStarted) gHooks.trackStarted();
  saveText(u"CurrentTitle", p.title);
  p.playStartTick = GetTickCount();
  p.justStarted = true;
  publishNow();
  return 1;
}

void togglePause() {
  PlaybackState& p = playback;
  if (playerState.paused) {
    if (p.playerFaultShown) {
      // Tried again: the track's own texts come back.
      p.playerFaultShown = false;
      p.queuedPaths.clear();  // the player dropped them with the failed track
      if (gHooks.showTrackTexts) gHooks.showTrackTexts(p.title, p.album, p.artist);
    }
    startPositionTimer();
    play();
    playerState.paused = false;
    saveStatus();
    if (verbose()) logLine(u"unpaused");
  } else {
    stopPositionTimer();
    pause();
    playerState.paused = true;
    saveStatus();
    if (verbose()) logLine(u"paused");
  }
  publishNow();
}

void playPauseRequest() {
  // Once a track has been loaded this is a plain toggle; before that, play means starting the
  // first row of the library.
  if (playback.trackLoaded) return togglePause();
  if (albumCatalogue.trackCount > 0) {
    playerState.paused = false;
    playMusicListRow(0);
  } else {
    logLine(u"Nothing to play: the library has no tracks");
  }
}

int32_t currentPosition() {
  const double sec = player() ? player()->position() : 0;
  if (!std::isfinite(sec)) return 0;
  return static_cast<int32_t>(std::clamp(sec, 0.0, 2147483647.0));
}

int64_t playerPositionUs() {
  const double sec = player() ? player()->position() : 0;
  if (!std::isfinite(sec)) return 0;
  return static_cast<int64_t>(std::clamp(sec, 0.0, 9.2e12) * 1e6);
}

void seekPlayer(int32_t sec) {
  if (verbose()) {
    const int32_t state = playerHost.engine ? static_cast<int32_t>(playerHost.engine->state()) : 0;
    logLine(u"playState %d %d", state, sec);
  }
  if (player()) player()->seek(static_cast<double>(sec));
}

void applySeek() {
  // Called both by seekTo and by player reports, so it does nothing unless a seek is waiting.
  if (!playerState.resumePending) return;
  if (playerState.paused) {
    seekPlayer(playerState.resumePosition);
  } else {
    pause();
    seekPlayer(playerState.resumePosition);
    // On platform 5.1 the paused report that follows starts playback again.
    if (playerState.platformMinorVersion > 1) {
      play();
      // On platform 5.1 the flag stays set instead, because the paused report uses it to know that
      // it must call play; that handler then clears it.
      playerState.resumePending = false;
    }
  }
  playerState.positionSec = playerState.resumePosition;
  ++playback.seekNumber;
  publishNow();
}

void seekTo(int32_t sec) {
  const int32_t length = playerState.trackLengthSec;
  sec = std::max(sec, 0);
  // With a length of 200, a request for 250 becomes 200 and one for -5 becomes 0.
  if (length > 0) sec = std::min(sec, length);
  playerState.resumePosition = sec;
  playerState.positionSec = sec;
  // The target and this flag must be set before applySeek, which reads the one and returns at once
  // without the other.
  playerState.resumePending = true;
  applySeek();
  showTimeText(sec);
}

void refreshMediaInfo() {
  PlaybackState& p = playback;
  PlayerEngine* engine = playerHost.engine;
  if (!engine) return;
  if (verbose()) logLine(u"PlayList: %d %d", p.trackPath.empty() ? 0 : 1, playerState.resumePending ? 1 : 0);
  if (!p.trackPath.empty()) {
    const double duration = engine->duration();
    if (std::isfinite(duration) && duration >= 0) {
      playerState.trackLengthSec = static_cast<int32_t>(std::min(duration, 2147483647.0));
    }
    if (p.tagsMissing) {
      auto item = [engine](const char16_t* name, std::u16string& into) {
        std::u16string value = engine->tag(name);
        if (!value.empty()) into = std::move(value);
      };
      item(u"Title", p.title);
      item(u"Album", p.album);
      item(u"Artist", p.artist);
      if (gHooks.showTrackTexts) gHooks.showTrackTexts(p.title, p.album, p.artist);
      p.tagsMissing = false;
    }
  }
  publishNow();
}

void nextTrack() {
  if (!haveCurrentTrack()) return;
  EndsDrag endsDrag;
  AlbumCatalogue& c = albumCatalogue;
  const int32_t q = c.playQueue.count();
  // Repeat track restarts the same file and leaves the queue position untouched.
  if (settings.repeatMode == 2) return restartTrack();
  // At the end of the queue, repeat album goes back to the start of the album; otherwise the queue
  // wraps to its first track.
  if (c.currentIndex >= q - 1) {
    if (settings.repeatMode == 1) {
      rewindToAlbumStart();
      openCurrent();
      showPictureIfAlways();
    } else {
      c.currentIndex = 0;
      c.currentTrack = c.playQueue.begin();
      openCurrent();
      enterNewAlbum();
    }
    return;
  }
  // The album index, the queue index and the iterator move together, and the album test below
  // relies on it. In an album of 10 tracks, index 9 becomes 10, which equals the count, so
  // currentTrack is already past that album.
  albumTrackIndex() += 1;
  c.currentIndex += 1;
  c.currentTrack = PathList::next(c.currentTrack);
  if (albumTrackIndex() == c.currentAlbumTracks.count()) {
    // A new album begins.
    if (settings.repeatMode == 1) {
      rewindToAlbumStart();  // back to the first track of the album just finished
      openCurrent();
      showPictureIfAlways();
    } else {
      openCurrent();
      enterNewAlbum();
    }
  } else {
    openCurrent();
    showPictureIfAlways();
  }
}

void previousTrack() {
  if (!haveCurrentTrack()) return;
  EndsDrag endsDrag;
  AlbumCatalogue& c = albumCatalogue;
  playerState.resumePending = false;
  // Read afresh from the player, since the stored value is only as recent as the last tick. Whole
  // seconds are compared: at 2.9 the value is 2 and the step back is made, at 3.0 the track
  // restarts.
  playerState.positionSec = currentPosition();
  if (verbose()) logLine(u"Prev %d", playerState.positionSec);
  if (playerState.positionSec > 2 || settings.repeatMode == 2) return restartTrack();
  if (settings.shuffleOn) return shuffleTrack();
  if (c.currentIndex > 0) {
    c.currentIndex -= 1;
    albumTrackIndex() -= 1;
    c.currentTrack = PathList::previous(c.currentTrack);
    openCurrent();
    // A negative album index means the step crossed the front of the album, so the list has to be
    // built anew for the one before.
    if (albumTrackIndex() < 0) {
      enterNewAlbum();  // the previous album
    } else {
      showPictureIfAlways();
    }
    return;
  }
  // Before the first track the queue wraps round to its last.
  c.currentTrack = PathList::previous(c.playQueue.end());
  c.currentIndex = c.playQueue.count() - 1;
  openCurrent();
  enterNewAlbum();
}

void shuffleTrack() {
  if (!haveCurrentTrack()) return;
  EndsDrag endsDrag;
  AlbumCatalogue& c = albumCatalogue;
  std::minstd_rand random(GetTickCount());
  if (settings.repeatMode != 0) {
    // k is an index within the album, so currentTrack goes back to the album's first track and
    // then k steps forward, which also brings currentIndex along.
    const int32_t k = drawOther(random, c.currentAlbumTracks.count(), albumTrackIndex());
    rewindToAlbumStart();
    stepCurrent(k);
    albumTrackIndex() = k;
    openCurrent();
    showPictureIfAlways();
    return;
  }
  // Without repeat the draw covers the whole queue, and the track is treated as the start of a new
  // album's display.
  const int32_t k = drawOther(random, c.playQueue.count(), c.currentIndex);
  c.currentIndex = k;
  c.currentTrack = c.playQueue.at(k);
  openCurrent();
  enterNewAlbum();
}

void nextAlbum() {
  if (!haveCurrentTrack()) return;
  EndsDrag endsDrag;
  AlbumCatalogue& c = albumCatalogue;
  const int32_t count = c.currentAlbumTracks.count();
  // Goes to the last track of the album so that nextTrack crosses into the next one. With 10
  // tracks and index 3 this is 6 steps, to index 9. With repeat album on, nextTrack returns to the
  // start of the same album.
  stepCurrent(count - albumTrackIndex() - 1);
  albumTrackIndex() = count - 1;
  // With repeat track the album's last track plays: the player still has
  // the track it came from open, so restarting that would leave it
  // playing something other than currentTrack.
  if (settings.repeatMode == 2) return openCurrent();
  nextTrack();
}

void previousAlbum() {
  if (!haveCurrentTrack()) return;
  EndsDrag endsDrag;
  AlbumCatalogue& c = albumCatalogue;
  rewindToAlbumStart();
  if (c.currentIndex > 0) {
    stepCurrent(-1);  // the last track of the previous album
    // The list must be rebuilt before its count is used: the next step goes back count - 1
    // entries, so for an album of 12 it makes 11 steps from the last track to the first.
    buildCurrentAlbumList(true);
    stepCurrent(-(c.currentAlbumTracks.count() - 1));
  } else {
    c.currentTrack = PathList::previous(c.playQueue.end());
    c.currentIndex = c.playQueue.count() - 1;
    buildCurrentAlbumList(false);
    rewindToAlbumStart();
  }
  openCurrent();
  showTrackAlbumPicture();
  syncAlbumFlow();
}

void advance() {
  // A seek meant for the track that ended or failed must not carry over to the next one.
  playerState.resumePending = false;
  if (settings.shuffleOn) {
    shuffleTrack();
  } else {
    nextTrack();
  }
}

void setVolume(int32_t volume) {
  PlayerEngine* engine = playerHost.engine;
  if (!engine) return;
  engine->setVolume(std::clamp(volume, 0, 100));
  if (const std::optional<int32_t> now = engine->volume()) playerState.volume = *now & 0xFF;
  publishNow();
}

void setRepeatMode(uint8_t mode) {
  if (mode > 2) return;
  settings.repeatMode = mode;
  saveByte(u"RepeatAlbum", mode);
  playerState.tickRedraw = true;
  queueNextTrack();  // the rules changed: so may the tracks that follow
  publishNow();
}

void setShuffle(bool on) {
  settings.shuffleOn = on ? 1 : 0;
  saveByte(u"PlayShuffle", settings.shuffleOn);
  playerState.tickRedraw = true;
  queueNextTrack();
  publishNow();
}

// Passes the current stamp, so a report without its own is never taken for one of an earlier
// track.
bool handlePlayerReport(WPARAM command) { return handlePlayerReport(command, reportTrackStamp); }

bool handlePlayerReport(WPARAM command, uint32_t stamp) {
  PlaybackState& p = playback;
  const bool platform51 = playerState.platformMinorVersion == 1;
  // The end of the track before, reported just before the next one was
  // opened (a Next already on its way): it is not about this track.
  if (command == kCmdReportMediaEnded && stamp != reportTrackStamp) {
    if (verbose()) logLine(u"Ended report of an earlier track passed over");
    return true;
  }
  switch (command) {
    case kCmdReportPaused:
      p.trackOpened = true;
      if (platform51) {
        refreshMediaInfo();
        if (playerState.resumePending) {
          if (!playerState.paused) play();
          playerState.resumePending = false;
        }
      }
      return true;
    case kCmdReportPlaying:
      p.trackOpened = true;
      p.failedInRow.clear();
      if (!playerState.paused) startPositionTimer();
      publishNow();
      return true;
    case kCmdReportBuffering:
      p.trackOpened = true;
      if (!platform51) {
        applySeek();
        refreshMediaInfo();
      }
      queueNextTrack();
      return true;
    case kCmdReportMediaEnded:
      if (!platform51 && p.trackLoaded) {
        if (p.trackOpened) {
          p.failedInRow.clear();
          advance();
        } else {
          trackFailed();
        }
      }
      return true;
    case kCmdReportPlayerError:
      if (stamp == reportTrackStamp && p.trackLoaded) playerCannotPlay();
      return true;
    case kCmdSecondPlayingReport:
      if (platform51) applySeek();
      return true;
    case kCmdStoppedReport:
      if (platform51) {
        if (p.justStarted) {
          p.justStarted = false;
        } else if (GetTickCount() - p.playStartTick > kStartGuardMs && p.trackLoaded) {
          advance();
        }
      }
      return true;
    default:
      return false;
  }
}

void queueNextTrack() {
  PlaybackState& p = playback;
  const AlbumCatalogue& c = albumCatalogue;
  std::vector<std::u16string> wanted;
  if (settings.gapless && !settings.shuffleOn && settings.repeatMode != 2 && p.trackLoaded && !p.playerFaultShown &&
      c.currentTrack != c.playQueue.end()) {
    for (PathList::Node n = c.currentTrack; static_cast<int>(wanted.size()) < kQueuedAhead;) {
      n = upcomingAfter(n);
      wanted.push_back(*n);
    }
  }
  if (wanted == p.queuedPaths) return;
  PlayerEngine* engine = playerHost.engine;
  if (!engine) return;
  // What is queued already and still wanted stays; the rest is queued anew.
  size_t keep = p.queuedPaths.size() <= wanted.size() &&
                        std::equal(p.queuedPaths.begin(), p.queuedPaths.end(), wanted.begin())
                    ? p.queuedPaths.size()
                    : 0;
  if (keep == 0 && !p.queuedPaths.empty()) {
    // The first has begun: its start is handled first, and the player
    // keeps them all until then.
    if (engine->clearQueue() != EngineResult::Ok) return;
    p.queuedPaths.clear();
  }
  for (size_t i = keep; i < wanted.size(); ++i) {
    if (engine->queueNext(wanted[i]) != EngineResult::Ok) break;
    p.queuedPaths.push_back(wanted[i]);
    if (verbose()) logLine(u"Queued %s", wanted[i].c_str());
  }
}

void positionTick() {
  queueNextTrack();
  playerState.positionSec = currentPosition();
  // A seek under way shows its own target.
  if (gHooks.showRunningTime && !pointerTrack.seekActive) gHooks.showRunningTime(playerState.positionSec);
  publishNow();
}

void playAlbumRow(int32_t row) {
  AlbumCatalogue& c = albumCatalogue;
  if (row < 0 || row >= c.currentAlbumTracks.count() || c.currentTrack == c.playQueue.end()) return;
  EndsDrag endsDrag;
  // Signed, so rows before the current one work too: from index 5 to row 2 gives -3.
  const int32_t delta = row - albumTrackIndex();
  stepCurrent(delta);
  albumTrackIndex() = row;
  playerState.resumePending = false;
  // Starts unpaused even when playback was paused, unlike openCurrent.
  playTrack(*c.currentAlbumTracks.at(row), 0, false);
  showPictureIfAlways();
}

void playMusicListRow(int32_t n) {
  if (n < 0 || n >= albumCatalogue.trackCount) return;
  saveText(u"LastFolder", settings.libraryRoot);
  playerState.resumePending = false;
  loadQueue(n);
}

void stopPlaybackForShutdown() {
  const AlbumCatalogue& c = albumCatalogue;
  if (settings.saveLastMusic) {
    const bool haveTrack = playback.trackLoaded && c.currentTrack != c.playQueue.end();
    saveResumeState(haveTrack ? std::u16string_view(*c.currentTrack) : std::u16string_view(),
                    playerState.paused, playerState.positionSec);
  }
  if (player()) player()->stop();
  saveText(u"CurrentTitle", u"");
  saveText(u"CurrentAlbum", u"");
  if (verbose()) logLine(u"Closing 1");
}

void setPicturePath(std::u16string_view path) {
  playback.picturePath = path;
  publishNow();
}

void publishNow() {
  const PlaybackState& p = playback;
  PublishedPlayback out = publishedPlayback();
  out.status = !p.trackLoaded        ? PublishedStatus::Stopped
               : playerState.paused ? PublishedStatus::Paused
                                    : PublishedStatus::Playing;
  out.title = p.title.empty() && p.trackLoaded ? fileNameTitle(p.trackPath) : p.title;
  out.artist = p.artist;
  out.album = p.album;
  out.trackPath = p.trackPath;
  out.lengthSec = playerState.trackLengthSec;
  out.positionSec = playerState.positionSec;
  out.artPath = p.picturePath;
  out.volume = playerState.volume;
  out.repeatMode = settings.repeatMode;
  out.shuffle = settings.shuffleOn != 0;
  out.trackNumber = p.trackNumber;
  out.seekNumber = p.seekNumber;
  const bool haveTracks = albumCatalogue.trackCount > 0 || !albumCatalogue.playQueue.empty();
  out.canPlay = p.trackLoaded || haveTracks;
  out.canPause = p.trackLoaded;
  out.canGoNext = p.trackLoaded && !albumCatalogue.playQueue.empty();
  out.canGoPrevious = out.canGoNext;
  out.canSeek = p.trackLoaded;
  publishPlayback(out);
  const bool playing = out.status == PublishedStatus::Playing;
  if (playing != gPublishedPlaying) {
    gPublishedPlaying = playing;
    if (gHooks.playingChanged) gHooks.playingChanged(playing);
  }
}

void playCatalogueTrack(std::u16string_view path, int32_t positionSec, bool paused) {
  // Cleared before the call, not after: playTrack sets the flag again for a non-zero position but
  // does not clear it for 0.
  playerState.resumePending = false;
  playTrack(path, positionSec, paused);
}

}  // namespace lumo
