#include "library/lists.h"

#include <algorithm>

#include "core/gestures.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "graphics/transforms.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/paths.h"
#include "library/row_window.h"
#include "library/shared_media_file_reader.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace lumo {

using namespace lumo::platform;

Lists lists;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRowInk = 0x0A0A0A;
// Where the first row of the music list and of the folder browser starts
// below the list's top (logical).
constexpr int32_t kMusicRowsTop = 48;
constexpr int32_t kBrowserRowsTop = 25;

int32_t scale() { return screenMetrics().scale; }
int32_t rowHeight() { return screenMetrics().listRowHeight; }

void waitCursor(bool waiting) {
  if (lists.waitCursor) lists.waitCursor(waiting);
}

int drawKeyed(const Surface& s, int32_t x, int32_t y) {
  return drawSurface(s, &display, {.x = x, .y = y, .mode = DrawKeyed, .orientation = playerState.drawOrientation});
}

// screenText in place.
void makeScreenText(std::u16string& text);

// Renders `text` as a row text: the screen form, 14·s high, weight 500, on
// one line; with maxWidth above 0 a longer text is cut to it with "…".
// The text's buffer is kept from row to row, so that rendering rows as they
// scroll into view allocates nothing once it has grown.
void renderRowText(Surface& dst, std::u16string_view text, uint32_t ink, uint32_t paper, int32_t maxWidth = 0) {
  static std::u16string shown;
  shown.assign(text);
  makeScreenText(shown);
  renderTextInRoom(
      dst, display, shown.c_str(),
      {.fontHeight = 14 * scale(), .weight = 500, .textColour = ink, .format = kTextLeftTop, .background = paper},
      TextRoom{maxWidth > 0 ? 1 : 0, maxWidth});
}


// The row slot of the cache for index k (0 .. N − 1), growing the ring.
Surface& slot(int32_t k) { return *lists.rowCache.rows[static_cast<size_t>(k)]; }

// The file name of a path (as fileNameOf gives it), as a view into the path.
std::u16string_view nameIn(std::u16string_view path) {
  if (path.empty()) return path;
  return path.substr(path.rfind(path[0]) + 1);
}

void renderSlot(int32_t k, const std::u16string& path) {
  renderRowText(slot(k), nameIn(path), kRowInk, kWhite);
  ++lists.rowCache.rendered;
}

int32_t musicRowCount() { return albumCatalogue.musicListRows.count(); }

}  // namespace

void resetLists() {
  ListPictures pictures = lists.pictures;
  void (*changed)() = lists.currentAlbumChanged;
  void (*step)(int32_t) = lists.stepAlbumFlow;
  void (*shown)() = lists.libraryShown;
  void (*cursor)(bool) = lists.waitCursor;
  lists.~Lists();
  new (&lists) Lists();
  lists.pictures = pictures;
  lists.currentAlbumChanged = changed;
  lists.stepAlbumFlow = step;
  lists.libraryShown = shown;
  lists.waitCursor = cursor;
}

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

