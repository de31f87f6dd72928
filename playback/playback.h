// Playback control and the play queue: what the program does with the
// player engine. Opening, starting, pausing and seeking a track; walking
// the play queue (albumCatalogue.playQueue) by the repeat and shuffle
// rules; the player's reports, which come back as window commands; the
// published state ("Status", "CurrentTitle", and the media remote's view).
//
// The queue is the catalogue's: playQueue, currentTrack, currentIndex, and
// the current album, currentAlbumTracks with albumCatalogue.albumTrackIndex. An album is a
// folder, and playQueue runs folder by folder in the same order as
// currentAlbumTracks, so stepping currentTrack on while albumTrackIndex
// reaches the album's count means the next album has begun.
//
// The current album's list, its steps and the album-art flow's catching up
// are the lists' (library/lists.h); the album picture is the album-art
// lookup's (library/album_art.h). What playback sets off on the now-playing
// screen goes through PlaybackHooks.
//
// A track the player cannot play (broken, vanished, unreadable) is logged
// and skipped once; when every track that the repeat and shuffle rules can
// reach has failed in a row, playback stops instead of trying for ever.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/window_ids.h"
#include "platform/win_types.h"

namespace lumo {

// Playback's own state (the shared fields paused, positionSec,
// trackLengthSec, resumePosition and resumePending live in playerState;
// repeatMode and shuffleOn are the settings "RepeatAlbum" and
// "PlayShuffle").
struct PlaybackState {
  bool trackLoaded = false;     // a track was opened since start-up; never cleared
  uint32_t playStartTick = 0;   // tick count at the end of playTrack
  bool justStarted = false;     // consumed by the first stopped report (platform 5.1)
  bool tagsMissing = false;     // the tag lookup found nothing for this track
  // The player has opened the current track (it reported buffering, paused
  // or playing after playTrack). A media-ended report without it is a
  // track that could not be played.
  bool trackOpened = false;
  // Queue indexes that failed in a row since the last track that opened.
  std::vector<int32_t> failedInRow;
  // The texts of the current track.
  std::u16string title, artist, album;
  std::u16string trackPath;
  std::u16string picturePath;  // the album picture in use, "" = none
  uint32_t trackNumber = 0;    // counts opened tracks; 0 = none yet
  uint32_t seekNumber = 0;     // counts seeks
  // The player could not play (report 205): the now-playing screen shows
  // why until the next play.
  bool playerFaultShown = false;
  bool playerFaultNamed = false;  // logged and told playerFailed in this run
  // The tracks handed to the player to follow the current one
  // ("Gapless"), in order.
  std::vector<std::u16string> queuedPaths;
};
extern PlaybackState playback;

// The calls out of playback into the now-playing screen; an empty one does
// nothing.
struct PlaybackHooks {
  // The now-playing texts changed (an empty text clears its image).
  std::function<void(std::u16string_view title, std::u16string_view album,
                     std::u16string_view artist)>
      showTrackTexts;
  // The time display shows `sec`.
  std::function<void(int32_t sec)> showTime;
  // The position timer's tick, while no seek is under way: shows `sec`
  // when the display is on and the controls are shown (the screen decides).
  std::function<void(int32_t sec)> showRunningTime;
  // The "%d of %d" label of the current album.
  std::function<void(int32_t position, int32_t count)> showAlbumPosition;
  // A track start has shown its texts and its first time.
  std::function<void()> trackStarted;
  // The player cannot play at all (`why`: its audio output failed), the
  // first time in this run: the program says so where a person starting it
  // from a terminal sees it.
  std::function<void(std::u16string_view why)> playerFailed;
  // Music began or stopped playing (a track is loaded and not paused), as
  // published; told once for each change.
  std::function<void(bool playing)> playingChanged;
};
PlaybackHooks& playbackHooks();

// Back to the state of start-up (tests); clears the hooks too.
void resetPlayback();

// Opens `path` and starts it (unless startPaused) at startPosition seconds
// (0 = from the start). 1 on success, -1 when the player refused the file;
// then nothing changed.
int playTrack(std::u16string_view path, int32_t startPosition, bool startPaused);
// Pauses or resumes.
void togglePause();
// A play/pause request of the user, a remote or another program: with no
// track loaded yet the first track of the library starts (there is nothing
// to pause or resume), otherwise togglePause. Phone calls and the resume
// after them use togglePause itself, so they never start the library.
void playPauseRequest();
// Moves the player to resumePosition if resumePending.
void applySeek();
// The length (and, when the tags had nothing, the texts) from the player.
void refreshMediaInfo();

void nextTrack();
void previousTrack();
void shuffleTrack();
void nextAlbum();
void previousAlbum();
// What next means for every caller: clears resumePending, then the random
// track when shuffle is on, else the next one.
void advance();

// The player's position in whole seconds.
int32_t currentPosition();
// The same in microseconds, for the media remote (0 without a player).
int64_t playerPositionUs();
// Sets the player's position (whole seconds).
void seekPlayer(int32_t sec);
// Seeks to `sec` (limited to 0 … the length) the way key and touch seeking
// do: resumePosition, resumePending, applySeek.
void seekTo(int32_t sec);
// The player's volume, limited to 0..100; playerState.volume follows the
// player's own value.
void setVolume(int32_t volume);
// The repeat toggle's states (0 off, 1 the album, 2 the track; any other
// value is refused) and the shuffle toggle: the setting changes, is saved
// ("RepeatAlbum", "PlayShuffle") and is published. The screen's toggles
// and the media remote both go through these.
void setRepeatMode(uint8_t mode);
void setShuffle(bool on);

// The player's reports (commands 2, 3, 6, 8, 201, 204) by the platform's
// order of reports, and 205, the player that cannot play at all: playback
// stops (paused) on the current track instead of skipping, the reason is
// logged (once a run), handed to playerFailed (once) and shown in the
// artist's place on the now-playing screen (each time), and the next play
// tries again. Returns false for any other command.
bool handlePlayerReport(platform::WPARAM command);
// The same for a report stamped with the track that was open when the
// player made it (the command's lParam): a media-ended report of an
// earlier track is passed over.
bool handlePlayerReport(platform::WPARAM command, uint32_t stamp);
// The position timer's tick.
void positionTick();

// Gapless playback ("Gapless", on by default): the track that the end of
// the current one leads to by the repeat rules is handed to the player
// ahead of time, so that it follows without a gap; its start then runs
// through playTrack like any other (the screens, "CurrentTitle", the media
// remote and the resume state follow). Not with shuffle (its pick is drawn
// at the end) or repeat track (the track restarts). Done when a track has
// opened and on every position tick, so that a change of the rules
// (repeat, shuffle, a pick) replaces what was queued; setRepeatMode and
// setShuffle call it at once.
void queueNextTrack();

// Row `row` of the now-playing album list was picked.
void playAlbumRow(int32_t row);
// Row n of the music list was picked: the root is saved as "LastFolder" and
// the track starts through the catalogue (loadQueue).
void playMusicListRow(int32_t n);
// The album picture in use changed (the album-art lookup tells it).
void setPicturePath(std::u16string_view path);

// Shutdown: saves the resume state ("LastMusic", "LastPaused",
// "LastDuration") when "SaveLastMusic" is on, stops the player and empties
// "CurrentTitle" and "CurrentAlbum".
void stopPlaybackForShutdown();

// Sends the current state to the media remote (done by every operation
// above; exposed for start-up).
void publishNow();

// What the catalogue's calls (loadQueue, resumeLastTrack) do in playback:
// a new track starts, and the album picture of a folder is shown and kept
// as the media remote's art.
void playCatalogueTrack(std::u16string_view path, int32_t positionSec, bool paused);
void showFolderPicture(std::u16string_view folder);

}  // namespace lumo
