/*
 * Draws the now-playing panel a frame at a time and prepares the surfaces it copies from. A track
 * change renders its texts once, with the lines the top band has room for shared out among them.
 * Each frame then draws either the album picture or the track list, the fading controls, and last
 * the bars on top. Fades advance by one step inside the drawing itself, so the state in nowPlaying
 * changes with every frame drawn. The track list is held as a window of rows, which is rendered
 * again during drawing when scrolling leaves it.
 */
#include "screens/now_playing.h"

#include <algorithm>
#include <string>

#include "core/gestures.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "graphics/transforms.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "library/paths.h"
#include "library/row_window.h"
#include "library/shared_media_file_reader.h"
#include "library/tag_reader.h"
#include "screens/album_pictures.h"
#include "screens/layout.h"
#include "screens/list_rows.h"
#include "screens/progress.h"
#include "screens/skin.h"

namespace lumo {

NowPlaying nowPlaying;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

uint8_t orientation() { return playerState.drawOrientation; }

// Draws in the drawing orientation: x, y (px), mode, level, and the width
// and first source column of a part of the picture.
int draw(const Surface& src, int32_t x, int32_t y, uint32_t mode, uint32_t level, int32_t w = 0,
         int32_t srcX = 0) {
  return drawSurface(
      src, &display,
      {.x = x, .y = y, .w = w, .srcX = srcX, .mode = mode, .level = level, .orientation = orientation()});
}

// One frame's step of a fade. The test against top - step makes a rise end exactly on top: with
// step 8 and top 32, 25 goes to 32 and not 33. A fall goes to 0 from below floorBelow, where the
// unsigned subtraction could wrap, and from above ceilAbove. The callers need top to be at least
// step.
uint32_t stepFade(uint32_t old, bool wanted, uint32_t step, uint32_t top, uint32_t floorBelow,
                  uint32_t ceilAbove) {
  if (wanted) return old > top - step ? top : old + step;
  return (old < floorBelow || old > ceilAbove) ? 0 : old - step;
}

const Surface& shownArt() {
  if (albumPictures.shown) return albumSurfaces.albumArt;
  return skin.defaultAlbumArt;
}

const Surface& shownArtSmall() {
  if (albumPictures.shown) return albumSurfaces.albumArtSmall;
  return skin.defaultAlbumArtSmall;
}

// A single-size picture at (x, y) units, a px further right: x, y, mode,
// level, and the width and first source column in the picture's units.
int drawUnits(const Surface& src, int32_t a, int32_t x, int32_t y, uint32_t mode, uint32_t level, int32_t w = 0,
              int32_t srcX = 0) {
  return drawUnitPicture(
      src, a, {.x = x, .y = y, .w = w, .srcX = srcX, .mode = mode, .level = level, .orientation = orientation()});
}

int drawBars(int32_t a) {
  NowPlaying& np = nowPlaying;
  const int32_t W = playerState.screenWidth;
  const int32_t LW = playerState.logicalWidth;
  // Off-screen frames return before the fade is stepped, so a fade halfway through waits there
  // until the panel is back in view.
  if (a <= -W) return 1;
  if (!np.overlayShown && np.overlayFade == 0) return 1;
  const uint32_t f = np.overlayFade;
  const int32_t s = std::max<int32_t>(1, screenMetrics().scale);
  const int32_t T = skin.topBand.height;
  // The band stops at level 20 while the texts and buttons go on to 32, so its levels over a full
  // rise are 0, 8, 16, 20, 20.
  int result = draw(skin.topBand, a, 16 * s, DrawBlend, std::min<uint32_t>(f, 20));

  // The three texts are stacked as one block, centred in the band: with T = 43 and heights adding
  // up to 30, d is 6, then 22 at scale 1 once the band's own top is added. A block taller than the
  // band starts at the band's top instead of above it.
  int32_t d = (T - (np.albumText.height + np.artistText.height + np.titleText.height)) / 2;
  if (d < 0) d = 0;
  d += 16 * s;
  draw(np.artistText, a + centredTextX(np.artistText), d, DrawKeyed, f);
  draw(np.titleText, a + centredTextX(np.titleText), d + np.artistText.height, DrawKeyed, f);
  draw(np.albumText, a + centredTextX(np.albumText), d + np.artistText.height + np.titleText.height,
       DrawKeyed, f);

  // Both corner buttons come from one picture: the left one is its columns 0 to 36, the right one
  // the 33 columns from 37 on. With the track list open, the small cover takes the right button's
  // place.
  drawUnits(skin.smallButtons, a, 0, 21, DrawKeyed, f, 37, 0);
  if (np.albumListOpen) {
    draw(shownArtSmall(), a + W - 35 * s, 21 * s, DrawCopy, f);
  } else {
    drawUnits(skin.smallButtons, a, LW - 35, 21, DrawKeyed, f, 33, 37);
  }

  if (!settings.noSoftKey) {
    const int32_t B = layout.softKeyBarTopPx;
    draw(skin.bottomBand, a, B, DrawBlend, std::min<uint32_t>(f, 15), W);
    const Surface& play = playerState.paused ? skin.playButton : skin.pauseButton;
    draw(skin.nextButton, a + layout.nextButtonX, B, DrawCopy, f);
    draw(skin.previousButton, a + layout.previousButtonX, B, DrawCopy, f);
    draw(play, a + layout.playButtonX, B, DrawCopy, f);
    const Surface& glow = skin.pressedGlow;
    // Centres the glow on a button of another size; a glow of 60 over a button of 40 starts 10 px
    // to its left. It has to follow the buttons, which would otherwise be drawn over it.
    const auto glowOn = [&](const Surface& button, int32_t x) {
      draw(glow, x + (button.width - glow.width) / 2 + a, B + (button.height - glow.height) / 2, DrawCopy, f);
    };
    if (np.playPressed) glowOn(play, layout.playButtonX);
    if (np.forwardPressed) glowOn(skin.nextButton, layout.nextButtonX);
    if (np.backwardPressed) glowOn(skin.previousButton, layout.previousButtonX);

    const int32_t VX = layout.volumeBarX;
    const int32_t VY = layout.volumeBarY;
    // The lit length of the bar in picture units, multiplied before the division to keep the
    // precision: 120 units at volume 50 give 60.
    const int32_t V = unitWidth(skin.volumeBarOn) * std::clamp(playerState.volume, 0, 100) / 100;
    const int32_t kw = skin.volumeKnob.width;
    drawUnits(skin.volumeBarOff, a, VX, VY, DrawKeyed, std::min<uint32_t>(f, 20));
    // Width 0 is what the calls for a whole picture pass, so volume 0 has to skip this draw rather
    // than ask for a width of 0.
    if (V > 0) drawUnits(skin.volumeBarOn, a, VX, VY, DrawKeyed, std::min<uint32_t>(f, 30), V);
    // The knob's centre on the bar's end, in whole units of the scale.
    np.volumeKnobX = s * (VX + V - kw / (2 * s));
    result = draw(skin.volumeKnob, a + np.volumeKnobX, layout.volumeKnobY, DrawKeyed, f);
  }
  // Stepped after drawing, so this frame used the old level. A rise goes 0, 8, 16, 24, 32; once
  // hidden and back at 0, the early return above ends the work.
  np.overlayFade = stepFade(f, np.overlayShown, 8, 32, 8, 40);
  return result;
}

int drawContent(int32_t a) {
  NowPlaying& np = nowPlaying;
  const int32_t W = playerState.screenWidth;
  if (a <= -W) return 1;
  const int32_t s = std::max<int32_t>(1, screenMetrics().scale);
  const int32_t T = skin.topBand.height;
  const int32_t O = albumListScroller.offset;
  if (np.albumListOpen) {
    const int32_t listY = T + s * (O + 32);
    // May render the rows again and move the window, so it comes before anything is drawn from
    // currentAlbumRows.
    const int32_t rowsY = albumRowsY(listY);
    draw(np.currentAlbumRows, a, rowsY, DrawCopy, 32);
    if (np.albumRowPressed) {
      const int32_t R = screenMetrics().folderRowHeight;
      selectBrush(&skin.blueBrush);
      fillRectOriented(a, np.albumRowPressedY, a + W, np.albumRowPressedY + R, 32, orientation());
      // The fill has covered the row, so its strip is drawn once more, keyed, over the blue. srcY
      // turns the screen position into one within the held rows: with rowsY = 75 and the highlight
      // at 131, the strip starts at source row 56.
      drawSurface(np.currentAlbumRows, &display,
                  {.x = a,
                   .y = np.albumRowPressedY,
                   .h = R,
                   .srcY = np.albumRowPressedY - rowsY,
                   .mode = DrawKeyed,
                   .orientation = orientation()});
    }
    // Negative when no row is to be marked. The mark is placed from the list's first row, not from
    // rowsY, since k counts from the start of the album and not of the window.
    const int32_t k = albumCatalogue.albumTrackIndex;
    if (k >= 0) {
      const Surface& mark = playerState.paused ? skin.smallPause : skin.smallPlay;
      const int32_t R = screenMetrics().folderRowHeight;
      // A row taller than 28·s (a finger apart on a wide panel) moves its
      // texts down by a quarter of the extra height; the mark follows them.
      const int32_t e = (R - 28 * s) / 4;
      // At scale 2 the mark is the scale-1 picture, centred in its doubled
      // place; at the others it is the picture of the scale.
      if (s == 2 && screenMetrics().pictureZoom == 1) draw(mark, a + 46, k * R + 2 * O + T + 74 + e, DrawCopy, 32);
      else draw(mark, a + 18 * s, T + k * R + s * (O + 37) + e, DrawCopy, 32);
    }
  } else {
    draw(shownArt(), a + layout.albumArtX, layout.albumArtY, DrawCopy, 32);
    draw(albumSurfaces.albumArtReflection, a + layout.albumArtX, layout.albumArtBottom, DrawCopy, 32);
    if (np.controlsShown || np.controlsFade > 0) {
      const uint32_t c = np.controlsFade;
      if (c > 0) {
        selectBrush(&skin.blackBrush);
        // A strip as high as the top band and directly beneath it: at scale 1 with T = 43 it runs
        // from 59 to 102.
        fillRectOriented(a, T + 16 * s, W, 2 * (T + 8 * s), std::min<uint32_t>(c, 14), orientation());
        const int32_t rw = skin.repeatFrameWidth;
        const int32_t sw = skin.shuffleFrameWidth;
        // The frames lie side by side in the picture, and the mode picks one by its first column;
        // modes above 2 show the third frame.
        draw(skin.repeatToggle, a, layout.repeatShuffleY, DrawKeyed, c, rw, rw * std::min<int32_t>(settings.repeatMode, 2));
        draw(skin.shuffleToggle, a + layout.shuffleX, layout.repeatShuffleY, DrawKeyed, c, sw,
             settings.shuffleOn ? sw : 0);
        drawProgressBar(a, c);
      }
      // Stepped at level 0 too, though nothing was drawn: that is how a fade-in leaves 0. It
      // stands still while the track list is open.
      np.controlsFade = stepFade(c, np.controlsShown, 5, 30, 5, 35);
    }
  }
  return drawBars(a);
}

}  // namespace

