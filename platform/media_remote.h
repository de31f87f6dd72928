// What the player publishes about itself to media remotes (MPRIS2 on the
// session bus, and through it BlueZ's AVRCP for headset buttons), and the
// commands such a remote posts to the main window.
//
// Playback fills the published state with publishPlayback(); the remote
// reads it and tells its clients what changed. Remote requests never act
// directly: they are WM_COMMAND messages posted to the main window and
// handled there in order:
//
//   play/pause toggle  101        next 102        previous 103
//   volume             304, lParam = volume 0..100
//   play               kCmdRemotePlayWanted  (401): the window turns it into
//                      101 only when playback is paused
//   pause, stop        kCmdRemotePauseWanted (402): into 101 only when it
//                      plays
//   seek by            kCmdRemoteSeekBy (403), lParam = offset in ms
//   set position       kCmdRemoteSetPosition (404), lParam = position in ms
//                      (the remote has checked that it names the current
//                      track)
//   set volume         kCmdRemoteSetVolume (411), lParam = volume 0..100,
//                      kept as the volume keys keep it ("MusicVolume")
//   set loop status    kCmdRemoteSetRepeat (412), lParam = repeat mode
//   set shuffle        kCmdRemoteSetShuffle (413), lParam = 0 or 1
// So a Play can never become a pause, whatever came before it in the queue.
//
// The remote itself (MPRIS2 with sd-bus, platform/mpris/) is started and
// stopped by the composition root.
//
// UI thread only (the bus is processed on the UI thread by the loop).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window_messages.h"
#include "platform/win_types.h"

namespace lumo::platform {

enum class PublishedStatus : uint8_t { Stopped, Playing, Paused };

struct PublishedPlayback {
  PublishedStatus status = PublishedStatus::Stopped;
  std::u16string title;
  std::u16string artist;
  std::u16string album;
  std::u16string trackPath;  // program path of the track, "" = none
  int32_t lengthSec = 0;
  int32_t positionSec = 0;
  std::u16string artPath;  // a program path of a picture file, "" = none
  int32_t volume = 0;      // 0..100
  uint8_t repeatMode = 0;  // 0 off, 1 the album, 2 the track ("RepeatAlbum")
  bool shuffle = false;    // "PlayShuffle"
  uint32_t trackNumber = 0;  // changes whenever another track is opened; 0 = none
  uint32_t seekNumber = 0;   // changes whenever playback jumped to another position
  // What a remote can ask for now.
  bool canPlay = false;
  bool canPause = false;
  bool canGoNext = false;
  bool canGoPrevious = false;
  bool canSeek = false;

  friend bool operator==(const PublishedPlayback&, const PublishedPlayback&) = default;
};

const PublishedPlayback& publishedPlayback();
// Replaces the published state and tells the listener what changed.
void publishPlayback(const PublishedPlayback& now);

// One listener (the running remote); null removes it.
using PlaybackListener =
    std::function<void(const PublishedPlayback& before, const PublishedPlayback& now)>;
void setPlaybackListener(PlaybackListener listener);

// Where a remote reads the position between two published updates: the
// player's own position in microseconds. Null (the default) answers the
// published positionSec.
using PositionSource = std::function<int64_t()>;
void setPositionSource(PositionSource source);
// The position now, in microseconds.
int64_t remotePositionUs();

}  // namespace lumo::platform
