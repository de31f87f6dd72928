#include "screens/list_rows.h"

#include <algorithm>
#include <new>

#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "graphics/transforms.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "library/paths.h"
#include "library/row_window.h"
#include "library/shared_media_file_reader.h"
#include "platform/text_codec.h"
#include "screens/album_pictures.h"

namespace lumo {

using namespace lumo::platform;

ListRows listRows;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRowInk = 0x0A0A0A;

int32_t scale() { return screenMetrics().scale; }
int32_t rowHeight() { return screenMetrics().listRowHeight; }

int drawKeyed(const Surface& s, int32_t x, int32_t y) {
  return drawSurface(s, &display, {.x = x, .y = y, .mode = DrawKeyed, .orientation = playerState.drawOrientation});
}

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
Surface& slot(int32_t k) { return *listRows.rowCache.rows[static_cast<size_t>(k)]; }

// The file name of a path (as fileNameOf gives it), as a view into the path.
std::u16string_view nameIn(std::u16string_view path) {
  if (path.empty()) return path;
  return path.substr(path.rfind(path[0]) + 1);
}

// A music-list row: the file name, drawn 6·S from the left edge and kept
// 6·S clear of the right one, a longer name ending with "…".
void renderSlot(int32_t k, const std::u16string& path) {
  renderRowText(slot(k), nameIn(path), kRowInk, kWhite, playerState.screenWidth - 12 * scale());
  ++listRows.rowCache.rendered;
}

int32_t musicRowCount() { return albumCatalogue.musicListRows.count(); }

}  // namespace

void resetListRows() {
  ListPictures pictures = listRows.pictures;
  listRows.~ListRows();
  new (&listRows) ListRows();
  listRows.pictures = pictures;
}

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

void showMusicListTitle(std::u16string_view title, int32_t trackCount) {
  const std::u16string shown = screenText(title);
  renderText(listRows.musicListTitle, display, shown.c_str(),
             {.fontHeight = screenMetrics().titleTextHeight,
              .weight = 700,
              .textColour = kWhite,
              .format = kTextCentre | kTextWordBreak,
              .wrapToScreen = true,
              .extraWidth = -10,
              .background = kBlack});
  setMusicListTitle(title, trackCount);
}

void resetRowCache() {
  RowCache& c = listRows.rowCache;
  const int32_t n = std::min(screenMetrics().albumListMaxRows, musicRowCount());
  c.slots = std::max<int32_t>(0, n);
  while (static_cast<int32_t>(c.rows.size()) < c.slots) c.rows.push_back(std::make_unique<Surface>());
  c.ringStart = -1;
  c.firstRow = 0;
  c.firstNode = albumCatalogue.musicListRows.begin();
  c.rendered = 0;
}

void renderRows(int32_t i) {
  RowCache& c = listRows.rowCache;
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
  RowCache& c = listRows.rowCache;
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
  if (const Surface* bar = listRows.pictures.topBand) {
    drawSurface(*bar, &display, {.y = 16 * s, .w = W, .h = 36 * s, .orientation = playerState.drawOrientation});
  }
  const Surface& title = listRows.musicListTitle;
  drawKeyed(title, (W - title.width) / 2, (R / 2 - title.height) / 2 + 24 * s);
}

