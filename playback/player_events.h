// The player's reports as window commands: each report of the player
// engine becomes a WM_COMMAND posted to the main window (class "Lumo"),
// where playback acts on it in message order, after the engine's call has
// returned. Each carries in lParam the track stamp the engine gave the
// report, so that a report still queued when the next track opens is
// known to be about the track before.
//
//   onPlayState(s)   posts s; for 1 (stopped) also 204; for 3 (playing)
//                    posts 201 after every second playing report of the
//                    run (playingReportCounter).
//   onMediaError     posts 8, the command of media ended.
//   onOutputError    posts 205: the player cannot play at all (no audio
//                    output); the engine's status() says why.
//
// UI thread only: the engine tells its listener there.
#pragma once

#include <cstdint>

#include "core/window_ids.h"
#include "platform/player_engine.h"

namespace lumo {

// Counts playing reports; starts at 1 when the program starts and is never
// reset (tests set it back). UI thread only.
extern uint8_t playingReportCounter;

// The stamp of the track the player has open, set by playback each time
// it hands the player a track; a report with another stamp is about a
// track before. UI thread only.
extern uint32_t reportTrackStamp;

class PlayerReports final : public platform::PlayerListener {
 public:
  void onPlayState(platform::TrackStamp stamp, platform::PlayState state) override;
  void onMediaError(platform::TrackStamp stamp) override;
  void onOutputError(platform::TrackStamp stamp) override;
};

// The one listener that playback gives the engine.
extern PlayerReports playerReports;

}  // namespace lumo
