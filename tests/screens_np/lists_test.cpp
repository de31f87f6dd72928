// The music list's row cache and taps, the folder browser, the current
// album list and the text a path shows on screen.
#include <gtest/gtest.h>

#include <string>

#include "library/lists.h"
#include "library/paths.h"
#include "screens/layout.h"
#include "screens/list_rows.h"
#include "screens/skin.h"
#include "tests/screens_np/screen_fixture.h"

namespace lumo::test {
namespace {

class MusicListTest : public ScreenTest {
 protected:
  // A list of n rows; no file needs to exist to draw its name.
  void fill(int32_t n) {
    AlbumCatalogue& c = albumCatalogue;
    for (int32_t i = 0; i < n; ++i) c.musicListRows.append(u"\\m\\track " + platform::u16(std::to_string(i)) + u".mp3");
    c.trackCount = n;
    resetRowCache();
  }
  int32_t renderedBy(int32_t offset) {
    listRows.rowCache.rendered = 0;
    clearBackBuffer(255);
    drawMusicList(offset);
    return listRows.rowCache.rendered;
  }
};

TEST_F(MusicListTest, RowCacheRendersOnlyTheRowsThatComeIntoView) {
  fill(200);
  const int32_t R = screenMetrics().listRowHeight;
  const int32_t N = listRows.rowCache.slots;
  ASSERT_EQ(screenMetrics().albumListMaxRows, N);
  struct Step {
    int32_t offset;
    int32_t rendered;
    int32_t firstRow;
  };
  const Step steps[] = {
      {0, N, 0},                  // the first draw fills the cache
      {0, 0, 0},                  // nothing moved
      {-R / 2, 0, 0},             // part of a row
      {-R, 1, 1},                 // one row down
      {-3 * R, 2, 3},
      {-2 * R, 1, 2},             // one row back up
      {-(2 + N) * R, N, 2 + N},   // a jump of N rows renders them all
      {-(200 - N + 5) * R, N, 200 - N},  // past the end: the last rows
      {R, 0, 200 - N},            // pulled down past the top: no rows move
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.rendered, renderedBy(s.offset)) << s.offset;
    EXPECT_EQ(s.firstRow, listRows.rowCache.firstRow) << s.offset;
    EXPECT_EQ(*albumCatalogue.musicListRows.at(s.firstRow), *listRows.rowCache.firstNode) << s.offset;
  }
}

// The rows' text lands where the list draws it, keyed onto the white list.
TEST_F(MusicListTest, RowsAreDrawnBelowTheTitleBar) {
  fill(3);
  const int32_t s = screenMetrics().scale;
  const int32_t R = screenMetrics().listRowHeight;
  clearBackBuffer(255);
  drawMusicList(0);
  const auto inkIn = [&](int32_t y0, int32_t y1) {
    int dark = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = 0; x < playerState.screenWidth; ++x) dark += pixel(x, y) != 0xFFFF;
    return dark;
  };
  EXPECT_GT(inkIn(48 * s, 48 * s + R), 0);           // row 0
  EXPECT_GT(inkIn(48 * s + 2 * R, 48 * s + 3 * R), 0);  // row 2
  EXPECT_EQ(0, inkIn(48 * s + 3 * R, 48 * s + 5 * R));  // nothing after the last row
}

// A name longer than the row ends with "…" 6·S short of the right edge,
// as it begins 6·S from the left one; short names are left whole.
TEST_F(MusicListTest, LongNamesEndClearOfTheRightEdge) {
  AlbumCatalogue& c = albumCatalogue;
  c.musicListRows.append(u"\\m\\01 A track title far too long to fit on a single row of the list.mp3");
  c.musicListRows.append(u"\\m\\02 Short.mp3");
  c.trackCount = 2;
  resetRowCache();
  clearBackBuffer(255);
  drawMusicList(0);
  const int32_t s = screenMetrics().scale, W = playerState.screenWidth;
  const Surface& longRow = *listRows.rowCache.rows[0];
  const Surface& shortRow = *listRows.rowCache.rows[1];
  EXPECT_LE(longRow.width, W - 12 * s);
  EXPECT_GT(longRow.width, W - 40 * s);
  EXPECT_LT(shortRow.width, W / 2);
}

