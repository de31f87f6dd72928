/*
 * Holds the state behind the list screens in the global `lists` and fills it from albumCatalogue's
 * path lists. Refreshing the folder browser or the current album's list rebuilds the rows, works
 * out the scroll bounds from their count, and then calls a hook so the screens can draw. Taps
 * arrive in logical coordinates and become row indexes. In the folder browser a tap changes
 * browseFolder, lists it again and may go on to make it the library root.
 */
#include "library/lists.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "core/gestures.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "library/album_catalogue.h"
#include "library/paths.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace lumo {

using namespace lumo::platform;

Lists lists;

namespace {

// Where the first row of the music list and of the folder browser starts
// below the list's top (logical).
constexpr int32_t kMusicRowsTop = 48;
constexpr int32_t kBrowserRowsTop = 25;

int32_t scale() { return screenMetrics().scale; }
int32_t rowHeight() { return screenMetrics().listRowHeight; }

void waitCursor(bool waiting) {
  if (lists.waitCursor) lists.waitCursor(waiting);
}

}  // namespace

// Rebuilds the object in place, so each field regains the default its declaration gives. The hooks
// would turn null with the rest, so they are saved before the destructor runs and put back after.
// A new hook needs both steps here, or a reset loses it.
void resetLists() {
  void (*changed)() = lists.currentAlbumChanged;
  void (*listed)() = lists.folderListed;
  void (*step)(int32_t) = lists.stepAlbumFlow;
  void (*shown)() = lists.libraryShown;
  void (*cursor)(bool) = lists.waitCursor;
  lists.~Lists();
  new (&lists) Lists();
  lists.currentAlbumChanged = changed;
  lists.folderListed = listed;
  lists.stepAlbumFlow = step;
  lists.libraryShown = shown;
  lists.waitCursor = cursor;
}

// Minutes aren't split into hours: 3,600,000 ms gives "60:00", and 61,500 ms gives "1:01" with the
// half second dropped. Digits and colon are ASCII, so widening them one by one is exact.
std::u16string lengthText(uint32_t ms) {
  if (ms / 1000 == 0) return {};
  const uint32_t minutes = ms / 60000;
  const uint32_t seconds = (ms / 1000) % 60;
  std::string t = std::to_string(minutes) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
  return std::u16string(t.begin(), t.end());
}

std::u16string screenText(std::u16string_view text) {
  std::u16string out(text);
  makeScreenText(out);
  return out;
}

void makeScreenText(std::u16string& out) {
  for (char16_t& c : out) {
    // One chain maps a unit once, so the '\' made from U+DC5C is not turned into '/' in its turn.
    if (c == u'\\') c = u'/';
    else if (c == 0xDC5C) c = u'\\';
    else if (c >= 0xDC80 && c <= 0xDCFF) c = 0xFFFD;
  }
  // A lone surrogate of any other kind cannot be drawn either.
  for (size_t i = 0; i < out.size(); ++i) {
    const char16_t c = out[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) ++i;
      else out[i] = 0xFFFD;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      out[i] = 0xFFFD;
    }
  }
}

// With a screen 640 px high, rows of 40 px, scale 2, n = 20 and k = 5, the limit is (320 - 800 -
// 5) / 2 = -242 logical. Fewer than 640 / 40 - 3 = 13 rows count as fitting and get limit 0. While
// the metrics are 0 the default comes back, a list that fits.
ScrollBounds listBounds(int32_t n, int32_t k) {
  ScrollBounds b;
  const int32_t s = scale();
  const int32_t R = rowHeight();
  const int32_t H = playerState.screenHeight;
  if (R <= 0 || s <= 0) return b;
  b.limit = (H / 2 - n * R - k) / s;
  if (n < H / R - 3) {
    b.limit = 0;
    return b;
  }
  b.fits = false;
  b.dragLimit = b.limit - playerState.logicalHeight / 4;
  b.overshoot = playerState.logicalHeight / 4;
  return b;
}

// With a logical height of 320, rowsTop 48, rows of 40 px and scale 2, 20 rows give 270 - 48 - 400
// = -178; 11 rows give 270 - 48 - 220 = 2, so that list fits.
ScrollBounds rowListBounds(int32_t n, int32_t rowsTop) {
  ScrollBounds b;
  const int32_t s = scale();
  const int32_t R = rowHeight();
  if (R <= 0 || s <= 0) return b;
  const int32_t limit = (playerState.logicalHeight - 50) - rowsTop - n * R / s;
  if (limit >= 0) return b;
  b.fits = false;
  b.limit = limit;
  b.dragLimit = limit - playerState.logicalHeight / 4;
  b.overshoot = playerState.logicalHeight / 4;
  return b;
}