TrackTextLines trackTextLines(int32_t bandLines, bool title, bool artist, bool album) {
  TrackTextLines l{title ? 1 : 0, artist ? 1 : 0, album ? 1 : 0};
  int32_t spare = bandLines - l.title - l.artist - l.album;
  // The order sets who gets the spare lines: the first text present takes them all and leaves 0
  // for the rest. Five lines with all three texts give title 3, artist 1, album 1. With fewer
  // lines than texts the spare is negative, and each text still keeps its one line.
  for (int32_t* lines : {&l.title, &l.album, &l.artist}) {
    if (*lines == 0) continue;
    *lines += std::max(0, spare);
    spare = 0;
  }
  return l;
}

void setTrackTexts(std::u16string_view title, std::u16string_view artist, std::u16string_view album) {
  NowPlaying& np = nowPlaying;
  const ScreenMetrics& m = screenMetrics();
  const int32_t h = m.textHeight;
  const int32_t lineHeight = textLineHeight(h, 400);
  // A line height of 0 must not reach the division; the texts then get one line each.
  const int32_t bandLines = lineHeight > 0 ? skin.topBand.height / lineHeight : 0;
  const TrackTextLines lines = trackTextLines(bandLines, !title.empty(), !artist.empty(), !album.empty());
  const auto render = [&](Surface& dst, std::u16string_view text, uint32_t format, bool wrap, TextRoom room) {
    if (text.empty()) {
      // Only the size is cleared, not the pixels. The zero height keeps a missing text from taking
      // room in the block drawBars centres.
      dst.width = dst.height = 0;
      dst.hasAlpha = false;
      return;
    }
    // A string of its own, because a view need not end in a null character and the renderer is
    // given a plain pointer.
    const std::u16string shown = screenText(text);
    // The box leaves the two corner buttons (37 units) free at both sides.
    renderTextInRoom(
        dst, display, shown.c_str(),
        {.fontHeight = h, .textColour = kWhite, .format = format, .wrapToScreen = wrap, .extraWidth = -74 * m.scale},
        room);
  };
  render(np.titleText, title, kTextCentre | kTextWordBreak, true, TextRoom{lines.title, 0});
  render(np.artistText, artist, kTextCentre | kTextWordBreak, true, TextRoom{lines.artist, 0});
  render(np.albumText, album, kTextCentre | kTextWordBreak, true, TextRoom{lines.album, 0});
  render(np.titleLineText, title, kTextLeftTop, false, TextRoom{1, flowCaptionWidth()});
}

