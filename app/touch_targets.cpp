/*
 * Turns a press into armed state and a release into an action, with playerState.screenMode
 * choosing the handler for both halves. The press records what it hit in touchFlags, listFrame,
 * nowPlaying, pressedListRow, albumFlow or pointerTrack; the release compares that state with the
 * point where the finger came up, then acts. Slides between screens go through slideTo, which
 * needs the old frame still in the back buffer. syncScrollBounds copies list bounds and slider
 * places into the scrollers and sliderGeometry, and has to run again once the screen mode or a
 * list's contents change. Points arrive in logical pixels while row heights are screen pixels, so
 * the row arithmetic goes through the scale s().
 */
#include "app/touch_targets.h"

#include <algorithm>

#include "core/player_state.h"
#include "core/settings.h"
#include "core/window_ids.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "graphics/image_loader.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "library/paths.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"
#include "playback/playback.h"
#include "screens/album_flow.h"
#include "screens/album_pictures.h"
#include "screens/layout.h"
#include "screens/list_frame.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/progress.h"
#include "screens/screen_redraw.h"
#include "screens/skin.h"

namespace lumo {

using namespace lumo::platform;

TouchFlags touchFlags;

namespace {

TouchTargets gTargets;

// Screen pixels per logical pixel. It is held to at least 1 because it is used as a divisor, as in
// T() / s(), and a scale of 0 would divide by zero.
int32_t s() { return std::max<int32_t>(1, screenMetrics().scale); }
int32_t lw() { return playerState.logicalWidth; }
// The height of the top-bar image (43 px at scale 1).
int32_t T() { return skin.topBand.height > 0 ? skin.topBand.height : 43 * s(); }

const TouchRects& rects() { return layout.touch; }

// The minimise corner, on every screen before anything else.
bool minimiseCorner(int32_t x, int32_t y) {
  // True means the release is used up, even when minimise() decides to do nothing, so the callers
  // return at once and no target under the corner fires.
  if (!rects().minimiseCorner.contains(x, y)) return false;
  touchTargets().minimise();
  return true;
}

// A list that fits its view gets zero for all three bounds, whatever the builder left in the other
// fields of b.
void applyBounds(ListScroller& scroller, const ScrollBounds& b) {
  scroller.limit = b.fits ? 0 : b.limit;
  scroller.overMin = b.fits ? 0 : b.dragLimit;
  scroller.overMax = b.fits ? 0 : b.overshoot;
}

// The picture the now-playing screen shows: the album's, or the default.
const Surface& shownArt() { return albumPictures.shown ? albumSurfaces.albumArt : skin.defaultAlbumArt; }

// The slide from the screen now in the back buffer to the screen that
// `change` sets up. `forward` slides the new screen in from the right.
template <typename Change>
void slideTo(Change change, bool forward) {
  // The order matters: the old screen has to be captured before change() and the redraw overwrite
  // the back buffer. A backward slide passes the two captures in swapped order with direction 2.
  // Being static, the surfaces are shared by all calls made with the same callable type, so a
  // slide must not start inside another one.
  static Surface before, after;
  captureBackBuffer(before, display);
  change();
  beginFrame(display);
  drawCurrentScreen();
  endFrame(display);
  captureBackBuffer(after, display);
  // The captures hold the whole screens, bars and panel included.
  if (forward) slideScreens(before, after);
  else slideScreens(after, before, {.direction = 2});
}

// Row r of the album list on the now-playing screen at logical y, or -1.
int32_t albumRowAt(int32_t y) {
  // Rows start T() screen pixels plus o + 32 logical pixels down, the origin pressNowPlaying uses
  // for the highlight. With scale 1, T() 43, rows of 40 px and offset 0, y = 75 gives row 0 and y
  // = 115 gives row 1. Points above the first row are turned away beforehand, because integer
  // division rounds towards zero and would report them as row 0.
  const int32_t o = albumListScroller.offset;
  const int32_t R = screenMetrics().listRowHeight;
  if (R <= 0 || y < T() / s() + o + 32) return -1;
  const int32_t r = (s() * (y - o - 32) - T()) / R;
  return r < albumCatalogue.currentAlbumTracks.count() ? r : -1;
}

// The flow's track list: its width in px.
int32_t flowListWidth() { return listRows.albumList.width; }
// Two row heights lie above the first track. With scale 1, rows of 40 px and offset 0, y = 96
// gives (96 - 10 - 80) / 40 = 0 and y = 130 gives row 1. The test before the division uses o + 16
// where the division uses o + 10, so row 0 answers from y = 96 to 129.
int32_t flowRowAt(int32_t y) {
  const int32_t o = flowListScroller.offset;
  const int32_t R = screenMetrics().listRowHeight;
  if (R <= 0 || y < 2 * R / s() + o + 16) return -1;
  const int32_t r = (s() * (y - o - 10) - 2 * R) / R;
  return r < albumCatalogue.pickedAlbumTracks.count() ? r : -1;
}

// Row r of the album picked in the flow starts: the current album's row
// directly; another album's track is found in the play queue, walking from
// the current track towards where that album lies.
void playFlowRow(int32_t r) {
  AlbumCatalogue& c = albumCatalogue;
  PathList::Node picked = c.pickedAlbumTracks.at(r);
  if (picked == c.pickedAlbumTracks.end()) return;
  const std::u16string path = *picked;
  // Equal album indexes do not suffice: without a current track in the queue there is no playing
  // album whose row could be started directly.
  const bool sameAlbum = lists.albumFlowIndex == albumFlow.playingAlbumIndex &&
                         c.currentTrack != c.playQueue.end();
  if (sameAlbum) {
    playAlbumRow(r);
    return;
  }
  bool found = false;
  if (c.currentTrack != c.playQueue.end()) {
    // The walk goes one way and does not wrap. With album 5 playing at queue index 40 and album 3
    // picked, it steps back through 39, 38 and so on; i moves with n so that currentIndex still
    // matches currentTrack afterwards.
    const bool backwards = lists.albumFlowIndex < albumFlow.playingAlbumIndex;
    PathList::Node n = c.currentTrack;
    int32_t i = c.currentIndex;
    while (true) {
      if (equalsIgnoreCase(*n, path)) {
        found = true;
        break;
      }
      if (backwards) {
        // The first node is tested before stepping back, since there is nothing before begin().
        // The forward branch steps first and tests end() before the loop dereferences the node
        // again.
        if (n == c.playQueue.begin()) break;
        --n;
        --i;
      } else {
        ++n;
        ++i;
        if (n == c.playQueue.end()) break;
      }
    }
    // The queue itself is kept and only the current position moves, so the track index and node
    // are set before playback starts, and the picture and album list are then renewed for the new
    // folder.
    if (found) {
      c.currentTrack = n;
      c.currentIndex = i;
      playerState.resumePending = false;
      playTrack(*n, 0, false);
      showFolderPicture(folderOf(*n));
      buildCurrentAlbumList(false);
    }
  }
  // Reached with no current track and also when the walk met the end of the queue without a match.
  // Here n counts rows of allTracks, which is the index playMusicListRow is given, not a queue
  // index.
  if (!found) {
    // Nothing plays from this library yet: the track starts from the
    // music list, which copies the library into the queue.
    int32_t n = 0;
    for (const std::u16string& t : c.allTracks) {
      if (equalsIgnoreCase(t, path)) {
        playMusicListRow(n);
        break;
      }
      ++n;
    }
  }
  // The same-album path returns before this, where the two indexes are already equal.
  albumFlow.playingAlbumIndex = lists.albumFlowIndex;
}

}  // namespace

TouchTargets& touchTargets() { return gTargets; }
// The engine receives a pointer to an object that lives as long as the program, so it needs no
// release.
void installTouchTargets() { setGestureTargets(&gTargets); }

// Covers just touchFlags and the list row. The press flags in listFrame, nowPlaying and albumFlow
// are left to clearPressFlags.
void resetTouchTargets() {
  touchFlags = TouchFlags{};
  pressedListRow = PressedRow{};
}

void syncScrollBounds() {
  // The music list and the folder browser share musicScroller, so the screen mode decides whose
  // bounds it gets. Code that switches between them must set screenMode first and call this
  // afterwards.
  applyBounds(musicScroller,
              playerState.screenMode == ModeFolderBrowser ? lists.browserBounds : lists.musicBounds);
  applyBounds(albumListScroller, lists.currentAlbumBounds);
  applyBounds(flowListScroller, lists.albumListBounds);
  SliderGeometry& g = sliderGeometry;
  g.volumeBarX = layout.volumeBarX;
  g.volumeBarWidth = unitWidth(skin.volumeBarOn);
  g.seekKnobY = layout.seekKnobY;
  g.seekKnobHeight = skin.seekKnob.height;
  g.seekKnobWidth = skin.seekKnob.width;
  g.seekBarX = layout.seekBarX;
  g.seekBarWidth = unitWidth(skin.seekBarOn);
}

void requestQuit() {
  pointerTrack.dragging = false;
  // Without a main window no timer is set, and the call merely ends the drag.
  if (HWND w = playerState.mainWindow) SetTimer(w, kTimerQuit, 0);
}

// Every press, on any screen: while the quit question is up, only its two
// keys count.
void TouchTargets::press(int32_t x, int32_t y) {
  ListFrame& f = listFrame;
  if (f.quitDialogOpen) {
    // Both flags drop first, so a press beside the keys leaves neither armed. The return below
    // also keeps the list under the question from starting a drag or marking a row.
    f.okPressed = f.cancelPressed = false;
    if (rects().okKey.contains(x, y)) f.okPressed = true;
    else if (rects().cancelKey.contains(x, y)) f.cancelPressed = true;
    return;
  }
  // Runs before the handlers because they start drags, which should meet the bounds of the screen
  // now showing.
  syncScrollBounds();
  switch (playerState.screenMode) {
    case ModeNowPlaying: return pressNowPlaying(x, y);
    case ModeAlbumFlow: return pressFlow(x, y);
    default: return pressListScreen(x, y);
  }
}

void TouchTargets::release(int32_t x, int32_t y) {
  switch (playerState.screenMode) {
    case ModeNowPlaying: return releaseNowPlaying(x, y);
    case ModeAlbumFlow: return releaseFlow(x, y);
    default: return releaseListScreen(x, y);
  }
}

// Clears the flags of all screens, not just the current one, so the caller need not know where the
// press began. The rectangle in pressedListRow stays; it has no meaning while pressed is false,
// and the next row press replaces it.
void TouchTargets::clearPressFlags() {
  ListFrame& f = listFrame;
  f.switchKeyPressed = f.nowPlayingKeyPressed = f.quitKeyPressed = false;
  f.okPressed = f.cancelPressed = false;
  NowPlaying& np = nowPlaying;
  np.playPressed = np.forwardPressed = np.backwardPressed = false;
  np.albumRowPressed = false;
  touchFlags = TouchFlags{};
  pressedListRow.pressed = false;
  albumFlow.flowRowPressed = false;
  pointerTrack.volumeDrag = false;
}

bool TouchTargets::albumListOpen() const { return nowPlaying.albumListOpen; }
bool TouchTargets::flowListOpen() const { return albumFlow.flowListOpen; }
bool TouchTargets::rowPressed() const {
  return pressedListRow.pressed || nowPlaying.albumRowPressed || albumFlow.flowRowPressed;
}
// Dropping the highlight also disarms the rows of the album list and the flow list, whose releases
// ask for the flag before they play. The release on the two list screens does not look at it and
// relies on isTap and heldLongEnough.
void TouchTargets::highlightPressedRow(bool keep) {
  if (keep) return;
  pressedListRow.pressed = false;
  touchFlags.musicRowPressed = touchFlags.folderRowPressed = false;
  nowPlaying.albumRowPressed = false;
  albumFlow.flowRowPressed = false;
}

// The lumo:: prefix here and in the five methods below is required: the plain name would find the
// member function itself and recurse without end.
void TouchTargets::previousAlbum() { lumo::previousAlbum(); }
void TouchTargets::nextAlbum() { lumo::nextAlbum(); }
void TouchTargets::enterAlbumFlow(uint8_t orientation) { lumo::enterAlbumFlow(orientation); }
void TouchTargets::closeAlbumFlow() { lumo::closeAlbumFlow(); }
void TouchTargets::flowStepPrevious(int fast) { lumo::flowStepPrevious(fast); }
void TouchTargets::flowStepNext(int fast) { lumo::flowStepNext(fast); }

// Takes effect during the drag, while the setting is written once, by releaseNowPlaying when the
// drag ends.
void TouchTargets::volumeDragged(int32_t volume) { setVolume(volume); }

// Moves the displayed time and the knob and leaves playback where it is; the seek itself waits for
// the release in releaseNowPlaying.
void TouchTargets::seekDragged(int32_t positionSec, int32_t knobX) {
  showTime(positionSec);
  progress.progressKnobX = knobX;
}

// The corner does nothing where nothing could bring the window back (see
// minimiseKey); the tap is still taken by the corner.
void TouchTargets::minimise() {
  if (!panelCanRestoreMinimised(display)) return;
  // The fade comes first because it needs the display that the next call suspends; the window is
  // minimised last.
  fadeOutScreen(display, screenMetrics().hiResSkin ? 3 : 1);
  suspendDisplay(display);
  if (HWND w = playerState.mainWindow) windows().showWindow(w, SW_MINIMIZE);
}

// List screens ------------------------------------------------------------

void pressListScreen(int32_t x, int32_t y) {
  ListFrame& f = listFrame;
  const int32_t o = musicScroller.offset;
  if (y < layout.softKeyY) {
    if (playerState.screenMode == ModeFolderBrowser) {
      if (!rects().folderListArea.contains(x, y)) return;
      // The drag starts before the row tests, so a press above the first row, below the last one
      // or in the right-hand 40 logical pixels can still scroll the list though it highlights
      // nothing.
      startDrag(x, y, true);
      const int32_t R = screenMetrics().folderRowHeight;
      if (R <= 0 || y < o + 25) return;
      const int32_t r = ((y - o - 25) * s()) / R;
      if (r < lists.browserEntries && x < lw() - 40) {
        touchFlags.folderRowPressed = true;
        // Snaps the press to the top edge of the band to highlight, in screen pixels. With scale
        // 1, rows of 40 px and offset 0, y = 110 gives band 90 / 40 = 2 and top 80 + 20 = 100, so
        // the highlight runs from 100 to 140.
        const int32_t band = (s() * (y - o - 20)) / R;
        const int32_t top = R * band + s() * (o + 20);
        pressedListRow = PressedRow{true, 5 * s(), top, s() * (lw() - unitWidth(skin.folderArrow) - 5), top + R};
      }
    } else {
      if (!rects().musicListArea.contains(x, y)) return;
      startDrag(x, y, true);
      const int32_t R = screenMetrics().listRowHeight;
      if (R <= 0 || y < o + 50) return;
      const int32_t r = ((y - o - 50) * s()) / R;
      if (r < albumCatalogue.trackCount) {
        touchFlags.musicRowPressed = true;
        const int32_t band = (s() * (y - o - 20)) / R;
        const int32_t top = R * band + s() * (o + 20);
        pressedListRow = PressedRow{true, 0, top, playerState.screenWidth, top + R};
      }
    }
    return;
  }
  // Cleared first so that one press arms at most one key. The now-playing key can be armed only
  // while a track is loaded.
  f.switchKeyPressed = f.nowPlayingKeyPressed = f.quitKeyPressed = false;
  if (rects().browseKey.contains(x, y)) f.switchKeyPressed = true;
  else if (rects().quitKey.contains(x, y)) f.quitKeyPressed = true;
  else if (playback.trackLoaded && rects().nowPlayingKey.contains(x, y)) f.nowPlayingKeyPressed = true;
}

void releaseListScreen(int32_t x, int32_t y) {
  if (minimiseCorner(x, y)) return;
  ListFrame& f = listFrame;
  // While the question is up the release ends here, so a tap cannot reach the keys or rows
  // beneath. Cancel closes the question; OK leaves it open and starts the quit.
  if (f.quitDialogOpen) {
    if (f.okPressed && rects().okKey.contains(x, y)) requestQuit();
    else if (f.cancelPressed && rects().cancelKey.contains(x, y)) f.quitDialogOpen = false;
    f.okPressed = f.cancelPressed = false;
    return;
  }
  if (y >= layout.softKeyY) {
    if (f.switchKeyPressed && rects().browseKey.contains(x, y)) {
      // Read before the slide and captured by value, because the callable changes screenMode
      // itself.
      const bool toBrowser = playerState.screenMode == ModeMusicList;
      slideTo(
          [toBrowser] {
            if (toBrowser) {
              openFolderBrowser();
              playerState.screenMode = ModeFolderBrowser;
            } else {
              folderBrowserUp();
            }
            // Both lists use this scroller, so the offset of the list being left would otherwise
            // carry over. The bounds follow once the new mode and contents are in place.
            musicScroller.offset = 0;
            syncScrollBounds();
          },
          false);
    } else if (f.nowPlayingKeyPressed && rects().nowPlayingKey.contains(x, y)) {
      touchFlags.musicRowPressed = false;
      pressedListRow.pressed = false;
      slideTo(
          [] {
            playerState.screenMode = ModeNowPlaying;
            nowPlaying.albumRowPressed = false;
            albumListScroller.bouncing = false;
          },
          true);
    } else if (f.quitKeyPressed && rects().quitKey.contains(x, y)) {
      f.quitDialogOpen = true;
    }
  } else if (isTap(x, y) && heldLongEnough()) {
    // Rows are chosen by the release point, and only for a short movement held long enough. A
    // negative row from tapMusicList means no track was hit, and the screen stays.
    const int32_t o = musicScroller.offset;
    if (playerState.screenMode == ModeMusicList) {
      const int32_t row = tapMusicList(o, y);
      if (row >= 0) {
        pressedListRow.pressed = false;
        slideTo(
            [row] {
              playMusicListRow(row);
              nowPlaying.controlsShown = false;
              nowPlaying.albumListOpen = false;
              playerState.screenMode = ModeNowPlaying;
            },
            true);
      }
    } else {
      tapFolderBrowser(o, x, y);
      // The tap may have changed what the browser lists, so the bounds are taken again.
      syncScrollBounds();
    }
  }
  pointerTrack.pressX = pointerTrack.pressY = 0;
  touchFlags.musicRowPressed = touchFlags.folderRowPressed = false;
  pressedListRow.pressed = false;
  f.switchKeyPressed = f.nowPlayingKeyPressed = f.quitKeyPressed = false;
}

// Now playing ---------------------------------------------------------------

void pressNowPlaying(int32_t x, int32_t y) {
  NowPlaying& np = nowPlaying;
  const int32_t sc = s();
  // The order of the tests decides between overlapping targets: seek knob, seek bar, top strip,
  // volume, then the picture area and the buttons. The knob can be grabbed with the album list
  // open, while the bar answers only with it closed.
  if (np.controlsShown) {
    if (seekKnobZone(progress.progressKnobX).contains(x, y)) {
      pointerTrack.seekActive = true;
      pointerTrack.lastSeekX = 0;
      return;
    }
    // A tap on the bar moves the knob there.
    if (!np.albumListOpen && rects().seekBarZone.contains(x, y)) return pressSeekBar(x, y);
  }
  // The top 49 logical pixels arm corners and start no drag. releaseNowPlaying splits the screen
  // at the same height, so the two numbers must stay equal.
  if (y <= 49) {
    if (rects().leftCorner.contains(x, y)) touchFlags.leftCornerPressed = true;
    else if (rects().rightCorner.contains(x, y)) touchFlags.rightCornerPressed = true;
    return;
  }
  // The volume bar's zone is a row high: its top rows lie over the bottom
  // buttons' lowest ones, where the knob itself takes the press and the
  // buttons keep the rest.
  if (!settings.noSoftKey && y >= volumeZoneTop()) {
    const bool onButton = rects().playButton.contains(x, y) || rects().nextButton.contains(x, y) ||
                          rects().previousButton.contains(x, y);
    if (volumeKnobZone(np.volumeKnobX).contains(x, y)) {
      pointerTrack.volumeDrag = true;
      return;
    }
    if (!onButton && rects().volumeBarZone.contains(x, y)) return pressVolumeBar(x, y);
  }
  // volumeKnobY is in screen pixels and y is logical, hence the division.
  if (y > layout.volumeKnobY / sc) return;
  // With noSoftKey set there are no buttons or volume bar to press, so the picture area takes this
  // branch at any height and the button tests below are not reached.
  if (y <= layout.softKeyBarTop || settings.noSoftKey) {
    if (np.controlsShown && !np.albumListOpen) {
      if (rects().repeatToggle.contains(x, y)) touchFlags.repeatPressed = true;
      else if (rects().shuffleToggle.contains(x, y)) touchFlags.shufflePressed = true;
      // Leaves before startDrag, so a press on a toggle cannot turn into a drag.
      if (touchFlags.repeatPressed || touchFlags.shufflePressed) return;
    }
    if (rects().nowPlayingArea.contains(x, y)) {
      startDrag(x, y, false);
      if (np.albumListOpen) {
        const int32_t r = albumRowAt(y);
        if (r >= 0) {
          np.albumRowPressed = true;
          // The inverse of albumRowAt, in screen pixels: with scale 1, T() 43, offset 0, rows of
          // 40 px and r = 2 this is 43 + 32 + 80 = 155, and albumRowAt(155) gives 2 again.
          np.albumRowPressedY = T() + sc * (albumListScroller.offset + 32) + screenMetrics().listRowHeight * r;
        }
      }
    }
    return;
  }
  if (rects().playButton.contains(x, y)) np.playPressed = true;
  else if (rects().nextButton.contains(x, y)) np.forwardPressed = true;
  else if (rects().previousButton.contains(x, y)) np.backwardPressed = true;
}

void releaseNowPlaying(int32_t x, int32_t y) {
  if (minimiseCorner(x, y)) return;
  NowPlaying& np = nowPlaying;
  PointerTrack& p = pointerTrack;
  const int32_t sc = s();
  if (p.seekActive) {
    p.seekActive = false;
    const int32_t K = skin.seekKnob.height;
    // The seek is carried out only if the finger comes up near the bar's height. With a knob 20 px
    // high at 300 and scale 1, y from 281 to 339 counts; elsewhere the release ends the drag
    // without seeking.
    if (layout.seekKnobY - K < y * sc && y * sc < layout.seekKnobY + 2 * K) {
      playerState.resumePending = true;
      playerState.positionSec = playerState.resumePosition;
      applySeek();
    }
    return;
  }
  if (y > 49) {
    if (p.volumeDrag) {
      p.volumeDrag = false;
      saveNumber(u"MusicVolume", static_cast<uint32_t>(playerState.volume));
    } else if (y > layout.softKeyBarTop && !settings.noSoftKey) {
      if (np.playPressed && rects().playButton.contains(x, y)) playPauseRequest();
      else if (np.forwardPressed && rects().nextButton.contains(x, y)) advance();
      else if (np.backwardPressed && rects().previousButton.contains(x, y)) previousTrack();
      np.playPressed = np.forwardPressed = np.backwardPressed = false;
    } else {
      if (np.controlsShown && !np.albumListOpen && (touchFlags.repeatPressed || touchFlags.shufflePressed)) {
        if (touchFlags.repeatPressed && rects().repeatToggle.contains(x, y)) {
          // Steps 0, 1, 2 and back to 0; a stored value above 2 also returns to 0.
          setRepeatMode(static_cast<uint8_t>(settings.repeatMode >= 2 ? 0 : settings.repeatMode + 1));
        } else if (touchFlags.shufflePressed && rects().shuffleToggle.contains(x, y)) {
          setShuffle(!settings.shuffleOn);
        }
        // Once a toggle was armed the release is used up, even if the finger left it, so sliding
        // off a toggle cancels it and does not show or hide the controls.
        touchFlags.repeatPressed = touchFlags.shufflePressed = false;
        return;
      }
      if (p.dragging && isTap(x, y)) {
        const int32_t r = albumRowAt(y);
        // A tap with the album list open plays the row or does nothing; with the list closed it
        // shows or hides the controls.
        if (np.albumRowPressed && heldLongEnough() && r >= 0) {
          playAlbumRow(r);
        } else if (!np.albumListOpen && heldLongEnough()) {
          np.controlsShown = !np.controlsShown;
          if (np.controlsShown) {
            // While a track plays the stored position may lag behind, so it is read afresh before
            // the time is shown. When paused, the stored position is used as it is.
            if (!playerState.paused && playback.trackLoaded) playerState.positionSec = currentPosition();
            showTime(playerState.positionSec);
          }
        }
      }
      np.albumRowPressed = false;
      p.dragging = false;
    }
    return;
  }
  if (touchFlags.leftCornerPressed && rects().leftCorner.contains(x, y)) {
    slideTo(
        [] {
          // The mode is set first because syncScrollBounds picks the music list's bounds by it,
          // and those bounds should be in place before the list is scrolled.
          playerState.screenMode = ModeMusicList;
          syncScrollBounds();
          scrollMusicListToCurrentTrack();
        },
        false);
  } else if (touchFlags.rightCornerPressed && rects().rightCorner.contains(x, y)) {
    // The rows are drawn when first needed and kept while the flag stays set. They are one face of
    // the flip in both directions, so they must exist before either call.
    if (!np.albumRowsRendered) {
      renderCurrentAlbumRows();
      np.albumRowsRendered = true;
    }
    const Surface& art = shownArt();
    const int32_t rowsY = albumRowsY(T() + sc * (albumListScroller.offset + 32));
    if (!np.albumListOpen) flipNowPlaying(art, layout.albumArtY, np.currentAlbumRows, rowsY, 1, true, false, false);
    else flipNowPlaying(np.currentAlbumRows, rowsY, art, layout.albumArtY, 2, false, true, false);
    syncScrollBounds();
  } else {
    // No corner fired: a second tap soon after the first opens the flow
    // upright.
    if (isDoubleTap(x, y)) {
      lumo::enterAlbumFlow(0);
      p.dragging = false;
    } else {
      rememberTap(x, y);
    }
  }
}

// Album-art flow --------------------------------------------------------------

void pressFlow(int32_t x, int32_t y) {
  AlbumFlow& f = albumFlow;
  if (f.flowListOpen && flowListColumn(flowListWidth()).contains(x, y)) {
    const int32_t r = flowRowAt(y);
    if (r >= 0) {
      const int32_t R = screenMetrics().listRowHeight;
      const int32_t Wl = flowListWidth();
      // The list is centred: 480 px on an 800 px screen starts at 160. The highlight's top skips
      // two row heights, matching flowRowAt.
      const int32_t left = (playerState.screenWidth - Wl) / 2;
      const int32_t top = s() * (flowListScroller.offset + 10) + R * (r + 2);
      f.flowRowPressed = true;
      f.rowX1 = left;
      f.rowY1 = top;
      f.rowX2 = left + Wl;
      f.rowY2 = top + R;
    }
  }
  // Runs for a press anywhere, rows included, because releaseFlow accepts a tap only while
  // dragging is set.
  startDrag(x, y, false);
}

void releaseFlow(int32_t x, int32_t y) {
  if (minimiseCorner(x, y)) return;
  AlbumFlow& f = albumFlow;
  PointerTrack& p = pointerTrack;
  // The strip is tested before the track list and the cover, so a tap there closes the flow or is
  // remembered and does nothing else.
  if (rects().flowBottomStrip.contains(x, y)) {
    if (isDoubleTap(x, y)) lumo::closeAlbumFlow();
    else rememberTap(x, y);
  } else if (p.dragging && isTap(x, y)) {
    if (f.flowRowPressed && heldLongEnough() && y >= flowListScroller.offset + 16) {
      const int32_t r = flowRowAt(y);
      if (r >= 0) playFlowRow(r);
    }
    if (f.flowListOpen) {
      const Rect rows = flowListRows(flowListWidth(), albumListHeight(), flowListScroller.offset);
      // Both the press and the release have to lie outside the rows, so a finger that slips off a
      // track does not close the list.
      if (heldLongEnough() && !rows.contains(x, y) && !rows.contains(p.pressX, p.pressY)) {
        const FlowSlot& m = middleSlot();
        flipNowPlaying(listRows.albumList, albumListRowsY(s() * (flowListScroller.offset + 16)), m.tile, m.y, 2, false,
                       false, true);
        f.flowListOpen = false;
      }
    } else if (heldLongEnough()) {
      FlowSlot& m = middleSlot();
      const auto [cover, left, right] = flowZones(m.x, m.y);
      if (cover.contains(x, y) && cover.contains(p.pressX, p.pressY)) {
        // The list has to be built before the flip, which shows it as the second face. Its length
        // may differ from the last album's, so the offset returns to 0 and the bounds are renewed.
        buildAlbumTrackList(m, lists.albumFlowIndex);
        flowListScroller.offset = 0;
        syncScrollBounds();
        flipNowPlaying(m.tile, m.y, listRows.albumList, albumListRowsY(s() * 16), 1, false, false, true);
        // Movement gathered before the flip is dropped so that it does not act on the list just
        // opened.
        resetAccumulators();
        f.flowListOpen = true;
      } else if (left.contains(x, y) && left.contains(p.pressX, p.pressY)) {
        lumo::flowStepPrevious(0);
      } else if (right.contains(x, y) && right.contains(p.pressX, p.pressY)) {
        lumo::flowStepNext(0);
      }
    }
  }
  p.dragging = false;
}

}  // namespace lumo