void setMusicListTitle(std::u16string_view title, int32_t trackCount) {
  lists.musicListTitleText.assign(title);
  const ScrollBounds unfitted{(playerState.screenHeight / 2 - trackCount * rowHeight()) /
                                  std::max<int32_t>(1, scale()),
                              false, 0, 0};
  if (debugLog) logLine(u"mY=%d bY=%d", unfitted.limit, playerState.logicalHeight - 44);
  lists.musicBounds = rowListBounds(trackCount, kMusicRowsTop);
  if (debugLog) logLine(u"nBM=%d mc=%d", trackCount, lists.musicBounds.limit);
}

void scrollMusicListToCurrentTrack() {
  musicScroller.offset = 0;
  const AlbumCatalogue& c = albumCatalogue;
  if (c.currentTrack == c.playQueue.end() || lists.musicBounds.fits) return;
  int32_t row = 0;
  for (const std::u16string& path : c.musicListRows) {
    if (path == *c.currentTrack) {
      // Row 3 of 40 px at scale 2 wants offset -60; row 12 wants -240 and stops at a limit of
      // -178. Bounds that don't fit come from a positive scale, so the division holds while the
      // metrics stay unchanged.
      musicScroller.offset = std::max(lists.musicBounds.limit, -row * (rowHeight() / scale()));
      return;
    }
    ++row;
  }
}

// With o = -60 and y = 100 the tap lies 110 logical units into the rows; at scale 2 and 40 px a
// row, 220 / 40 is row 5. The first test also keeps the difference from going negative, which
// could truncate to row 0.
int32_t musicListRowAt(int32_t o, int32_t y) {
  if (y < o + 50 || rowHeight() <= 0) return -1;
  const int32_t row = ((y - o - 50) * scale()) / rowHeight();
  return row < albumCatalogue.trackCount ? row : -1;
}

int32_t tapMusicList(int32_t o, int32_t y) {
  const int32_t row = musicListRowAt(o, y);
  if (row >= 0) logLine(u"pressed music");
  return row;
}

void refreshFolderBrowser() {
  AlbumCatalogue& cat = albumCatalogue;
  PathList& entries = cat.browserEntries;
  entries.clear();
  lists.browserEntries = 0;
  waitCursor(true);
  const std::u16string& folder = cat.browseFolder;
  if (std::unique_ptr<FolderEnum> e = fileSystem().findFirst(folderPattern(folder))) {
    FindData fd;
    while (e->next(&fd)) {
      if (!(fd.attributes & FILE_ATTRIBUTE_DIRECTORY) || (fd.attributes & FILE_ATTRIBUTE_HIDDEN)) continue;
      entries.append(u"\\" + fd.name);
      ++lists.browserEntries;
    }
  }
  entries.sort();
  // Inserted after the sort, so the browsed folder stays row 0, which tapFolderBrowser takes as
  // the folder itself. The count is thus one above the number of subfolders, and 1 means there are
  // none.
  entries.insertBefore(entries.begin(), folder);
  ++lists.browserEntries;
  waitCursor(false);

  const int32_t n = lists.browserEntries;
  const int32_t s = scale();
  const int32_t R = rowHeight();
  const int32_t H = playerState.screenHeight;
  if (debugLog) logLine(u"mY=%d bY=%d", (H / 2 - n * R) / std::max<int32_t>(1, s), playerState.logicalHeight - 44);
  lists.browserBounds = rowListBounds(n, kBrowserRowsTop);
  if (debugLog) logLine(u"nF=%d mc=%d", n, lists.browserBounds.limit);
  musicScroller.offset = 0;

  lists.browserHeight = H + (n + 2) * R;
  if (lists.folderListed) lists.folderListed();
  logLine(u"loaded folder");
}

bool hasSubfolders(std::u16string_view folder) {
  if (equalsIgnoreCase(folder, u"\\windows")) return true;
  const std::u16string pattern = folderPattern(folder);
  logLine(u"check subfolder:%s|%s", std::u16string(folder).c_str(), pattern.c_str());
  bool found = false;
  if (std::unique_ptr<FolderEnum> e = fileSystem().findFirst(pattern)) {
    FindData fd;
    while (!found && e->next(&fd)) {
      found = (fd.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.attributes & FILE_ATTRIBUTE_HIDDEN);
    }
  }
  logLine(u"%d", found ? 1 : 0);
  return found;
}

