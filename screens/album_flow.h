// The album-art flow: a landscape screen that shows the library's albums
// (albumCatalogue.albumFlowFolders) as a row of covers: the middle album
// flat with its reflection, up to two albums on each side turned away from
// the viewer. A sideways swipe moves the row by one album with a short
// turning animation; a tap on the middle cover turns it into the album's
// track list.
//
// Only five covers are held: a ring of five slots, reloaded as the row
// moves, so a move decodes exactly one new cover (the far one coming into
// the ring) after its animation. The two neighbours and then the two outer
// albums are loaded by the first two ticks of timer 1040 after the flow
// opens; the row cannot move before both have come.
//
// The flow's middle album is lists.albumFlowIndex (library/lists.h); the
// row moves one element of albumFlowFolders per step.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "library/path_list.h"
#include "screens/album_pictures.h"

namespace lumo {

// One slot of the ring: the album (folder, names, cover) and its tile, the
// cover as drawn (warped, with its reflection, on black), at (x, y) px of
// the drawing frame. An empty tile draws nothing.
//
// The flow is drawn a quarter turned, where a column of a tile is a row of
// the back buffer. So placeTile keeps the tile on its side (tileOnSide: row
// i of tile is column i of the picture, see warpSurfaceOnSide), warped from
// coverOnSide, the cover on its side, made once when the cover is loaded:
// neither the warp nor the drawing turns anything per frame. The middle
// tile at rest (made on entering the flow and at the end of every step) is
// upright, as the screens that turn it in and out of the flow expect.
struct FlowSlot : AlbumFlowEntry {
  int32_t x = 0;
  int32_t y = 0;
  Surface tile;
  bool tileOnSide = false;
  Surface coverOnSide;
  // The width of the picture the tile holds, px.
  int32_t tileWidth() const { return tileOnSide ? tile.height : tile.width; }
};

struct AlbumFlow {
  FlowSlot slots[5];
  // Ring indices, five distinct values 0..4.
  uint8_t slotPrevPrev = 0, slotPrev = 1, slotMiddle = 2, slotNext = 3, slotNextNext = 4;
  PathList::Node cursor;          // the middle album's element of albumFlowFolders
  int32_t playingAlbumIndex = -1;  // the album being played, in albumFlowFolders
  int32_t flowMinY = 0;            // px: the middle tile's y; no side tile is higher
  uint8_t flowIntroStep = 0;       // ticks of timer 1040 since the flow opened
  bool flowListOpen = false;       // the picked album's track list replaces the cover
  // The press on a row of that list (set by the touch targets): the
  // highlight rectangle, px.
  bool flowRowPressed = false;
  int32_t rowX1 = 0, rowY1 = 0, rowX2 = 0, rowY2 = 0;
  Surface albumNameText;  // captions of the middle album
  Surface artistText;
  int32_t albumNameX = 0;
  int32_t artistX = 0;
  uint32_t lastFrameTick = 0;  // when the last paced frame was presented
  // Covers loaded into slots since the last reset (checks).
  int32_t coversLoaded = 0;
};

extern AlbumFlow albumFlow;

// Opens the flow: 1 or 4 turn the screen into landscape (the gesture's
// direction), 0 opens it upright.
void enterAlbumFlow(uint8_t orientation);
// Back to the now-playing screen: the middle cover turns back, the drawing
// frame returns to portrait, the five covers are emptied; when the flow
// showed another album than the one playing, the screen fades out first.
void closeAlbumFlow();

// Timer 1040: the first tick loads the two neighbours, the second stops
// the timer and loads the two outer albums.
void flowPreloadTick();

// Moves the row by one album; fast = 1 for swipes and catching up (three
// frames), 0 for the paced form (six frames at least 25 ms apart).
void flowStepNext(int fast);
void flowStepPrevious(int fast);
// n steps (negative: towards the first album), fast; lists.stepAlbumFlow.
void flowStepBy(int32_t n);

// Computes a slot's tile and place from its cover: `steps` 0 (flat) to 4
// (turned furthest), side 0 left of the middle, 1 right.
void placeTile(FlowSlot& slot, int steps, int side);
// Makes slot.coverOnSide from slot.cover; call whenever the cover changes
// (placeTile also makes it when its size no longer matches the cover's).
void turnFlowCover(FlowSlot& slot);

// Fill a slot with the album two before, one before, one after or two
// after the middle album, or empty its tile when there is none.
void loadPrevPrev(FlowSlot& slot);
void loadPrev(FlowSlot& slot);
void loadNext(FlowSlot& slot);
void loadNextNext(FlowSlot& slot);

// The flow screen into the back buffer (no frame calls).
void drawAlbumFlow();
// Only the four side tiles: what lies behind the middle cover or the track
// list, and so behind the card that turns between them.
void drawAlbumFlowSides();
// One frame of a step's animation: the five tiles and the status strip,
// between beginFrame and endFrame (not presented).
void drawFlowStepFrame();

// The middle album's slot.
inline FlowSlot& middleSlot() { return albumFlow.slots[albumFlow.slotMiddle]; }

// Back to the closed state, tiles and covers freed (tests, shutdown).
void resetAlbumFlow();

}  // namespace lumo