TEST_F(MusicListTest, TapPicksTheRowUnderTheFinger) {
  fill(10);
  const int32_t r = screenMetrics().listRowHeight / screenMetrics().scale;  // logical row
  struct Case {
    int32_t offset, y, row;
  };
  const Case cases[] = {
      {0, 50, 0},  {0, 49, -1},          {0, 50 + r - 1, 0}, {0, 50 + r, 1},
      {-r, 50, 1}, {-3 * r, 50 + r, 4},  {0, 50 + 10 * r, -1},  // below the last row
  };
  for (const Case& c : cases) EXPECT_EQ(c.row, musicListRowAt(c.offset, c.y)) << c.offset << " " << c.y;
}

TEST_F(MusicListTest, BoundsOfShortAndLongLists) {
  openScreen(320, 240);  // scale 1, rows 28 high
  const ScrollBounds fits = listBounds(3, 0);
  EXPECT_TRUE(fits.fits);
  EXPECT_EQ(0, fits.limit);
  const ScrollBounds longList = listBounds(100, 0);
  EXPECT_FALSE(longList.fits);
  EXPECT_EQ(120 - 100 * 28, longList.limit);
  EXPECT_EQ(longList.limit - 60, longList.dragLimit);
  EXPECT_EQ(60, longList.overshoot);
  EXPECT_EQ(120 - 100 * 28 - 5, listBounds(100, 5).limit);
  // The music list (rows from 48) and the browser (from 25) end at the
  // button bar, 50 above the bottom: the last row's bottom reaches 190.
  EXPECT_TRUE(rowListBounds(5, 48).fits);
  const ScrollBounds music = rowListBounds(100, 48);
  EXPECT_FALSE(music.fits);
  EXPECT_EQ(190 - 48 - 100 * 28, music.limit);
  EXPECT_EQ(music.limit - 60, music.dragLimit);
  EXPECT_EQ(190 - 25 - 7 * 28, rowListBounds(7, 25).limit);
}

TEST(ScreenText, PathsShowWithSlashesAndBadBytesAsAMark) {
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"\\home\\ann\\Music", u"/home/ann/Music"},
      {u"\\", u"/"},
      {u"a\xDC5C" u"b", u"a\\b"},              // a '\' inside a name
      {u"caf\xDCE9.mp3", u"caf\xFFFD.mp3"},    // an invalid byte
      {u"\xD800x", u"\xFFFDx"},                // any other lone surrogate
      {u"\xD83C\xDFB5", u"\xD83C\xDFB5"},      // a pair stays
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, screenText(c.in));
}

class BrowserTest : public ScreenTest {};

TEST_F(BrowserTest, ListsVisibleSubfoldersAndUsesTheHeaderAsLibrary) {
  file("root/B/x/1.mp3");
  file("root/a/2.mp3");
  file("root/.hidden/3.mp3");
  file("root/song.mp3");
  albumCatalogue.browseFolder = path("root");
  refreshFolderBrowser();
  const std::vector<std::u16string> entries(albumCatalogue.browserEntries.begin(),
                                            albumCatalogue.browserEntries.end());
  EXPECT_EQ((std::vector<std::u16string>{path("root"), u"\\a", u"\\B"}), entries);
  EXPECT_EQ(3, lists.browserEntries);
  EXPECT_TRUE(hasSubfolders(path("root/B")));
  EXPECT_FALSE(hasSubfolders(path("root/a")));
  EXPECT_TRUE(hasSubfolders(u"\\WINDOWS"));  // never enumerated
  EXPECT_EQ(playerState.screenHeight + 5 * screenMetrics().listRowHeight, lists.browserHeight);
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 1}), listRows.browserArrows);
  // The albums are not touched by browsing.
  EXPECT_EQ(0, albumCatalogue.musicFolders.count());

  tapFolderBrowser(0, 10, 25);  // the header row
  EXPECT_EQ(path("root"), settings.libraryRoot);
  EXPECT_EQ(ModeMusicList, playerState.screenMode);
  EXPECT_EQ(3, albumCatalogue.trackCount);
  EXPECT_EQ(3, albumCatalogue.musicListRows.count());
}