void renderFolderBrowser() {
  AlbumCatalogue& cat = albumCatalogue;
  PathList& entries = cat.browserEntries;
  const std::u16string& folder = cat.browseFolder;
  const int32_t n = lists.browserEntries;
  const int32_t s = scale();
  const int32_t R = rowHeight();
  const int32_t W = playerState.screenWidth;
  const Surface* back = listRows.pictures.folderBack;
  Surface& bg = listRows.browserBack;
  if (back && back->pixels) {
    scaleSurface(bg, *back, W, back->height, false);
  } else if (reserveSurface(bg, W, 1, false)) {
    std::fill(bg.pixels, bg.pixels + W, rgb565(255, 255, 255));
  }
  while (static_cast<int32_t>(listRows.browserRows.size()) < n) listRows.browserRows.push_back(std::make_unique<Surface>());
  listRows.browserArrows.assign(static_cast<size_t>(n), 0);
  const std::u16string header = screenText(folder);
  // The header keeps to the lines its row has room for.
  const int32_t titleHeight = screenMetrics().titleTextHeight;
  const int32_t headerLines = std::max(1, R / std::max(1, textLineHeight(titleHeight, 700)));
  renderTextInRoom(*listRows.browserRows[0], display, header.c_str(),
                   {.fontHeight = titleHeight,
                    .weight = 700,
                    .textColour = kRowInk,
                    .format = kTextWordBreak,
                    .wrapToScreen = true,
                    .extraWidth = -16,
                    .background = kWhite},
                   TextRoom{headerLines, 0});
  const bool atRoot = folder.size() == 1;
  const Surface* arrow = listRows.pictures.folderArrow;
  // A name ends 8·s short of the screen's right edge, or of the arrow where
  // the entry has one.
  const int32_t arrowLeft = W - 5 * s - (arrow && arrow->pixels ? arrow->width : 0);
  PathList::Node e = entries.begin();
  int32_t k = 1;
  for (++e; e != entries.end(); ++e, ++k) {
    const std::u16string full = atRoot ? e->str() : folder + e->str();
    const bool hasArrow = arrow && arrow->pixels && hasSubfolders(full);
    listRows.browserArrows[static_cast<size_t>(k)] = hasArrow;
    const int32_t right = hasArrow ? arrowLeft - 4 * s : W - 8 * s;
    renderRowText(*listRows.browserRows[static_cast<size_t>(k)], u"   " + e->substr(1), kRowInk, kWhite,
                  std::max(1, right - 8 * s));
  }
}

void drawFolderBrowser(int32_t o) {
  const Surface& bg = listRows.browserBack;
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
  const Surface* arrow = listRows.pictures.folderArrow;
  for (int32_t k = 0; k < lists.browserEntries && k < static_cast<int32_t>(listRows.browserRows.size()); ++k, t += R) {
    if (t + R <= 0) continue;
    if (t >= last) break;
    const Surface& text = *listRows.browserRows[static_cast<size_t>(k)];
    drawKeyed(text, 8 * s, t + (R / 2 - text.height) / 2);
    if (listRows.browserArrows[static_cast<size_t>(k)]) {
      drawKeyed(*arrow, W - 5 * s - arrow->width, t + (R / 2 - arrow->height) / 2);
    }
  }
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
  listRows.albumListFirstRow = first;
  Surface& list = listRows.albumList;
  const Surface* back = listRows.pictures.albumRowBack;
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
    const Surface& small = listRows.albumListCover;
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
  if (!listPickedAlbum(entry.folderPath, entry.artistName, entry.albumName, albumIndex)) return;
  listRows.albumListCover.width = listRows.albumListCover.height = 0;
  if (entry.cover.pixels) {
    const int32_t size = rowHeight() * 3 / 2;
    if (scaleSurface(listRows.albumListCover, entry.cover, size, size, false) != 1) {
      listRows.albumListCover.width = listRows.albumListCover.height = 0;
    }
  }
  renderAlbumListWindow(0);
}

int32_t albumListRowsY(int32_t listY) {
  const int32_t R = rowHeight();
  const int32_t rows = albumCatalogue.pickedAlbumTracks.count() + 2;
  if (windowMisses(listRows.albumListFirstRow, rows, albumListWidth(), R, listY)) {
    renderAlbumListWindow(centredFirstRow(rows, albumListWidth(), R, listY));
  }
  return listY + listRows.albumListFirstRow * R;
}

void renderAlbumPositionLabel(int32_t position, int32_t count) {
  const std::u16string label = platform::u16(std::to_string(position) + " of " + std::to_string(count));
  Surface& l = listRows.currentAlbumLabel;
  renderText(
      l, display, label.c_str(),
      {.fontHeight = screenMetrics().textHeight, .textColour = kWhite, .format = kTextLeftTop, .background = kBlack});
  listRows.currentAlbumLabelY = 15 * scale() + 2 * 43 * scale() - l.height;
}

}  // namespace lumo
