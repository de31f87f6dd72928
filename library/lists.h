// The list screens' contents: the music list (every track of the library,
// drawn from a small ring of rendered rows), the folder browser (the
// subfolders of the browsed folder, kept apart from the albums), the track
// list of an album picked in the album-art flow, and the list of the album
// being played with its "%d of %d" label.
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
// Text on screen: paths are shown the way a Linux user writes them, with
// '/' separators; inside the program they keep their '\' form. A byte of a
// file name that is not valid UTF-8 (a lone surrogate U+DC80..U+DCFF inside
// the program) shows as the replacement mark U+FFFD.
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

// The lowest scroll offset of a list (logical), and the two values the
// drag uses past the ends when the list does not fit.
struct ScrollBounds {
  int32_t limit = 0;
  bool fits = true;
  int32_t dragLimit = 0;  // limit − logicalHeight / 4
  int32_t overshoot = 0;  // logicalHeight / 4
};

// The bounds of a list of n rows; k = 0 for the music list and the folder
// browser, 5 for the two album lists.
ScrollBounds listBounds(int32_t n, int32_t k);
// The bounds of the music list or the folder browser, n rows whose first
// starts rowsTop below the list's top (logical): scrolled to its end, the
// last row ends where the button bar begins (h − 50), with no empty screen
// below it. A list that ends above the bar fits (bound 0).
ScrollBounds rowListBounds(int32_t n, int32_t rowsTop);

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

struct Lists {
  ListPictures pictures;

  Surface musicListTitle;
  std::u16string musicListTitleText;  // the text it was rendered from
  ScrollBounds musicBounds;
  RowCache rowCache;

  // The folder browser: a picture of screen width and browserHeight
  // (screen height + (entries + 2) rows), shown shifted up by half the
  // screen: its background stretched to that size, the header row and one
  // row per entry, each rendered once, with the arrow mark where the entry
  // has subfolders.
  std::vector<std::unique_ptr<Surface>> browserRows;  // header first
  std::vector<uint8_t> browserArrows;                 // 1 = the entry has subfolders
  Surface browserBack;        // the background, stretched to the screen's width
  int32_t browserHeight = 0;
  int32_t browserEntries = 0;
  ScrollBounds browserBounds;
  std::u16string returnFolder;  // the folder to come back to

  // The album track list of the flow: its rows albumListFirstRow onwards
  // (all of them unless the album is long; see albumListRowsY), and what
  // its two head rows show.
  Surface albumList;
  int32_t albumListFirstRow = 0;
  std::u16string albumListArtist;
  std::u16string albumListAlbum;
  Surface albumListCover;  // the album's cover, 1.5 rows square
  int32_t albumListBuiltFor = -1;
  int32_t albumListSelected = -1;
  ScrollBounds albumListBounds;

  ScrollBounds currentAlbumBounds;
  // "%d of %d", drawn centred on the screen it is drawn on, at this y (px).
  Surface currentAlbumLabel;
  int32_t currentAlbumLabelY = 0;
  int32_t albumFlowIndex = 0;    // the album in the middle of the flow

  // Calls into the screens: the current album list was rebuilt (redraw its
  // rows), the flow must step by n albums (negative = left), a new library
  // root is shown (slide the music list in over the browser).
  void (*currentAlbumChanged)() = nullptr;
  void (*stepAlbumFlow)(int32_t n) = nullptr;
  void (*libraryShown)() = nullptr;
  void (*waitCursor)(bool waiting) = nullptr;
};

extern Lists lists;

// Back to the empty state (tests); the pictures and calls are kept.
void resetLists();

// The text a path or name shows on screen: '\' becomes '/', an escaped
// '\' inside a name (U+DC5C) becomes '\', and every other escaped byte
// (U+DC80..U+DCFF) becomes U+FFFD.
std::u16string screenText(std::u16string_view text);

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

// A track length as a list shows it, "m:ss"; empty under one second.
std::u16string lengthText(uint32_t ms);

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

// Scrolls the music list to the row of the track being played (the first
// row in view, or as far as the list goes); to its top when none plays
// from it.
void scrollMusicListToCurrentTrack();

// The music-list row at logical tap y with logical scroll offset o, or −1.
int32_t musicListRowAt(int32_t o, int32_t y);
// A tap on the music list: the row hit (logged "pressed music"), or −1.
// The caller starts its track (playback's playMusicListRow, which saves
// the root and loads the queue).
int32_t tapMusicList(int32_t o, int32_t y);

// The folder browser: lists browseFolder's subfolders and renders them.
void refreshFolderBrowser();
bool hasSubfolders(std::u16string_view folder);
// Draws the browser at logical scroll offset o into the back buffer.
void drawFolderBrowser(int32_t o);
// A tap in the browser at logical (x, y) with scroll offset o.
void tapFolderBrowser(int32_t o, int32_t x, int32_t y);
// The bottom-bar button of the browser: up one folder.
void folderBrowserUp();
// The same button on the music list: the browser opens on the folder the
// user last browsed from (returnFolder), or on browseFolder before any
// browsing.
void openFolderBrowser();
// The browsed folder becomes the library root and its music list is shown.
void useBrowseFolderAsLibrary();

// The track list of an album picked in the album-art flow; rebuilt only
// when `albumIndex` differs from the one built last.
void buildAlbumTrackList(const AlbumFlowEntry& entry, int32_t albumIndex);

// The height of the whole flow track list, in px (its head rows included).
int32_t albumListHeight();

// Where the flow track list's surface goes when its top is at listY. For a
// long album it first renders the rows around the view again when the
// held ones no longer cover the screen and the eighth below it that a flip
// copies.
int32_t albumListRowsY(int32_t listY);

// The list of the album being played and its label; `first` when
// currentTrack is known to be the album's first track.
void buildCurrentAlbumList(bool first);

// Renders the current album's label "%d of %d" (position, count); every
// track start shows its place in the album with it.
void renderAlbumPositionLabel(int32_t position, int32_t count);

// Steps the album-art flow to the album being played (only while it shows).
void syncAlbumFlow();

// Moves currentTrack back to the first track of its album.
void rewindToAlbumStart();

}  // namespace lumo