// A folder of a thousand albums side by side: every entry is there, and
// the browser draws the ones in view at any scroll offset.
TEST_F(BrowserTest, ThousandsOfSubfoldersBrowseLikeAFew) {
  for (int i = 0; i < 1500; ++i) makeDirs(dir_.file("wide/Album " + std::to_string(10000 + i)));
  albumCatalogue.browseFolder = path("wide");
  refreshFolderBrowser();
  ASSERT_EQ(1501, lists.browserEntries);
  const int32_t s = screenMetrics().scale;
  const int32_t R = screenMetrics().listRowHeight;
  const auto inkBelow = [&](int32_t y0) {
    int dark = 0;
    for (int32_t y = y0; y < y0 + 4 * R; ++y)
      for (int32_t x = 0; x < playerState.screenWidth; ++x) dark += (pixel(x, y) >> 11) < 16;
    return dark;
  };
  for (int32_t o : {0, -700 * R / s, lists.browserBounds.limit}) {
    clearBackBuffer(255);
    drawFolderBrowser(o);
    EXPECT_GT(inkBelow(25 * s + R), 100) << o;
    // The background lies under the rows, not the white of the cleared frame.
    EXPECT_NE(0xFFFF, pixel(playerState.screenWidth / 2 + 3, 25 * s + 2 * R + 1)) << o;
  }
  // The entries keep their sorted order to the last one.
  EXPECT_EQ(u"\\Album 11499", *std::prev(albumCatalogue.browserEntries.end()));
}

TEST_F(BrowserTest, CurrentAlbumLabelCountsTheTrack) {
  for (int i = 1; i <= 12; ++i) file("alb/" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".mp3");
  AlbumCatalogue& c = albumCatalogue;
  listMusicFiles(path("alb"), c.playQueue);
  c.playQueue.sort();
  c.currentTrack = c.playQueue.at(2);
  c.currentIndex = 2;
  buildCurrentAlbumList(false);
  EXPECT_EQ(2, c.albumTrackIndex);
  EXPECT_EQ(12, c.currentAlbumTracks.count());
  EXPECT_GT(listRows.currentAlbumLabel.width, 0);
  rewindToAlbumStart();
  EXPECT_EQ(0, c.albumTrackIndex);
  EXPECT_EQ(0, c.currentIndex);
  EXPECT_EQ(c.playQueue.begin(), c.currentTrack);
}

// A short list on a tall screen (240×400): the background goes on down to
// the button bar, with no white seam above it; a long name ends before the
// arrow of its subfolders.
TEST_F(BrowserTest, ShortListOnATallScreenAndLongNamesBesideTheArrow) {
  openScreen(240, 400);
  const std::string longName = "A folder name long enough to run on under the arrow at the right edge";
  file("root/" + longName + "/sub/1.mp3");
  file("root/b/2.mp3");
  albumCatalogue.browseFolder = path("root");
  refreshFolderBrowser();
  ASSERT_EQ((std::vector<uint8_t>{0, 1, 0}), listRows.browserArrows);
  const int32_t s = screenMetrics().scale, W = playerState.screenWidth;
  EXPECT_LE(8 * s + listRows.browserRows[1]->width, W - 5 * s - skin.folderArrow.width - 4 * s);
  EXPECT_GT(listRows.browserRows[1]->width, W / 2);
  clearBackBuffer(255);
  drawFolderBrowser(0);
  for (int32_t y = 250; y < layout.softKeyBarTopPx; ++y) ASSERT_NE(0xFFFF, pixel(W / 2, y)) << y;
}

}  // namespace
}  // namespace lumo::test