namespace {

void makeScreenText(std::u16string& out) {
  for (char16_t& c : out) {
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

}  // namespace

int32_t albumTitleLines() {
  const int32_t lineHeight = textLineHeight(14 * scale(), 500);
  return lineHeight > 0 ? std::max(1, 30 * scale() / lineHeight) : 1;
}

void composeAlbumRowTitle(Surface& list, Surface& text, std::u16string_view title, int32_t anchorY,
                          int32_t rowTop) {
  const int32_t s = scale();
  const std::u16string shown = screenText(title);
  renderTextInRoom(
      text, display, shown.c_str(),
      {.fontHeight = 14 * s, .weight = 500, .textColour = kWhite, .format = kTextWordBreak, .background = kBlack},
      TextRoom{albumTitleLines(), list.width - 72 * s});
  const int32_t h = std::min(text.height, 30 * s);
  const int32_t y = std::max(rowTop, anchorY + (rowHeight() / 2 - h) / 2);
  composeSurface(list, text, {.x = 35 * s, .y = y, .w = text.width, .h = h, .mode = DrawKeyed});
}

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

void showMusicListTitle(std::u16string_view title, int32_t trackCount) {
  lists.musicListTitleText.assign(title);
  const std::u16string shown = screenText(title);
  renderText(lists.musicListTitle, display, shown.c_str(),
             {.fontHeight = screenMetrics().titleTextHeight,
              .weight = 700,
              .textColour = kWhite,
              .format = kTextCentre | kTextWordBreak,
              .wrapToScreen = true,
              .extraWidth = -10,
              .background = kBlack});
  const ScrollBounds unfitted{(playerState.screenHeight / 2 - trackCount * rowHeight()) /
                                  std::max<int32_t>(1, scale()),
                              false, 0, 0};
  if (debugLog) logLine(u"mY=%d bY=%d", unfitted.limit, playerState.logicalHeight - 44);
  lists.musicBounds = rowListBounds(trackCount, kMusicRowsTop);
  if (debugLog) logLine(u"nBM=%d mc=%d", trackCount, lists.musicBounds.limit);
}

void resetRowCache() {
  RowCache& c = lists.rowCache;
  const int32_t n = std::min(screenMetrics().albumListMaxRows, musicRowCount());
  c.slots = std::max<int32_t>(0, n);
  while (static_cast<int32_t>(c.rows.size()) < c.slots) c.rows.push_back(std::make_unique<Surface>());
  c.ringStart = -1;
  c.firstRow = 0;
  c.firstNode = albumCatalogue.musicListRows.begin();
  c.rendered = 0;
}

void renderRows(int32_t i) {
  RowCache& c = lists.rowCache;
  PathList& rows = albumCatalogue.musicListRows;
  const int32_t N = c.slots;
  const int32_t count = rows.count();
  if (N <= 0 || count == 0) return;
  if (c.ringStart < 0) {
    PathList::Node n = rows.begin();
    for (int32_t k = 0; k < N && n != rows.end(); ++k, ++n) renderSlot(k, *n);
    c.ringStart = 0;
    c.firstRow = 0;
    c.firstNode = rows.begin();
    return;
  }
  const int32_t d = i - c.firstRow;
  if (d > 0 && d < N) {
    // The node of the last cached row, then one step per new row.
    PathList::Node last = c.firstNode;
    for (int32_t k = 1; k < N; ++k) ++last;
    for (int32_t step = 0; step < d; ++step) {
      if (c.firstRow + N >= count) break;
      ++last;
      renderSlot(c.ringStart, *last);
      c.ringStart = (c.ringStart + 1) % N;
      ++c.firstNode;
      ++c.firstRow;
    }
  } else if (d < 0 && -d < N) {
    for (int32_t step = 0; step < -d; ++step) {
      if (c.firstRow == 0) break;
      c.ringStart = c.ringStart == 0 ? N - 1 : c.ringStart - 1;
      --c.firstNode;
      --c.firstRow;
      renderSlot(c.ringStart, *c.firstNode);
    }
  } else if (d != 0) {
    const int32_t target = std::clamp(i, 0, count - N);
    while (c.firstRow < target) {
      ++c.firstNode;
      ++c.firstRow;
    }
    while (c.firstRow > target) {
      --c.firstNode;
      --c.firstRow;
    }
    PathList::Node n = c.firstNode;
    for (int32_t k = 0; k < N; ++k, ++n) renderSlot(k, *n);
    c.ringStart = 0;
  }
}

void drawMusicList(int32_t a) {
  RowCache& c = lists.rowCache;
  const int32_t s = scale();
  const int32_t R = rowHeight();
  const int32_t W = playerState.screenWidth;
  const int32_t N = c.slots;
  const int32_t count = musicRowCount();
  if (N > 0 && R > 0) {
    if (c.ringStart < 0) renderRows(0);
    const int32_t D = R * (count - N);
    if (D < -a) {
      a += D;
      if (c.firstRow < count - N) renderRows(count - N);
    } else if (a < 1) {
      renderRows(-a / R);
      a = a % R;
    }
    int32_t y = a + 48 * s;
    for (int32_t k = 0; k < N; ++k) {
      const Surface& row = slot((c.ringStart + k) % N);
      const int32_t top = y + (R - row.height) / 2;
      if (top > 32 * s) drawKeyed(row, 6 * s, top);
      y += R;
    }
  }
  if (const Surface* bar = lists.pictures.topBand) {
    drawSurface(*bar, &display, {.y = 16 * s, .w = W, .h = 36 * s, .orientation = playerState.drawOrientation});
  }
  const Surface& title = lists.musicListTitle;
  drawKeyed(title, (W - title.width) / 2, (R / 2 - title.height) / 2 + 24 * s);
}

void scrollMusicListToCurrentTrack() {
  musicScroller.offset = 0;
  const AlbumCatalogue& c = albumCatalogue;
  if (c.currentTrack == c.playQueue.end() || lists.musicBounds.fits) return;
  int32_t row = 0;
  for (const std::u16string& path : c.musicListRows) {
    if (path == *c.currentTrack) {
      musicScroller.offset = std::max(lists.musicBounds.limit, -row * (rowHeight() / scale()));
      return;
    }
    ++row;
  }
}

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
  entries.insertBefore(entries.begin(), folder);
  ++lists.browserEntries;
  waitCursor(false);

  const int32_t n = lists.browserEntries;
  const int32_t s = scale();
  const int32_t R = rowHeight();
  const int32_t W = playerState.screenWidth;
  const int32_t H = playerState.screenHeight;
  if (debugLog) logLine(u"mY=%d bY=%d", (H / 2 - n * R) / std::max<int32_t>(1, s), playerState.logicalHeight - 44);
  lists.browserBounds = rowListBounds(n, kBrowserRowsTop);
  if (debugLog) logLine(u"nF=%d mc=%d", n, lists.browserBounds.limit);
  musicScroller.offset = 0;

  lists.browserHeight = H + (n + 2) * R;
  const Surface* back = lists.pictures.folderBack;
  Surface& bg = lists.browserBack;
  if (back && back->pixels) {
    scaleSurface(bg, *back, W, back->height, false);
  } else if (reserveSurface(bg, W, 1, false)) {
    std::fill(bg.pixels, bg.pixels + W, rgb565(255, 255, 255));
  }
  while (static_cast<int32_t>(lists.browserRows.size()) < n) lists.browserRows.push_back(std::make_unique<Surface>());
  lists.browserArrows.assign(static_cast<size_t>(n), 0);
  const std::u16string header = screenText(folder);
  // The header keeps to the lines its row has room for.
  const int32_t titleHeight = screenMetrics().titleTextHeight;
  const int32_t headerLines = std::max(1, R / std::max(1, textLineHeight(titleHeight, 700)));
  renderTextInRoom(*lists.browserRows[0], display, header.c_str(),
                   {.fontHeight = titleHeight,
                    .weight = 700,
                    .textColour = kRowInk,
                    .format = kTextWordBreak,
                    .wrapToScreen = true,
                    .extraWidth = -16,
                    .background = kWhite},
                   TextRoom{headerLines, 0});
  const bool atRoot = folder.size() == 1;
  const Surface* arrow = lists.pictures.folderArrow;
  // A name ends 8·s short of the screen's right edge, or of the arrow where
  // the entry has one.
  const int32_t arrowLeft = W - 5 * s - (arrow && arrow->pixels ? arrow->width : 0);
  PathList::Node e = entries.begin();
  int32_t k = 1;
  for (++e; e != entries.end(); ++e, ++k) {
    const std::u16string full = atRoot ? e->str() : folder + e->str();
    const bool hasArrow = arrow && arrow->pixels && hasSubfolders(full);
    lists.browserArrows[static_cast<size_t>(k)] = hasArrow;
    const int32_t right = hasArrow ? arrowLeft - 4 * s : W - 8 * s;
    renderRowText(*lists.browserRows[static_cast<size_t>(k)], u"   " + e->substr(1), kRowInk, kWhite,
                  std::max(1, right - 8 * s));
  }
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

void drawFolderBrowser(int32_t o) {
  const Surface& bg = lists.browserBack;
  const int32_t total = lists.browserHeight;
  if (!bg.pixels || total <= 0) return;
  const int32_t s = scale();
  const int32_t R = rowHeight();
  const int32_t W = playerState.screenWidth;
  const int32_t H = playerState.screenHeight;
  const uint8_t orientation = playerState.drawOrientation;
  // Row v of the browser picture is screen row v − top; the picture starts
  // half a screen above the list's top.
  const int32_t top = H / 2 - o * s;
  const int32_t first = std::max(0, -top);
  const int32_t last = H;
  // The background stretched to the picture's height, row by row, as a
  // nearest-pixel scale of it to W × total would give. A short list on a
  // tall screen ends above the button bar: its last row goes on down to
  // the screen's bottom, so that no white of the cleared frame shows.
  const int64_t step = (static_cast<int64_t>(bg.height) << 8) / total;
  for (int32_t y = first; y < last; ++y) {
    const int32_t row = std::min(bg.height - 1, static_cast<int32_t>((std::min(y + top, total - 1) * step) >> 8));
    drawSurface(bg, &display, {.y = y, .w = W, .h = 1, .srcY = row, .orientation = orientation});
  }
  int32_t t = (playerState.logicalHeight / 2 + 25) * s - top;
  const Surface* arrow = lists.pictures.folderArrow;
  for (int32_t k = 0; k < lists.browserEntries && k < static_cast<int32_t>(lists.browserRows.size()); ++k, t += R) {
    if (t + R <= 0) continue;
    if (t >= last) break;
    const Surface& text = *lists.browserRows[static_cast<size_t>(k)];
    drawKeyed(text, 8 * s, t + (R / 2 - text.height) / 2);
    if (lists.browserArrows[static_cast<size_t>(k)]) {
      drawKeyed(*arrow, W - 5 * s - arrow->width, t + (R / 2 - arrow->height) / 2);
    }
  }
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
  cat.browseFolder = cat.browseFolder.size() == 1 ? e->str() : cat.browseFolder + e->str();
  refreshFolderBrowser();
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
  resetRowCache();
  musicScroller.offset = 0;
  if (lists.libraryShown) lists.libraryShown();
}

namespace {

int32_t albumListWidth() { return screenMetrics().albumArtSize - 20 * scale(); }

// Renders the rows of the flow's track list from `first` on, as many as its
// window holds: the two head rows (artist, album and the small cover), then
// one row per track.
void renderAlbumListWindow(int32_t first) {
  const int32_t s = scale();
  const int32_t R = rowHeight();
  const int32_t W = albumListWidth();
  PathList& tracks = albumCatalogue.pickedAlbumTracks;
  const int32_t rows = tracks.count() + 2;
  const int32_t held = heldListRows(rows, W, R);
  lists.albumListFirstRow = first;
  Surface& list = lists.albumList;
  const Surface* back = lists.pictures.albumRowBack;
  if (back && back->pixels) {
    scaleSurfaceRows(list, *back, W, rows * R, first * R, held * R);
  } else if (reserveSurface(list, W, held * R, false)) {
    std::fill(list.pixels, list.pixels + static_cast<size_t>(W) * held * R, 0);
  }
  if (!list.pixels) return;
  const int32_t shift = first * R;  // list y of the window's top
  Surface text;
  if (first < 2) {
    // The artist and the album name stop short of the small cover.
    const Surface& small = lists.albumListCover;
    const int32_t headWidth = std::max(1, (small.pixels ? W - small.width - 1 : W) - 3 * s - 4 * s);
    renderRowText(text, lists.albumListArtist, kWhite, kBlack, headWidth);
    const int32_t artistHeight = text.height;
    composeSurface(list, text, {.x = 3 * s, .y = 6 - shift, .mode = DrawKeyed});
    const std::u16string album = screenText(lists.albumListAlbum);
    renderTextInRoom(
        text, display, album.c_str(),
        {.fontHeight = 22 * s, .weight = 500, .textColour = kWhite, .format = kTextLeftTop, .background = kBlack},
        TextRoom{1, headWidth});
    composeSurface(list, text, {.x = 3 * s, .y = artistHeight + 2 * s + 6 - shift, .mode = DrawKeyed});
    if (small.pixels) composeSurface(list, small, {.x = W - small.width - 1, .y = 1 - shift});
  }
  const int32_t firstTrack = std::max(0, first - 2);
  int32_t top = (firstTrack + 2) * R - shift;
  int32_t number = firstTrack + 1;
  PathList::Node node = tracks.at(firstTrack);
  for (; node != tracks.end() && number + 1 < first + held; ++node, top += R, ++number) {
    const std::u16string& path = *node;
    const std::u16string numberText = platform::u16(std::to_string(number));
    renderRowText(text, numberText, kWhite, kBlack);
    composeSurface(list, text, {.x = 3 * s, .y = top + (R / 2 - text.height) / 2, .mode = DrawKeyed});
    const auto [title, ms] = listTrack(path);
    composeAlbumRowTitle(list, text, title, top, top);
    const std::u16string length = lengthText(ms);
    if (!length.empty()) {
      renderRowText(text, length, kWhite, kBlack);
      composeSurface(list, text, {.x = W - 33 * s + 2, .y = top + (R / 2 - text.height) / 2, .mode = DrawKeyed});
    }
  }
}

}  // namespace

void buildAlbumTrackList(const AlbumFlowEntry& entry, int32_t albumIndex) {
  if (albumIndex == lists.albumListBuiltFor) return;
  lists.albumListBuiltFor = albumIndex;
  PathList& tracks = albumCatalogue.pickedAlbumTracks;
  tracks.clear();
  listMusicFiles(entry.folderPath, tracks);
  tracks.sort();
  const int32_t n = tracks.count();
  lists.albumListBounds = listBounds(n, 5);
  lists.albumListSelected = -1;
  // What the head rows show is kept, so that they can be rendered again
  // when a long list scrolls back to its top.
  lists.albumListArtist = entry.artistName;
  lists.albumListAlbum = entry.albumName;
  lists.albumListCover.width = lists.albumListCover.height = 0;
  if (entry.cover.pixels) {
    const int32_t size = rowHeight() * 3 / 2;
    if (scaleSurface(lists.albumListCover, entry.cover, size, size, false) != 1) {
      lists.albumListCover.width = lists.albumListCover.height = 0;
    }
  }
  renderAlbumListWindow(0);
}

int32_t albumListHeight() { return (albumCatalogue.pickedAlbumTracks.count() + 2) * rowHeight(); }

int32_t albumListRowsY(int32_t listY) {
  const int32_t R = rowHeight();
  const int32_t rows = albumCatalogue.pickedAlbumTracks.count() + 2;
  if (windowMisses(lists.albumListFirstRow, rows, albumListWidth(), R, listY)) {
    renderAlbumListWindow(centredFirstRow(rows, albumListWidth(), R, listY));
  }
  return listY + lists.albumListFirstRow * R;
}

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
      if (equalsIgnoreCase(t, *cat.currentTrack)) albumCatalogue.albumTrackIndex = k;
      ++k;
    }
  }
  renderAlbumPositionLabel(first ? 1 : albumCatalogue.albumTrackIndex + 1, n);
  if (lists.currentAlbumChanged) lists.currentAlbumChanged();
}

void renderAlbumPositionLabel(int32_t position, int32_t count) {
  const std::u16string label = platform::u16(std::to_string(position) + " of " + std::to_string(count));
  Surface& l = lists.currentAlbumLabel;
  renderText(
      l, display, label.c_str(),
      {.fontHeight = screenMetrics().textHeight, .textColour = kWhite, .format = kTextLeftTop, .background = kBlack});
  lists.currentAlbumLabelY = 15 * scale() + 2 * 43 * scale() - l.height;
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

void rewindToAlbumStart() {
  AlbumCatalogue& cat = albumCatalogue;
  for (int32_t k = albumCatalogue.albumTrackIndex; k > 0 && cat.currentTrack != cat.playQueue.begin(); --k) {
    --cat.currentTrack;
    --cat.currentIndex;
  }
  if (albumCatalogue.albumTrackIndex > 0) albumCatalogue.albumTrackIndex = 0;
}

}  // namespace lumo
