#include "screens/album_flow.h"

#include <algorithm>

#include "core/gestures.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/window_ids.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "graphics/transforms.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"
#include "screens/album_pictures.h"
#include "screens/layout.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/screen_redraw.h"
#include "screens/skin.h"
#include "screens/status_strip.h"

namespace lumo {

using namespace lumo::platform;

AlbumFlow albumFlow;

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0;
constexpr uint32_t kPacedFrameMs = 25;

int32_t scale() { return std::max<int32_t>(1, screenMetrics().scale); }
int32_t W() { return playerState.screenWidth; }
int32_t H() { return playerState.screenHeight; }
int32_t E() { return screenMetrics().artCaptionOffset; }
// The height of the top band (43 px at scale 1).
int32_t T() { return skin.topBand.height > 0 ? skin.topBand.height : 43 * scale(); }
int32_t albumCount() { return albumCatalogue.albumFlowFolders.count(); }
int32_t& flowIndex() { return lists.albumFlowIndex; }

void stopTick() {
  if (HWND w = playerState.mainWindow) KillTimer(w, kTimerAnimation);
}
void startTick() {
  if (HWND w = playerState.mainWindow) SetTimer(w, kTimerAnimation, kAnimationMs);
}

// Columns from .. to − 1 of the drawing frame that slot s's tile covers
// (all of them: from = its x, to = its x + width), every row of it.
void drawColumns(const FlowSlot& s, int32_t from, int32_t to) {
  if (!s.tile.pixels) return;
  const uint32_t o = playerState.drawOrientation;
  const int32_t w = to - from, srcX = from - s.x;
  if (s.tileOnSide)
    drawSurfaceOnSide(s.tile, &display, {.x = from, .y = s.y, .w = w, .srcX = srcX, .orientation = o});
  else
    drawSurface(s.tile, &display, {.x = from, .y = s.y, .w = w, .srcX = srcX, .orientation = o});
}

void draw(const FlowSlot& s) { drawColumns(s, s.x, s.x + s.tileWidth()); }

// Where a tile lands in the drawing frame, clipped to it; empty when
// x0 >= x1 or y0 >= y1.
struct Placed {
  int32_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Placed placed(const FlowSlot& s, const OrientedFrame& frame) {
  if (!s.tile.pixels || s.tile.width <= 0 || s.tile.height <= 0) return {0, 0, 0, 0};
  const int32_t h = s.tileOnSide ? s.tile.width : s.tile.height;
  return {std::clamp(s.x, 0, frame.width), std::clamp(s.y, 0, frame.height),
          std::clamp(s.x + s.tileWidth(), 0, frame.width), std::clamp(s.y + h, 0, frame.height)};
}

// Draws the tiles of the five slots in the order given, back to front.
// Every tile is an opaque copy, so the columns of one that a later tile
// covers over all its rows in view are left out: the later tile overwrites
// them whatever was there, and the frame comes out the same.
void drawTilesInOrder(const uint8_t (&order)[5]) {
  const AlbumFlow& f = albumFlow;
  const OrientedFrame frame = orientedFrame(display, static_cast<uint8_t>(playerState.drawOrientation));
  Placed at[5];
  for (int k = 0; k < 5; ++k) at[k] = placed(f.slots[order[k]], frame);
  for (int k = 0; k < 5; ++k) {
    if (at[k].empty()) continue;
    // The column ranges still to draw: cutting one range out of a list of
    // n ranges leaves at most n + 1.
    struct Range {
      int32_t from, to;
    };
    // Five entries are enough: the tile starts as one range, and at most four later tiles cut it.
    Range left[5] = {{at[k].x0, at[k].x1}};
    int n = 1;
    for (int j = k + 1; j < 5; ++j) {
      const Placed& over = at[j];
      // A later tile that leaves some visible row of this one uncovered cannot hide a whole
      // column, so it cuts nothing.
      if (over.empty() || over.y0 > at[k].y0 || over.y1 < at[k].y1) continue;
      Range kept[5];
      int m = 0;
      for (int r = 0; r < n; ++r) {
        // The range 0 to 100 under a tile over 40 to 60 becomes 0 to 40 and 60 to 100. A range
        // wholly covered yields neither part, and one clear of the tile passes unchanged.
        if (left[r].from < over.x0) kept[m++] = {left[r].from, std::min(left[r].to, over.x0)};
        if (left[r].to > over.x1) kept[m++] = {std::max(left[r].from, over.x1), left[r].to};
      }
      std::copy(kept, kept + m, left);
      n = m;
    }
    for (int r = 0; r < n; ++r) drawColumns(f.slots[order[k]], left[r].from, left[r].to);
  }
}

// The tile flat, with its reflection, at the cover's own size, centred
// where the middle album stands.
void makeMiddleTile(FlowSlot& s) {
  const int32_t cw = s.cover.width, ch = s.cover.height;
  warpSurface(s.tile, s.cover, {.x2 = cw, .y3 = ch, .x4 = cw, .y4 = ch, .reflect = true});
  s.tileOnSide = false;
  s.x = (W() - cw) >> 1;
  s.y = std::max(H() - T() - ch, 16 * scale());
}

void renderCaption(Surface& text, int32_t& x, const std::u16string& value) {
  const std::u16string shown = screenText(value);
  renderTextInRoom(
      text, display, shown.c_str(),
      {.fontHeight = screenMetrics().textHeight, .textColour = kWhite, .format = kTextLeftTop, .background = kBlack},
      TextRoom{1, flowCaptionWidth()});
  x = (W() - text.width) >> 1;
}

void renderCaptions() {
  const FlowSlot& m = middleSlot();
  renderCaption(albumFlow.albumNameText, albumFlow.albumNameX, m.albumName);
  renderCaption(albumFlow.artistText, albumFlow.artistX, m.artistName);
}

void resetDrag() {
  pointerTrack.dragging = false;
  resetAccumulators();
}

// The album `distance` elements from the cursor, or end() when there is
// none (the caller has checked the index range).
PathList::Node albumAt(int32_t distance) {
  PathList::Node n = albumFlow.cursor;
  for (; distance > 0; --distance) n = PathList::next(n);
  for (; distance < 0; ++distance) n = PathList::previous(n);
  return n;
}

void loadSlot(FlowSlot& slot, int32_t distance, const char16_t* logText) {
  const int32_t i = flowIndex() + distance;
  // Near the ends of the list the ring reaches past the first or last album. Emptying the tile
  // keeps the reused slot from showing the album it held before.
  if (i < 0 || i >= albumCount() || albumFlow.cursor == albumCatalogue.albumFlowFolders.end()) {
    resetSurface(slot.tile, false);
    return;
  }
  const std::u16string& folder = *albumAt(distance);
  if (debugLog) logLine(logText, folder.c_str());
  fillAlbumFlowEntry(folder, slot);
  // Needed on each load, because placeTile compares only sizes and would keep the previous album's
  // side copy when both covers measure the same.
  turnFlowCover(slot);
  ++albumFlow.coversLoaded;
  placeTile(slot, 4, distance < 0 ? 0 : 1);
  // The outer tiles stand half of E() further out than the neighbours. animateStep closes that gap
  // in four moves of an eighth each: with E 80, 40 px in moves of 10.
  if (distance == -2) slot.x -= E() >> 1;
  if (distance == 2) slot.x += E() >> 1;
}

void presentStepFrame() {
  endFrame(display);
  presentFrame(display);
}

void pace() {
  // Unsigned subtraction stays right when the tick count wraps. After 10 ms the wait is 15 ms;
  // after 25 or more there is none.
  const uint32_t spent = GetTickCount() - albumFlow.lastFrameTick;
  if (spent < kPacedFrameMs) Sleep(kPacedFrameMs - spent);
}

void rotateRing(int delta) {
  AlbumFlow& f = albumFlow;
  // Adding 5 keeps a step back from going negative: index 0 with delta -1 becomes 4. Only the
  // roles change, so a reference to a slot still names the same album afterwards.
  for (uint8_t* i : {&f.slotPrevPrev, &f.slotPrev, &f.slotMiddle, &f.slotNext, &f.slotNextNext}) {
    *i = static_cast<uint8_t>((*i + 5 + delta) % 5);
  }
}

// The animation of one step. `turning` is the neighbour that comes into
// the middle; `toLeft` says the row moves left (a step to the next album).
// dm and dn are the middle's and the neighbour's per-move distances.
void animateStep(FlowSlot& turning, bool toLeft, int32_t dm, int32_t dn, int fast) {
  AlbumFlow& f = albumFlow;
  FlowSlot& middle = middleSlot();
  FlowSlot* others[3] = {&f.slots[f.slotPrevPrev], &f.slots[f.slotNextNext],
                         toLeft ? &f.slots[f.slotPrev] : &f.slots[f.slotNext]};
  const int32_t sign = toLeft ? -1 : 1;
  // Kept apart from the slots' x, which placeTile overwrites at every turn.
  int32_t middleX = middle.x;
  int32_t turningX = turning.x;
  auto move = [&] {
    middleX += sign * dm;
    middle.x = middleX;
    turningX += sign * dn;
    turning.x = turningX;
    for (FlowSlot* o : others) o->x += sign * (E() >> 3);
  };
  // The two turns run against each other: at j = 1 the middle is at step 1 and the neighbour at 3;
  // at j = 4 the middle is turned furthest and the neighbour lies flat.
  auto turn = [&](int j) {
    placeTile(middle, j, toLeft ? 0 : 1);
    placeTile(turning, 4 - j, toLeft ? 1 : 0);
  };
  // The fast form shows frames at j = 0, 2 and 4, with two moves after each of the first two; the
  // paced form shows six, j = 0 to 5. Both make four moves in all, so the callers pass a quarter
  // of each distance.
  for (int j = 0;;) {
    beginFrame(display);
    drawFlowStepFrame();
    if (fast) {
      presentStepFrame();
      if (j < 3) {
        move();
        move();
      }
      j += 2;
      if (j > 4) break;
      turn(j);
    } else {
      pace();
      presentStepFrame();
      f.lastFrameTick = GetTickCount();
      if (j > 4) break;
      if (j >= 1) turn(j);
      if (j < 4) move();
      j += 1;
    }
  }
}

}  // namespace

// Destroys and rebuilds the global in place, which returns each field to its initial value. The
// cursor is then set to end(), by which loadSlot knows that there is no album.
void resetAlbumFlow() {
  albumFlow.~AlbumFlow();
  new (&albumFlow) AlbumFlow();
  albumFlow.cursor = albumCatalogue.albumFlowFolders.end();
}

void turnFlowCover(FlowSlot& slot) {
  // On failure the old copy is emptied, so that placeTile warps upright from the current cover
  // instead of showing a previous one.
  if (surfaceOnSide(slot.coverOnSide, slot.cover) != 1) resetSurface(slot.coverOnSide, false);
}

void placeTile(FlowSlot& slot, int steps, int side) {
  const Surface& c = slot.cover;
  const int32_t w = c.width, h = c.height;
  const int32_t a = w >> 3, b = h >> 5;
  const int32_t k = steps;
  int32_t x1, y1, x2, y2, x3, y3, x4, y4;
  if (k == 0) {
    const int32_t r = w - (w >> 5);
    x1 = 0, y1 = 0, x2 = r, y2 = 0, x3 = 0, y3 = h - b, x4 = r, y4 = h - b;
  } else if (side == 1) {
    const int32_t r = w - (k + 1) * a;
    x1 = 0, y1 = k * b, x2 = r, y2 = 0, x3 = 0, y3 = h - 2 * b - k * b, x4 = r, y4 = h - 2 * b;
  } else {
    const int32_t l = w - (k + 1) * a;
    x1 = l, y1 = 0, x2 = 0, y2 = k * b, x3 = l, y3 = h - 2 * b, x4 = 0, y4 = h - 2 * b - k * b;
  }
  const Surface& turned = slot.coverOnSide;
  if (c.pixels && (turned.width != h || turned.height != w || !turned.pixels)) turnFlowCover(slot);
  // On its side when the cover's side copy is there; upright otherwise
  // (no cover, or no memory for the copy).
  const WarpOptions corners{
      .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .x3 = x3, .y3 = y3, .x4 = x4, .y4 = y4, .reflect = true};
  slot.tileOnSide = warpSurfaceOnSide(slot.tile, c, turned, corners) == 1;
  if (!slot.tileOnSide) warpSurface(slot.tile, c, corners);
  const int32_t tw = slot.tileWidth();
  if (k == 0) slot.x = (W() - tw) / 2;
  else slot.x = (E() - tw) / 2 + (side == 1 ? W() - E() : 0);
  slot.y = std::max((screenMetrics().artInset - h) / 2, albumFlow.flowMinY);
}

void loadPrevPrev(FlowSlot& slot) { loadSlot(slot, -2, u"LoadPPAF %s"); }
void loadPrev(FlowSlot& slot) { loadSlot(slot, -1, u"LoadPrevAF %s"); }
void loadNext(FlowSlot& slot) { loadSlot(slot, 1, u"LoadNextAF %s"); }
void loadNextNext(FlowSlot& slot) { loadSlot(slot, 2, u"LoadNNAF %s"); }

void enterAlbumFlow(uint8_t orientation) {
  AlbumFlow& f = albumFlow;
  AlbumCatalogue& cat = albumCatalogue;
  // 1.
  stopTick();
  statusStrip.statusShown = false;
  nowPlaying.overlayShown = false;
  f.flowListOpen = false;
  f.flowRowPressed = false;
  pointerTrack.dragging = false;
  // 2. The album of the current track (the first album when none plays).
  flowIndex() = 0;
  f.cursor = cat.albumFlowFolders.begin();
  if (cat.currentTrack != cat.playQueue.end()) {
    const std::u16string folder = folderOf(*cat.currentTrack);
    int32_t j = 0;
    for (PathList::Node n = cat.albumFlowFolders.begin(); n != cat.albumFlowFolders.end(); ++n, ++j) {
      if (equalsIgnoreCase(*n, folder)) {
        f.cursor = n;
        flowIndex() = j;
        break;
      }
    }
  }
  // 9 (first, so that the slots below are the ring's).
  f.slotPrevPrev = 0;
  f.slotPrev = 1;
  f.slotMiddle = 2;
  f.slotNext = 3;
  f.slotNextNext = 4;
  for (FlowSlot& s : f.slots) resetSurface(s.tile, false);
  // 3.
  FlowSlot& middle = middleSlot();
  if (f.cursor != cat.albumFlowFolders.end()) {
    fillAlbumFlowEntry(*f.cursor, middle);
    turnFlowCover(middle);
    ++f.coversLoaded;
  }
  lists.albumListBuiltFor = -1;
  f.playingAlbumIndex = flowIndex();
  // 4.
  const int32_t cw = middle.cover.width, ch = middle.cover.height;
  warpSurface(middle.tile, middle.cover, {.x2 = cw, .y3 = ch, .x4 = cw, .y4 = ch, .reflect = true});
  middle.tileOnSide = false;
  // 5.
  if (orientation == 4 || orientation == 1) {
    const Surface& picture = albumPictures.shown ? albumSurfaces.albumArt : skin.defaultAlbumArt;
    if (picture.pixels) turnAnimation(picture, orientation == 4);
  }
  // 6.
  statusStrip.statusShown = true;
  startTick();
  playerState.drawOrientation = orientation;
  computeLayout();
  // 7.
  makeMiddleTile(middle);
  f.flowMinY = middle.y;
  // 8.
  if (HWND w = playerState.mainWindow) SetTimer(w, kTimerFlowPreload, kFlowPreloadMs);
  f.flowIntroStep = 0;
  // 10.
  renderCaptions();
  // 11.
  resetDrag();
  playerState.screenMode = ModeAlbumFlow;
}

void closeAlbumFlow() {
  AlbumFlow& f = albumFlow;
  if (HWND w = playerState.mainWindow) KillTimer(w, kTimerFlowPreload);
  resetDrag();
  f.flowListOpen = false;
  f.flowRowPressed = false;
  // The middle cover turns back (without the tile's reflection), so the
  // covers go after the turn.
  closeAlbumFlowTurn(middleSlot().cover, lists.albumFlowIndex != f.playingAlbumIndex);
  for (FlowSlot& s : f.slots) {
    resetSurface(s.cover, false);
    resetSurface(s.coverOnSide, false);
    resetSurface(s.tile, false);
  }
}

void flowPreloadTick() {
  AlbumFlow& f = albumFlow;
  if (f.flowIntroStep == 0) {
    loadPrev(f.slots[f.slotPrev]);
    loadNext(f.slots[f.slotNext]);
  } else {
    if (HWND w = playerState.mainWindow) KillTimer(w, kTimerFlowPreload);
    if (f.flowIntroStep == 1) {
      loadPrevPrev(f.slots[f.slotPrevPrev]);
      loadNextNext(f.slots[f.slotNextNext]);
    }
  }
  // Held at 255, since a wrap to 0 would load the neighbours again and block the steps.
  if (f.flowIntroStep < 255) ++f.flowIntroStep;
}

void flowStepNext(int fast) {
  AlbumFlow& f = albumFlow;
  if (flowIndex() + 1 >= albumCount() || f.flowIntroStep < 2) return;
  // 1.
  stopTick();
  f.flowListOpen = false;
  // 2.
  FlowSlot& middle = middleSlot();
  // The middle tile at rest is upright, so it is warped again, on its side where possible, for the
  // animation. At 0 steps the side argument has no effect.
  placeTile(middle, 0, 1);
  const int32_t g0 = (W() - middle.tileWidth()) >> 1;
  middle.x = g0;
  // 3.
  FlowSlot& next = f.slots[f.slotNext];
  const int32_t dm = (g0 - (E() - g0 / 2) / 2) >> 2;
  const int32_t dn = (next.x - (W() - 2 * g0) / 2) >> 2;
  // 4.
  animateStep(next, true, dm, dn, fast);
  // 5.
  startTick();
  // 6.
  makeMiddleTile(next);
  // 7.
  flowIndex() += 1;
  f.cursor = PathList::next(f.cursor);
  // Index and cursor have moved already, because the load below counts from the new middle album.
  // Ring 0 1 2 3 4 becomes 1 2 3 4 0: slot 0, which held the album two before, now takes the one
  // two after.
  rotateRing(1);
  loadNextNext(f.slots[f.slotNextNext]);
  // 8.
  renderCaptions();
  resetDrag();
}

void flowStepPrevious(int fast) {
  AlbumFlow& f = albumFlow;
  if (flowIndex() <= 0 || f.flowIntroStep < 2) return;
  stopTick();
  f.flowListOpen = false;
  FlowSlot& middle = middleSlot();
  placeTile(middle, 0, 1);
  const int32_t g0 = (W() - middle.tileWidth()) >> 1;
  middle.x = g0;
  const int32_t cw = middle.tileWidth();
  FlowSlot& prev = f.slots[f.slotPrev];
  // The middle tile heads for the centre of the right-hand strip, taken at half its width. With W
  // 320, E 80 and cw 120, g0 is 100 and the goal 250, so each of the four moves is 150 >> 2 = 37.
  const int32_t dm = (W() + (E() - cw / 2) / 2 - E() - g0) >> 2;
  const int32_t dp = (g0 - prev.x) >> 2;
  animateStep(prev, false, dm, dp, fast);
  startTick();
  makeMiddleTile(prev);
  flowIndex() -= 1;
  f.cursor = PathList::previous(f.cursor);
  rotateRing(-1);
  loadPrevPrev(f.slots[f.slotPrevPrev]);
  renderCaptions();
  resetDrag();
}

void flowStepBy(int32_t n) {
  // Each step checks the ends itself, so a surplus count does nothing: 5 steps from the third-last
  // album move the row by two.
  for (; n > 0; --n) flowStepNext(1);
  for (; n < 0; ++n) flowStepPrevious(1);
}

void drawFlowStepFrame() {
  const AlbumFlow& f = albumFlow;
  // The tiles leave gaps, where the previous frame would otherwise stay visible.
  clearBackBuffer(0);
  drawTilesInOrder({f.slotPrevPrev, f.slotNextNext, f.slotPrev, f.slotMiddle, f.slotNext});
  drawStatusStrip(1);
}

void drawAlbumFlowSides() {
  const AlbumFlow& f = albumFlow;
  for (uint8_t i : {f.slotPrevPrev, f.slotNextNext, f.slotPrev, f.slotNext}) draw(f.slots[i]);
}

void drawAlbumFlow() {
  const AlbumFlow& f = albumFlow;
  const uint32_t o = playerState.drawOrientation;
  drawAlbumFlowSides();
  const int32_t s = scale();
  if (f.flowListOpen) {
    const Surface& list = listRows.albumList;
    const int32_t off = flowListScroller.offset;
    const int32_t R = screenMetrics().folderRowHeight;
    const int32_t lx = (W() - list.width) / 2;
    const int32_t top = albumListRowsY(s * (off + 16));
    drawSurface(list, &display, {.x = lx, .y = top, .orientation = o});
    if (f.flowRowPressed) {
      selectBrush(&skin.blueBrush);
      fillRectOriented(f.rowX1, f.rowY1, f.rowX2, f.rowY2, 32, o);
      drawSurface(list, &display,
                  {.x = lx, .y = f.rowY1, .h = R, .srcY = f.rowY1 - top, .mode = DrawKeyed, .orientation = o});
    }
    const int32_t t = albumCatalogue.albumTrackIndex;
    if (flowIndex() == f.playingAlbumIndex && t >= 0) {
      const Surface& icon = playerState.paused ? skin.smallPause : skin.smallPlay;
      // Taller rows than 28·s move the mark with the row texts (see now playing).
      const int32_t e = (R - 28 * s) / 4;
      // At scale 2 the mark is the scale-1 picture, centred in its doubled
      // place; at the others it is the picture of the scale.
      const bool halfSize = s == 2 && screenMetrics().pictureZoom == 1;
      const int32_t iy = (t + 2) * R + s * (off + (halfSize ? 20 : 16)) + e;
      drawSurface(icon, &display, {.x = lx + (halfSize ? 46 : 18 * s), .y = iy, .orientation = o});
    }
    return;
  }
  draw(f.slots[f.slotMiddle]);
  // The caption block: artist, the playing title (only for the album being
  // played), album; centred in the band under the covers.
  const bool playing = flowIndex() == f.playingAlbumIndex;
  const Surface* block[3] = {&f.artistText, playing ? &nowPlaying.titleLineText : nullptr, &f.albumNameText};
  const int32_t xs[3] = {f.artistX, centredTextX(nowPlaying.titleLineText), f.albumNameX};
  int32_t height = 0;
  for (const Surface* t : block) {
    if (t) height += t->height;
  }
  int32_t y = H() - T() + 2 * s + (std::max(0, T() - height) >> 1);
  const uint32_t level = statusStrip.statusFade;
  for (int k = 0; k < 3; ++k) {
    if (!block[k] || !block[k]->pixels) continue;
    drawSurface(*block[k], &display, {.x = xs[k], .y = y, .mode = DrawKeyed, .level = level, .orientation = o});
    y += block[k]->height;
  }
}

}  // namespace lumo
