/*
 * Each callback ends in postCommand, which queues a command with its track stamp; only
 * playingReportCounter carries over between callbacks.
 */
#include "playback/player_events.h"

#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

uint8_t playingReportCounter = 1;
uint32_t reportTrackStamp = 0;
PlayerReports playerReports;

namespace {

// The main window is looked up on every post, by class alone.
void postCommand(WPARAM id, TrackStamp stamp) {
  // With no main window the report is dropped, not kept.
  if (HWND main = FindWindow(u"Lumo", nullptr)) {
    PostMessage(main, WM_COMMAND, id, static_cast<LPARAM>(stamp));
  }
}

}  // namespace

void PlayerReports::onPlayState(TrackStamp stamp, PlayState state) {
  postCommand(static_cast<WPARAM>(static_cast<uint32_t>(state)), stamp);
  if (state == PlayState::Stopped) postCommand(kCmdStoppedReport, stamp);
  if (state == PlayState::Playing) {
    // Starting at 1, the first playing report lowers it to 0; the second posts the extra command
    // and restores 1.
    if (playingReportCounter == 0) {
      postCommand(kCmdSecondPlayingReport, stamp);
      playingReportCounter = 1;
    } else {
      --playingReportCounter;
    }
  }
}

// Arrives as an ordinary end; playback's trackOpened tells a failed track apart.
void PlayerReports::onMediaError(TrackStamp stamp) { postCommand(static_cast<WPARAM>(PlayState::MediaEnded), stamp); }

void PlayerReports::onOutputError(TrackStamp stamp) { postCommand(kCmdReportPlayerError, stamp); }

}  // namespace lumo
