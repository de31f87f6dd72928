// The album-art flow: the ring of five slots, the two preloading ticks and
// the steps, on a library of n album folders (covers from their names).
#include "screens/album_flow.h"

#include <algorithm>

#include "core/gestures.h"
#include "library/lists.h"
#include "screens/layout.h"
#include "screens/list_rows.h"
#include "screens/screen_redraw.h"
#include "graphics/text.h"

#include "tests/screens_np/screen_fixture.h"

namespace lumo::test {
namespace {

class AlbumFlowTest : public ScreenTest {
 protected:
  void TearDown() override {
    resetAlbumFlow();
    playerState.drawOrientation = 0;
    ScreenTest::TearDown();
  }

  // n albums "A0" … with one track each, as the flow's list.
  void library(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string name = "A" + std::to_string(i);
      file(name + "/01 t.mp3");
      albumCatalogue.albumFlowFolders.append(path(name));
    }
  }

  void open() {
    enterAlbumFlow(1);
    flowPreloadTick();
    flowPreloadTick();
  }

  bool shown(uint8_t slot) const { return albumFlow.slots[slot].tile.pixels != nullptr; }
  std::u16string folderIn(uint8_t slot) const { return albumFlow.slots[slot].folderPath; }
};

TEST_F(AlbumFlowTest, OneAlbumShowsOnlyTheMiddleAndNeverMoves) {
  library(1);
  open();
  const AlbumFlow& f = albumFlow;
  EXPECT_EQ(playerState.screenMode, ModeAlbumFlow);
  EXPECT_TRUE(shown(f.slotMiddle));
  for (uint8_t s : {f.slotPrevPrev, f.slotPrev, f.slotNext, f.slotNextNext}) EXPECT_FALSE(shown(s));
  flowStepNext(1);
  flowStepPrevious(1);
  EXPECT_EQ(lists.albumFlowIndex, 0);
  EXPECT_EQ(f.slotMiddle, 2);
}

TEST_F(AlbumFlowTest, TwoAlbumsWithTheFirstInTheMiddleShowOneTileOnTheRight) {
  library(2);
  open();
  const AlbumFlow& f = albumFlow;
  EXPECT_TRUE(shown(f.slotNext));
  EXPECT_EQ(folderIn(f.slotNext), path("A1"));
  EXPECT_FALSE(shown(f.slotNextNext));
  EXPECT_FALSE(shown(f.slotPrev));
  EXPECT_GT(f.slots[f.slotNext].x, f.slots[f.slotMiddle].x);
}

TEST_F(AlbumFlowTest, MovesFollowTheRingAndLoadOnlyTheFarCover) {
  library(8);
  open();
  AlbumFlow& f = albumFlow;
  EXPECT_EQ(f.coversLoaded, 3);  // the middle and the two on its right
  for (int k = 1; k <= 5; ++k) {
    const int32_t loaded = f.coversLoaded;
    flowStepNext(k % 2);  // the fast and the paced form
    EXPECT_EQ(lists.albumFlowIndex, k);
    EXPECT_EQ(f.slotMiddle, (2 + k) % 5);
    EXPECT_EQ(folderIn(f.slotMiddle), path("A" + std::to_string(k)));
    // The middle album came from the ring; only the new two-after one is loaded.
    EXPECT_EQ(f.coversLoaded, loaded + (k + 2 < 8 ? 1 : 0)) << k;
    const FlowSlot& m = middleSlot();
    EXPECT_EQ(m.x, (playerState.screenWidth - m.cover.width) >> 1);
  }
  flowStepPrevious(1);
  EXPECT_EQ(lists.albumFlowIndex, 4);
  EXPECT_EQ(folderIn(f.slotPrevPrev), path("A2"));
}

TEST_F(AlbumFlowTest, ASwipeBeforeTheSecondPreloadTickDoesNotMove) {
  library(4);
  enterAlbumFlow(4);
  flowStepNext(1);
  flowPreloadTick();
  flowStepNext(1);
  EXPECT_EQ(lists.albumFlowIndex, 0);
  flowPreloadTick();
  flowStepNext(1);
  EXPECT_EQ(lists.albumFlowIndex, 1);
}

// One folder of thousands of tracks: the flow's track list is more rows
// than one surface may hold. Wherever it is scrolled, what it holds covers
// the screen (and the eighth below that a flip copies) down to its end.
TEST_F(AlbumFlowTest, LongAlbumTrackListIsHeldAroundTheView) {
  constexpr int32_t kTracks = 2500;
  for (int32_t k = 0; k < kTracks; ++k) file("Big/" + std::to_string(10000 + k) + ".mp3");
  albumCatalogue.albumFlowFolders.append(path("Big"));
  open();
  buildAlbumTrackList(middleSlot(), lists.albumFlowIndex);
  ASSERT_EQ(kTracks, albumCatalogue.pickedAlbumTracks.count());
  albumFlow.flowListOpen = true;
  const Surface& list = listRows.albumList;
  ASSERT_NE(nullptr, list.pixels);
  const int32_t s = screenMetrics().scale;
  const int32_t R = screenMetrics().folderRowHeight;
  const int32_t H = std::max(playerState.screenWidth, playerState.screenHeight);
  ASSERT_LT(list.height, albumListHeight());
  const auto bandBlack = [&](int32_t y) {
    for (int32_t x = 0; x < list.width * R; ++x)
      if (list.pixels[static_cast<size_t>(y) * list.width + x] != 0) return false;
    return true;
  };
  for (int32_t o = 0; o > -(kTracks * R) / s; o -= 11 * R / s) {
    flowListScroller.offset = o;
    clearBackBuffer(0);
    drawAlbumFlow();
    const int32_t listY = s * (o + 16);
    const int32_t rowsY = albumListRowsY(listY);
    const int32_t end = std::min(H + H / 8, listY + albumListHeight());
    for (int32_t y = std::max(0, listY); y + R <= end; y += R) {
      ASSERT_GE(y - rowsY, 0) << "offset " << o;
      ASSERT_LE(y - rowsY + R, list.height) << "offset " << o << ", y " << y;
      ASSERT_FALSE(bandBlack(y - rowsY)) << "offset " << o << ", y " << y;
    }
  }
  albumFlow.flowListOpen = false;
}

// The card that turns between the cover and the track list turns over the
// flow's side tiles only: the middle tile it turns away from is not drawn
// behind it.
TEST_F(AlbumFlowTest, TheFlipTurnsOverTheSideTilesOnly) {
  library(1);
  enterAlbumFlow(0);  // upright: the drawing frame is the back buffer's
  flowPreloadTick();
  flowPreloadTick();
  const FlowSlot& m = middleSlot();
  ASSERT_NE(nullptr, m.tile.pixels);
  ASSERT_FALSE(m.tileOnSide);
  Surface back;
  ASSERT_TRUE(reserveSurface(back, 20, 20, false));
  std::fill(back.pixels, back.pixels + 400, rgb565(0, 0, 255));
  EXPECT_EQ(18, flipNowPlaying(m.tile, m.y, back, 0, 1, false, false, true));
  // The last frame: the small back picture at the top, nothing where the
  // middle tile stands.
  int lit = 0;
  for (int32_t y = m.y; y < std::min(display.memHeight, m.y + m.tile.height); ++y)
    for (int32_t x = m.x; x < m.x + m.tile.width; ++x) lit += pixel(x, y) != 0;
  EXPECT_EQ(0, lit);
}

// Long names keep to their room in the flow: the caption ends with "…"
// inside the landscape width instead of running off both edges, and a
// track title wraps into the two lines of its row in the track list.
TEST_F(AlbumFlowTest, LongNamesKeepToTheirRoom) {
  const std::string album = "An album folder with a name far too long for one line of the caption of the flow";
  file(album + "/01 a track title long enough to need two lines in the list.mp3");
  albumCatalogue.albumFlowFolders.append(path(album));
  open();
  EXPECT_LE(albumFlow.albumNameText.width, flowCaptionWidth());
  EXPECT_GT(albumFlow.albumNameText.width, flowCaptionWidth() / 2);
  EXPECT_EQ(screenMetrics().textHeight, albumFlow.albumNameText.height);

  buildAlbumTrackList(middleSlot(), lists.albumFlowIndex);
  const Surface& list = listRows.albumList;
  const int32_t s = screenMetrics().scale, R = screenMetrics().listRowHeight;
  const int32_t line = textLineHeight(14 * s, 500);
  ASSERT_EQ(2, albumTitleLines());
  // The title's two lines, centred on the upper half of the first track row.
  const int32_t top = 2 * R + (R / 2 - 2 * line) / 2;
  const auto inkIn = [&](int32_t y0, int32_t y1) {
    int n = 0;
    for (int32_t y = std::max(0, y0); y < y1; ++y)
      for (int32_t x = 35 * s; x < list.width - 33 * s; ++x) n += (list.pixels[y * list.width + x] >> 11) >= 28;
    return n;
  };
  EXPECT_GT(inkIn(top, top + line), 0);
  // Below where one line centred on that half row would end.
  EXPECT_GT(inkIn(2 * R + line, top + 2 * line), 0);
}

// Closing the flow turns the middle cover back, without the reflection
// its tile carries: the last turn frame (a quarter turn of a square cover)
// lights a square.
TEST_F(AlbumFlowTest, ClosingTurnsTheCoverWithoutItsReflection) {
  library(1);
  open();
  const Surface& cover = middleSlot().cover;
  ASSERT_EQ(cover.width, cover.height);
  closeAlbumFlow();
  // The lit part of the back buffer, the status strip's rows left out.
  int32_t x0 = display.memWidth, y0 = display.memHeight, x1 = -1, y1 = -1;
  const int32_t strip = 16 * screenMetrics().scale;
  for (int32_t y = 0; y < display.memHeight; ++y)
    for (int32_t x = strip; x < display.memWidth - strip; ++x) {
      if (pixel(x, y) == 0) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  ASSERT_GE(x1, x0);
  EXPECT_NEAR(x1 - x0, y1 - y0, 2) << x0 << "," << y0 << " " << x1 << "," << y1 << " cover " << cover.width;
}

}  // namespace
}  // namespace lumo::test