void showTrackTexts(std::u16string_view trackPath) {
  TrackTags tags;
  // Without a reader the tags stay empty: the title then comes from the file name, and artist and
  // album take no lines in the band.
  if (MediaFileReader* reader = sharedMediaFileReader()) {
    reader->openFile(trackPath);
    reader->trackInfo(trackPath, tags);
    reader->closeFile();
  }
  if (tags.title.empty()) tags.title = fileNameTitle(trackPath);
  setTrackTexts(tags.title, tags.artist, tags.album);
}

// Draws the bars as well, since drawContent ends with them. Calling drawNowPlayingBars in the same
// frame would step their fade twice.
int drawNowPlayingContent(int32_t a) { return drawContent(a); }

int drawNowPlayingBars(int32_t a) { return drawBars(a); }

namespace {

// The rows span the screen in the frame it is laid out in, which is the
// panel's own at every device orientation.
int32_t albumRowsWidth() { return playerState.screenWidth; }

// Renders the rows of the current album list from `first` on, as many as
// its window holds (all of them for an ordinary album).
void renderAlbumRowWindow(int32_t first) {
  NowPlaying& np = nowPlaying;
  const int32_t s = screenMetrics().scale;
  const int32_t R = screenMetrics().folderRowHeight;
  const int32_t W = albumRowsWidth();
  PathList& tracks = albumCatalogue.currentAlbumTracks;
  const int32_t n = tracks.count();
  const int32_t held = heldListRows(n, W, R);
  // albumRowsY reads this right after rendering to place the surface, so it must name the first
  // row of the new window.
  np.albumRowsFirst = first;
  Surface& rows = np.currentAlbumRows;
  if (skin.albumRowBack.pixels && n > 0) {
    // The background is scaled for the height of the whole list and only the window's part is
    // made, so it runs on unbroken from one window to the next.
    scaleSurfaceRows(rows, skin.albumRowBack, W, R * n, R * first, R * held);
  } else if (reserveSurface(rows, W, R * held, false)) {
    std::fill(rows.pixels, rows.pixels + static_cast<size_t>(W) * R * held, 0);
  }
  if (!rows.pixels || n == 0) return;
  // One scratch surface for number, title and time; each must be composed into the row before the
  // next is rendered.
  Surface text;
  const int32_t half = R / 2;
  PathList::Node path = tracks.at(first);
  for (int32_t k = first; k < first + held && path != tracks.end(); ++k, ++path) {
    // Rows are placed from the window's start but numbered from the album's: with first = 200 and
    // R = 28, k = 203 lies at y = 90 and shows 204.
    const int32_t y = 6 + (k - first) * R;
    const std::string digits = std::to_string(k + 1);
    const std::u16string number(digits.begin(), digits.end());
    renderText(text, display, number.c_str(),
               {.fontHeight = 14 * s, .weight = 500, .textColour = kWhite, .format = kTextLeftTop});
    composeSurface(rows, text, {.x = 3 * s, .y = y + (half - text.height) / 2, .mode = DrawKeyed});
    const std::u16string& trackPath = *path;
    const auto [title, ms] = listTrack(trackPath);
    // y - 6 is the row's true top, the limit for a title of several lines that grows upwards from
    // its centre.
    composeAlbumRowTitle(rows, text, title, y, y - 6);
    if (const std::u16string length = lengthText(ms); !length.empty()) {
      renderText(text, display, length.c_str(),
                 {.fontHeight = 14 * s, .weight = 500, .textColour = kWhite, .format = kTextLeftTop});
      composeSurface(rows, text, {.x = W - 33 * s + 2, .y = y + (half - text.height) / 2, .mode = DrawKeyed});
    }
  }
}

}  // namespace

