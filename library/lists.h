// The list screens' contents as data: the music list's title and bounds,
// the folder browser (the subfolders of the browsed folder, kept apart
// from the albums), the track list of an album picked in the album-art
// flow, and the list of the album being played, with what is selected and
// how far each list scrolls.
//
// The rows' pictures are the screens' (screens/list_rows.h): a list here
// is its rows (the catalogue's PathLists), its bounds as numbers and its
// selection; screens/list_rows.h renders the rows into surfaces of its own,
// keyed by these lists, and draws them. Where a change here must be drawn
// (a folder listed, the current album rebuilt) the list calls out through
// the hooks of Lists, which start-up installs.
//
// Text on screen: paths are shown the way a Linux user writes them, with
// '/' separators; inside the program they keep their '\' form. A byte of a
// file name that is not valid UTF-8 (a lone surrogate U+DC80..U+DCFF inside
// the program) shows as the replacement mark U+FFFD.
//
// Coordinates are physical pixels unless called logical. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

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

struct Lists {
  std::u16string musicListTitleText;  // the music list's title, as built
  ScrollBounds musicBounds;

  // The folder browser: the header row (the browsed folder) and one row
  // per entry of albumCatalogue.browserEntries, drawn as a picture of
  // screen width and browserHeight (screen height + (entries + 2) rows)
  // shifted up by half the screen.
  int32_t browserHeight = 0;
  int32_t browserEntries = 0;
  ScrollBounds browserBounds;
  std::u16string returnFolder;  // the folder to come back to

  // The album track list of the flow (albumCatalogue.pickedAlbumTracks)
  // and what its two head rows show.
  std::u16string albumListArtist;
  std::u16string albumListAlbum;
  int32_t albumListBuiltFor = -1;
  int32_t albumListSelected = -1;
  ScrollBounds albumListBounds;

  ScrollBounds currentAlbumBounds;
  int32_t albumFlowIndex = 0;    // the album in the middle of the flow

  // Calls into the screens: the current album list was rebuilt (its label
  // "%d of %d" shows albumTrackIndex + 1 of its count; redraw its rows),
  // the browser listed a folder (render its rows), the flow must step by n
  // albums (negative = left), a new library root is shown (the music list's
  // rows are new: render them and slide the list in over the browser).
  void (*currentAlbumChanged)() = nullptr;
  void (*folderListed)() = nullptr;
  void (*stepAlbumFlow)(int32_t n) = nullptr;
  void (*libraryShown)() = nullptr;
  void (*waitCursor)(bool waiting) = nullptr;
};

extern Lists lists;

// Back to the empty state (tests); the calls are kept.
void resetLists();

// The text a path or name shows on screen: '\' becomes '/', an escaped
// '\' inside a name (U+DC5C) becomes '\', and every other escaped byte
// (U+DC80..U+DCFF) becomes U+FFFD.
std::u16string screenText(std::u16string_view text);
// screenText in place (a caller that keeps its buffer allocates nothing).
void makeScreenText(std::u16string& text);

// A track length as a list shows it, "m:ss"; empty under one second.
std::u16string lengthText(uint32_t ms);

// After a build: keeps the music list's title "%s (%d)" and sets its
// bounds (screens/list_rows.h's showMusicListTitle renders the title, then
// calls this).
void setMusicListTitle(std::u16string_view title, int32_t trackCount);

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

// The folder browser: lists browseFolder's subfolders, sets the bounds and
// has them rendered (folderListed).
void refreshFolderBrowser();
bool hasSubfolders(std::u16string_view folder);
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

// The track list of the album in `folder`, picked in the album-art flow:
// its tracks, bounds and head texts. Listed only when `albumIndex` differs
// from the one listed last; false (nothing done) otherwise. The screens'
// buildAlbumTrackList calls it and renders the rows.
bool listPickedAlbum(std::u16string_view folder, std::u16string_view artist, std::u16string_view album,
                     int32_t albumIndex);

// The height of the whole flow track list, in px (its head rows included).
int32_t albumListHeight();

// The list of the album being played (its label goes with it, see
// currentAlbumChanged); `first` when currentTrack is known to be the
// album's first track.
void buildCurrentAlbumList(bool first);

// Steps the album-art flow to the album being played (only while it shows).
void syncAlbumFlow();

// Moves currentTrack back to the first track of its album.
void rewindToAlbumStart();

}  // namespace lumo