void tapFolderBrowser(int32_t o, int32_t x, int32_t y) {
  if (y < o + 25 || rowHeight() <= 0) return;
  const int32_t row = ((y - o - 25) * scale()) / rowHeight();
  AlbumCatalogue& cat = albumCatalogue;
  lists.returnFolder = cat.browseFolder;
  if (row == 0) {
    useBrowseFolderAsLibrary();
    return;
  }
  if (row >= lists.browserEntries) return;
  PathList::Node e = cat.browserEntries.at(row);
  if (e == cat.browserEntries.end()) return;
  // Entries begin with '\', so below the root they are appended ("\Music" + "\Jazz"); at the root
  // "\" the entry alone is the path, which avoids a doubled separator.
  cat.browseFolder = cat.browseFolder.size() == 1 ? e->str() : cat.browseFolder + e->str();
  refreshFolderBrowser();
  // A tap in the rightmost 40 logical units only goes down into the folder, provided it has a
  // subfolder to show. Anywhere else, or in a folder without subfolders, the folder becomes the
  // library.
  if (x > playerState.logicalWidth - 40 && lists.browserEntries > 1) return;
  useBrowseFolderAsLibrary();
}

void folderBrowserUp() {
  std::u16string& f = albumCatalogue.browseFolder;
  const size_t slash = f.rfind(u'\\');
  f = (slash == std::u16string::npos || slash == 0) ? std::u16string(u"\\") : f.substr(0, slash);
  refreshFolderBrowser();
}

void openFolderBrowser() {
  if (!lists.returnFolder.empty()) albumCatalogue.browseFolder = lists.returnFolder;
  refreshFolderBrowser();
}

void useBrowseFolderAsLibrary() {
  settings.libraryRoot = albumCatalogue.browseFolder;
  playerState.screenMode = ModeMusicList;
  buildLibrary();
  refreshMusicListRows();
  musicScroller.offset = 0;
  if (lists.libraryShown) lists.libraryShown();
}

bool listPickedAlbum(std::u16string_view folder, std::u16string_view artist, std::u16string_view album,
                     int32_t albumIndex) {
  // The index alone decides: the same album picked again keeps its rows and selection, even if its
  // folder has changed on disk. resetLists puts the index back to -1.
  if (albumIndex == lists.albumListBuiltFor) return false;
  lists.albumListBuiltFor = albumIndex;
  PathList& tracks = albumCatalogue.pickedAlbumTracks;
  tracks.clear();
  listMusicFiles(folder, tracks);
  tracks.sort();
  const int32_t n = tracks.count();
  lists.albumListBounds = listBounds(n, 5);
  lists.albumListSelected = -1;
  // What the head rows show is kept, so that they can be rendered again
  // when a long list scrolls back to its top.
  lists.albumListArtist = artist;
  lists.albumListAlbum = album;
  return true;
}

int32_t albumListHeight() { return (albumCatalogue.pickedAlbumTracks.count() + 2) * rowHeight(); }

void buildCurrentAlbumList(bool first) {
  AlbumCatalogue& cat = albumCatalogue;
  PathList& tracks = cat.currentAlbumTracks;
  tracks.clear();
  const bool haveTrack = cat.currentTrack != cat.playQueue.end();
  if (haveTrack) {
    listMusicFiles(folderOf(*cat.currentTrack), tracks);
    tracks.sort();
  }
  const int32_t n = tracks.count();
  lists.currentAlbumBounds = listBounds(n, 5);
  albumCatalogue.albumTrackIndex = -1;
  if (first) {
    albumCatalogue.albumTrackIndex = 0;
  } else if (haveTrack) {
    int32_t k = 0;
    for (const std::u16string& t : tracks) {
      // Paths are compared without regard to case. If none matches, albumTrackIndex keeps the -1
      // set above, and rewindToAlbumStart then does nothing.
      if (equalsIgnoreCase(t, *cat.currentTrack)) albumCatalogue.albumTrackIndex = k;
      ++k;
    }
  }
  if (lists.currentAlbumChanged) lists.currentAlbumChanged();
}

void syncAlbumFlow() {
  if (playerState.screenMode != ModeAlbumFlow) return;
  AlbumCatalogue& cat = albumCatalogue;
  if (cat.currentTrack == cat.playQueue.end()) return;
  const std::u16string folder = folderOf(*cat.currentTrack);
  int32_t j = 0;
  for (const std::u16string& f : cat.albumFlowFolders) {
    if (equalsIgnoreCase(f, folder)) {
      const int32_t steps = j - lists.albumFlowIndex;
      if (steps != 0 && lists.stepAlbumFlow) lists.stepAlbumFlow(steps);
      return;
    }
    ++j;
  }
}

// Relies on albumTrackIndex being current, as buildCurrentAlbumList leaves it: index 3 means three
// steps back. currentTrack and currentIndex move together so they keep naming the same queue
// entry, and the walk stops at the queue's start.
void rewindToAlbumStart() {
  AlbumCatalogue& cat = albumCatalogue;
  for (int32_t k = albumCatalogue.albumTrackIndex; k > 0 && cat.currentTrack != cat.playQueue.begin(); --k) {
    --cat.currentTrack;
    --cat.currentIndex;
  }
  if (albumCatalogue.albumTrackIndex > 0) albumCatalogue.albumTrackIndex = 0;
}

}  // namespace lumo
