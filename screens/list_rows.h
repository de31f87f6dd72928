// The drawing of the list screens: the music list (every track of the
// library, drawn from a small ring of rendered rows), the folder browser,
// the track list of an album picked in the album-art flow, and the label
// "%d of %d" of the album being played.
//
// The lists themselves are data in library/lists.h (their rows are the
// catalogue's PathLists, their bounds and selection are numbers); this
// module keeps the pictures of their rows, keyed by those lists: the row
// cache holds the node of the first row it rendered, the browser holds one
// picture per entry of albumCatalogue.browserEntries, the flow's track list
// one picture of albumCatalogue.pickedAlbumTracks. Each is rendered again
// when its list changes (resetRowCache, renderFolderBrowser through
// lists.folderListed, buildAlbumTrackList).
//
// Rows are text rendered once into Surfaces and then only copied. The music
// list keeps N row Surfaces, N = min(albumListMaxRows, trackCount), and a
// scroll of fewer than N rows renders only the rows that come into view, so
// a library of 100,000 tracks draws as fast as one of 100. The two album
// lists are rendered once into one tall Surface each. The browser renders
// each entry once into a Surface of its own and draws the entries in view
// over its background, so that a folder of thousands of subfolders (a
// library of albums side by side) is not one picture too large to make.
//
// Coordinates are physical pixels unless called logical. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"
#include "library/path_list.h"

namespace lumo {

struct AlbumFlowEntry;

struct RowCache {
  std::vector<std::unique_ptr<Surface>> rows;  // N slots (kept when N shrinks)
  int32_t slots = 0;          // N
  int32_t ringStart = -1;     // slot of the first visible row; −1 = empty
  int32_t firstRow = 0;       // index in musicListRows of the row in ringStart
  PathList::Node firstNode;   // its node
  int32_t rendered = 0;       // rows rendered since the last reset (checks)
};

// The pictures the lists draw with, from the skin; installed at start-up.
// A null picture draws nothing.
struct ListPictures {
  const Surface* topBand = nullptr;       // the top bar, 43·s high
  const Surface* folderBack = nullptr;    // gfx\pbg.png
  const Surface* albumRowBack = nullptr;  // gfx\pabg.png
  const Surface* folderArrow = nullptr;   // gfx\subbutton.png
};

struct ListRows {
  ListPictures pictures;

  Surface musicListTitle;  // rendered from lists.musicListTitleText
  RowCache rowCache;

  // The folder browser's rows: the header row and one row per entry, each
  // rendered once, with the arrow mark where the entry has subfolders,
  // over its background stretched to lists.browserHeight.
  std::vector<std::unique_ptr<Surface>> browserRows;  // header first
  std::vector<uint8_t> browserArrows;                 // 1 = the entry has subfolders
  Surface browserBack;        // the background, stretched to the screen's width

  // The album track list of the flow: its rows albumListFirstRow onwards
  // (all of them unless the album is long; see albumListRowsY).
  Surface albumList;
  int32_t albumListFirstRow = 0;
  Surface albumListCover;  // the album's cover, 1.5 rows square

  // "%d of %d", drawn centred on the screen it is drawn on, at this y (px).
  Surface currentAlbumLabel;
  int32_t currentAlbumLabelY = 0;
};

extern ListRows listRows;

// Back to the empty state (tests); the pictures are kept.
void resetListRows();

// How many lines of a track title the rows of the two album lists show:
// as many as their 30·s pixel rows hold; a longer title ends with "…".
int32_t albumTitleLines();

// A track title into a row of one of the two album lists (`list` as wide
// as the list, `text` the caller's scratch surface): wrapped into the title
// column from 35·s to 37·s short of the list's right edge (4·s clear of the
// time), at most albumTitleLines lines, centred on the upper half row below
// anchorY as the number and the time are, but never above the row's own
// top, rowTop.
void composeAlbumRowTitle(Surface& list, Surface& text, std::u16string_view title, int32_t anchorY,
                          int32_t rowTop);

// After a build: renders the music list's title "%s (%d)" and sets its
// bounds (the catalogue's showMusicListTitle).
void showMusicListTitle(std::u16string_view title, int32_t trackCount);

// Empties the row cache for the current musicListRows.
void resetRowCache();

// Brings the row cache to a window that starts at row i.
void renderRows(int32_t i);

// Draws the music list at scroll offset a (px, 0 = top, negative = scrolled
// up) into the back buffer.
void drawMusicList(int32_t a);

// Renders the rows of the folder browser just listed (lists.folderListed).
void renderFolderBrowser();
// Draws the browser at logical scroll offset o into the back buffer.
void drawFolderBrowser(int32_t o);

// The track list of an album picked in the album-art flow; rebuilt only
// when `albumIndex` differs from the one built last.
void buildAlbumTrackList(const AlbumFlowEntry& entry, int32_t albumIndex);

// Where the flow track list's surface goes when its top is at listY. For a
// long album it first renders the rows around the view again when the
// held ones no longer cover the screen and the eighth below it that a flip
// copies.
int32_t albumListRowsY(int32_t listY);

// Renders the current album's label "%d of %d" (position, count); every
// track start shows its place in the album with it.
void renderAlbumPositionLabel(int32_t position, int32_t count);

}  // namespace lumo
