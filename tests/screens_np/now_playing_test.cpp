// The now-playing panel at both scales: the offset rules, the fades, the
// volume bar and the "NoSoftKey" setting, and the animations' frame counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/gestures.h"
#include "core/settings.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "platform/text_codec.h"
#include "screens/album_pictures.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/progress.h"
#include "screens/screen_redraw.h"
#include "tests/screens_np/screen_fixture.h"

namespace lumo::test {
namespace {

// A panel size in pixels and the scale that the metrics must work out from it.
struct PanelSize {
  int32_t width, height, scale;
};

// Runs each test once per PanelSize. The tests draw into the back buffer and then read its pixels
// or the fade counters in nowPlaying.
class NowPlayingTest : public ScreenTest, public ::testing::WithParamInterface<PanelSize> {
 protected:
  void SetUp() override {
    // The base SetUp opens its default 480 by 640 panel first. The openScreen call below closes
    // that one and opens the size under test, so it has to come second.
    ScreenTest::SetUp();
    openScreen(GetParam().width, GetParam().height);
    ASSERT_EQ(GetParam().scale, screenMetrics().scale);
    setTrackTexts(u"Title", u"Artist", u"Album");
    // 32 is the fully shown end of the overlay fade, so the first frame draws at full strength
    // instead of fading in.
    nowPlaying.overlayFade = 32;
  }
  // Looks at columns x0 up to but not including x1, over the full buffer height. An empty range
  // counts as black.
  bool columnsBlack(int32_t x0, int32_t x1) const {
    for (int32_t y = 0; y < display.memHeight; ++y)
      for (int32_t x = x0; x < x1; ++x)
        if (pixel(x, y) != 0) return false;
    return true;
  }
  bool bandBlack(int32_t y0, int32_t y1) const {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = 0; x < display.memWidth; ++x)
        if (pixel(x, y) != 0) return false;
    return true;
  }
};

TEST_P(NowPlayingTest, OffsetShiftsThePanelAndMinusWidthDrawsNothing) {
  const int32_t W = playerState.screenWidth;
  clearBackBuffer(0);
  // At an offset of minus one width the whole panel lies just left of the screen, and further out
  // must behave the same.
  drawNowPlayingContent(-W);
  EXPECT_TRUE(columnsBlack(0, W));
  EXPECT_EQ(32u, nowPlaying.overlayFade);  // nothing drawn, nothing stepped
  drawNowPlayingContent(-W - 50);
  EXPECT_TRUE(columnsBlack(0, W));

  clearBackBuffer(0);
  drawNowPlayingContent(0);
  EXPECT_FALSE(columnsBlack(0, W / 2));
  EXPECT_FALSE(columnsBlack(W / 2, W));

  clearBackBuffer(0);
  // With W = 240 the panel starts at column 120, so columns 0 to 119 must keep the cleared black.
  drawNowPlayingContent(W / 2);
  EXPECT_TRUE(columnsBlack(0, W / 2));
  EXPECT_FALSE(columnsBlack(W / 2, W));
}

TEST_P(NowPlayingTest, FadesStepOncePerFrame) {
  nowPlaying.controlsShown = true;
  std::vector<uint32_t> controls;
  for (int i = 0; i < 8; ++i) {
    drawNowPlayingContent(0);
    controls.push_back(nowPlaying.controlsFade);
  }
  // The controls fade climbs by 5 a frame and stops at 30, which it reaches in the sixth frame.
  EXPECT_EQ((std::vector<uint32_t>{5, 10, 15, 20, 25, 30, 30, 30}), controls);
  nowPlaying.controlsShown = false;
  nowPlaying.overlayShown = false;
  controls.clear();
  std::vector<uint32_t> bars;
  for (int i = 0; i < 7; ++i) {
    drawNowPlayingContent(0);
    controls.push_back(nowPlaying.controlsFade);
    bars.push_back(nowPlaying.overlayFade);
  }
  EXPECT_EQ((std::vector<uint32_t>{25, 20, 15, 10, 5, 0, 0}), controls);  // six frames
  // The first value is 24, one step of 8 below 32, so the eight frames before left the overlay
  // fade at its top.
  EXPECT_EQ((std::vector<uint32_t>{24, 16, 8, 0, 0, 0, 0}), bars);        // four frames
  nowPlaying.overlayShown = true;
  // The bars drawn on their own step the overlay fade too, here from 0 to 8.
  drawNowPlayingBars(0);
  EXPECT_EQ(8u, nowPlaying.overlayFade);
}

TEST_P(NowPlayingTest, VolumeKnobAndNoSoftKey) {
  const int32_t s = screenMetrics().scale;
  playerState.volume = 0;
  drawNowPlayingBars(0);
  const int32_t kw = skin.volumeKnob.width;
  // The knob is centred on the start of the bar. At scale 2 the sum is done in layout units and
  // then doubled: a knob 20 pixels wide gives 2 * (barX - 5), which is 10 pixels left of the
  // doubled bar start.
  const int32_t atZero = s == 1 ? layout.volumeBarX - kw / 2 : 2 * (layout.volumeBarX - kw / 4);
  EXPECT_EQ(atZero, nowPlaying.volumeKnobX);
  playerState.volume = 100;
  drawNowPlayingBars(0);
  EXPECT_EQ(atZero + s * skin.volumeBarOn.width, nowPlaying.volumeKnobX);

  // Without the soft-key bar nothing is drawn on the bottom band.
  settings.noSoftKey = 1;
  // A marker value: if it survives the draw, the knob's position was not worked out at all.
  nowPlaying.volumeKnobX = -1;
  clearBackBuffer(0);
  drawNowPlayingBars(0);
  EXPECT_EQ(-1, nowPlaying.volumeKnobX);
  for (int32_t y = layout.softKeyBarTopPx; y < display.memHeight; ++y)
    for (int32_t x = 0; x < display.memWidth; ++x) ASSERT_EQ(0, pixel(x, y)) << x << "," << y;
}

TEST_P(NowPlayingTest, AnimationsDrawTheirFrameCounts) {
  Surface a, b;
  ASSERT_TRUE(reserveSurface(a, 100, 100, false));
  ASSERT_TRUE(reserveSurface(b, 100, 100, false));
  std::fill(a.pixels, a.pixels + 10000, 0xF800);
  std::fill(b.pixels, b.pixels + 10000, 0x001F);
  EXPECT_EQ(18, flipNowPlaying(a, 50, b, 50, 1, true, false, false));
  EXPECT_TRUE(nowPlaying.albumListOpen);
  EXPECT_EQ(18, flipNowPlaying(b, 50, a, 50, 2, false, true, false));
  EXPECT_FALSE(nowPlaying.albumListOpen);
  EXPECT_EQ(6, turnAnimation(a, true));
  EXPECT_EQ(6, turnAnimation(a, false));
  const int before = animationFramesPresented();

  // Back from the flow in landscape: six turn frames, then portrait again.
  const int32_t W = playerState.screenWidth;
  playerState.drawOrientation = 1;
  computeLayout();
  playerState.screenMode = ModeAlbumFlow;
  nowPlaying.overlayShown = false;
  closeAlbumFlowTurn(a, false);
  EXPECT_EQ(before + 6, animationFramesPresented());
  EXPECT_EQ(0, playerState.drawOrientation);
  EXPECT_EQ(W, playerState.screenWidth);
  EXPECT_EQ(ModeNowPlaying, playerState.screenMode);
  EXPECT_TRUE(nowPlaying.overlayShown);

  Surface from, to;
  captureBackBuffer(from, display);
  captureBackBuffer(to, display);
  EXPECT_EQ(8, slideScreens(from, to));
  EXPECT_EQ(4, slideScreens(from, to, {.direction = 2, .fourSteps = true, .panelFollows = 3}));
}

// An album of thousands of tracks (one big folder) is far more rows than
// one surface may hold. Its list shows at every scroll position, and a frame
// does not depend on where the held rows happened to start.
TEST_P(NowPlayingTest, LongAlbumListShowsWhereverItIsScrolled) {
  PathList& tracks = albumCatalogue.currentAlbumTracks;
  tracks.clear();
  constexpr int32_t kTracks = 3000;
  for (int32_t k = 0; k < kTracks; ++k) tracks.append(u"\\music\\one folder\\track " + platform::u16(std::to_string(k)) + u".mp3");
  albumCatalogue.albumTrackIndex = -1;
  nowPlaying.albumListOpen = true;
  nowPlaying.overlayShown = false;
  nowPlaying.overlayFade = 0;
  albumListScroller.offset = 0;
  renderCurrentAlbumRows();
  ASSERT_NE(nullptr, nowPlaying.currentAlbumRows.pixels);
  ASSERT_LT(nowPlaying.currentAlbumRows.height, kTracks * screenMetrics().folderRowHeight);

  const int32_t s = screenMetrics().scale;
  const int32_t R = screenMetrics().folderRowHeight;
  const int32_t lastOffset = -(kTracks * R) / s + playerState.logicalHeight / 2;
  const int32_t rowsInStep = 7;
  Surface scrolled, fresh;
  int checked = 0;
  for (int32_t o = 0; o > lastOffset; o -= rowsInStep * R / s) {
    albumListScroller.offset = o;
    clearBackBuffer(0);
    drawNowPlayingContent(0);
    captureBackBuffer(scrolled, display);
    // Every row band on screen down to the album's end shows a row.
    const int32_t listY = skin.topBand.height + s * (o + 32);
    const int32_t end = std::min(display.memHeight, listY + kTracks * R);
    for (int32_t y = std::max(listY, skin.topBand.height); y + R <= end; y += R) {
      ASSERT_FALSE(bandBlack(y, y + R)) << "offset " << o << ", y " << y;
    }
    if ((o / (rowsInStep * R / s)) % 37 != 0) continue;  // every so often, against a fresh render
    renderCurrentAlbumRows();
    clearBackBuffer(0);
    drawNowPlayingContent(0);
    captureBackBuffer(fresh, display);
    ASSERT_EQ(0, std::memcmp(scrolled.pixels, fresh.pixels, static_cast<size_t>(scrolled.width) * scrolled.height * 2))
        << "offset " << o;
    ++checked;
  }
  EXPECT_GT(checked, 3);
  // Back up to the top, and the flip at the end of the album.
  albumListScroller.offset = lastOffset;
  EXPECT_EQ(18, flipNowPlaying(nowPlaying.currentAlbumRows, albumRowsY(skin.topBand.height + s * (lastOffset + 32)),
                               albumSurfaces.albumArtReflection, 50, 2, false, true, false));
  tracks.clear();
}

// Texts rendered while the flow is drawn in landscape (a track picked in
// it) stand centred on the upright panel as texts rendered there do: the
// three track texts and the "%d of %d" label.
TEST_P(NowPlayingTest, TextsRenderedInTheFlowAreCentredUpright) {
  const auto render = [] {
    setTrackTexts(u"Title", u"Artist", u"Album");
    renderAlbumPositionLabel(3, 5);
    progress.albumPositionLabel = &listRows.currentAlbumLabel;
    progress.albumPositionLabelY = listRows.currentAlbumLabelY;
  };
  const auto frame = [this] {
    nowPlaying.controlsShown = true;
    nowPlaying.controlsFade = 30;
    clearBackBuffer(0);
    drawNowPlayingContent(0);
    return this->frame();
  };
  render();
  const std::vector<uint16_t> upright = frame();
  playerState.drawOrientation = 1;
  computeLayout();
  render();
  playerState.drawOrientation = 0;
  computeLayout();
  EXPECT_EQ(upright, frame());
}

// The slide ends with the incoming screen exactly in place, its last step
// shorter when the steps do not divide the way.
TEST_P(NowPlayingTest, SlideEndsExactlyInPlace) {
  const int32_t W = playerState.screenWidth, H = playerState.screenHeight;
  Surface from, to;
  ASSERT_TRUE(reserveSurface(from, W, H, false));
  ASSERT_TRUE(reserveSurface(to, W, H, false));
  std::fill(from.pixels, from.pixels + W * H, rgb565(255, 0, 0));
  std::fill(to.pixels, to.pixels + W * H, rgb565(0, 0, 255));
  nowPlaying.overlayShown = false;
  nowPlaying.overlayFade = 0;
  for (int direction : {1, 2}) {
    SCOPED_TRACE(direction);
    const Surface& incoming = direction == 1 ? to : from;
    EXPECT_EQ(8, slideScreens(from, to, {.direction = direction}));
    // Below the status strip every column is the incoming screen's.
    for (int32_t x : {0, 1, W / 2, W - 2, W - 1}) EXPECT_EQ(incoming.pixels[0], pixel(x, H / 2)) << x;
  }
}

// The top band's lines: one for each text there is, the lines to spare to
// the title first; never fewer than the texts shown.
TEST(TrackTextLines, OneEachAndTheSpareToTheTitle) {
  struct Case {
    int32_t band;
    bool title, artist, album;
    TrackTextLines lines;
  } cases[] = {
      {3, true, true, true, {1, 1, 1}},  {4, true, true, true, {2, 1, 1}},
      {3, true, false, false, {3, 0, 0}}, {3, false, true, true, {0, 1, 2}},
      {3, false, true, false, {0, 3, 0}}, {2, true, true, true, {1, 1, 1}},
      {3, false, false, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const TrackTextLines l = trackTextLines(c.band, c.title, c.artist, c.album);
    EXPECT_EQ(c.lines.title, l.title) << &c - cases;
    EXPECT_EQ(c.lines.artist, l.artist) << &c - cases;
    EXPECT_EQ(c.lines.album, l.album) << &c - cases;
  }
}

INSTANTIATE_TEST_SUITE_P(BothScales, NowPlayingTest,
                         ::testing::Values(PanelSize{240, 320, 1}, PanelSize{480, 640, 2}),
                         [](const ::testing::TestParamInfo<PanelSize>& p) {
                           // The names become Scale1 and Scale2; GoogleTest needs them unique, so
                           // a second size with the same scale would need another name.
                           return "Scale" + std::to_string(p.param.scale);
                         });

}  // namespace
}  // namespace lumo::test