void renderCurrentAlbumRows() {
  // The same formula as in drawContent, so the window is centred on what the next frame shows; the
  // scroll offset must be set before this call.
  const int32_t listY = skin.topBand.height + screenMetrics().scale * (albumListScroller.offset + 32);
  renderAlbumRowWindow(centredFirstRow(albumCatalogue.currentAlbumTracks.count(), albumRowsWidth(),
                                       screenMetrics().folderRowHeight, listY));
}

int32_t albumRowsY(int32_t listY) {
  NowPlaying& np = nowPlaying;
  const int32_t R = screenMetrics().folderRowHeight;
  const int32_t n = albumCatalogue.currentAlbumTracks.count();
  if (windowMisses(np.albumRowsFirst, n, albumRowsWidth(), R, listY)) {
    renderAlbumRowWindow(centredFirstRow(n, albumRowsWidth(), R, listY));
  }
  // Moves the surface down by the rows it leaves out: with listY = -5700, first row 200 and R = 28
  // it goes to -100.
  return listY + np.albumRowsFirst * R;
}

// Puts back flags and numbers only; the rendered surfaces keep their pixels. With the overlay
// wanted at level 0, the bars fade in again over the next frames.
void resetNowPlaying() {
  NowPlaying& np = nowPlaying;
  np.overlayShown = true;
  np.overlayFade = 0;
  np.controlsShown = false;
  np.controlsFade = 0;
  np.albumListOpen = false;
    np.albumRowPressed = false;
  np.albumRowsRendered = false;
  np.albumRowsFirst = 0;
  np.playPressed = np.forwardPressed = np.backwardPressed = false;
  np.volumeKnobX = 0;
}

}  // namespace lumo
