// Laying the program out again when its panel changes size, on the
// headless panel: the metrics, the skin and the layout come out as a
// start-up at the new size makes them, the screen and the list's first
// row stay, and the frame's shape opens and closes the album-art flow.
#include <gtest/gtest.h>

#include <string>

#include "app/relayout.h"
#include "app/touch_targets.h"
#include "device/phone_status.h"
#include "core/gestures.h"
#include "screens/album_flow.h"
#include "screens/list_frame.h"
#include "screens/screen_redraw.h"
#include "tests/screens_np/screen_fixture.h"

namespace lumo::test {
namespace {

// What a start-up at one size makes, to compare a relayout with.
struct Laid {
  int32_t memWidth, memHeight, screenWidth, screenHeight;
  int scale;
  int listRowHeight, albumArtSize;
  int32_t topBandWidth, topBandHeight, softKeyY, quitLabelX, quitLabelHeight, albumArtY;
  int32_t defaultArtWidth;

  bool operator==(const Laid&) const = default;
};

Laid laidOut() {
  const ScreenMetrics& m = screenMetrics();
  return Laid{display.memWidth, display.memHeight, playerState.screenWidth, playerState.screenHeight, m.scale,
              m.listRowHeight, m.albumArtSize, skin.topBand.width, skin.topBand.height, layout.softKeyY,
              layout.quitLabelX, labels.quitLabel.height, layout.albumArtY, skin.defaultAlbumArt.width};
}

void PrintTo(const Laid& l, std::ostream* os) {
  *os << l.memWidth << "x" << l.memHeight << " scale " << l.scale << " row " << l.listRowHeight << " art "
      << l.albumArtSize << " band " << l.topBandWidth << "x" << l.topBandHeight << " softKeyY " << l.softKeyY
      << " quitX " << l.quitLabelX << " quitH " << l.quitLabelHeight << " artY " << l.albumArtY << " artW "
      << l.defaultArtWidth;
}

class RelayoutTest : public ScreenTest {
 protected:
  std::unique_ptr<platform::HeadlessBackend> makePanel(platform::PanelMode mode) override {
    auto b = std::make_unique<platform::HeadlessBackend>(mode, "");
    headless_ = b.get();
    return b;
  }

  // Opens the panel at w × h with a library of 60 tracks in 5 albums.
  void startAt(int32_t w, int32_t h) {
    openScreen(w, h);
    for (int a = 0; a < 5; ++a) {
      for (int t = 1; t <= 12; ++t) {
        file("lib/Album " + std::to_string(a) + "/" + (t < 10 ? "0" : "") + std::to_string(t) + " Track.mp3");
      }
    }
    settings.libraryRoot = path("lib");
    albumCatalogue.browseFolder = path("lib");
    buildLibrary();
    refreshMusicListRows();
    resetRowCache();
    syncScrollBounds();
    phoneStatus.clockString.clear();
    refreshClock();
    playerState.screenMode = ModeMusicList;
  }

  // Frames until every fade has come to rest, the version line starting
  // its walk afresh (it moves on with every frame).
  void settle() {
    listFrame.versionLineX = 0;
    for (int i = 0; i < 40; ++i) redrawScreen();
  }

  bool resizeTo(int32_t w, int32_t h) {
    headless_->changeSize(platform::PanelMode{w, h, 0});
    return relayoutForPanelSize();
  }

  platform::HeadlessBackend* headless_ = nullptr;
};

// A relayout at each size gives what a start-up there gives: scale 1 and 2
// both ways, a taller panel and a phone's.
TEST_F(RelayoutTest, MakesWhatAStartUpAtTheNewSizeMakes) {
  struct Case {
    int32_t fromW, fromH, toW, toH;
  } cases[] = {{240, 320, 480, 640}, {480, 640, 240, 320}, {480, 640, 480, 800}, {480, 640, 720, 1440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromW) + "x" + std::to_string(c.fromH) + " to " + std::to_string(c.toW) + "x" +
                 std::to_string(c.toH));
    startAt(c.toW, c.toH);
    settle();
    const Laid wanted = laidOut();
    const platform::ViewFrame started = headless_->currentFrame();
    startAt(c.fromW, c.fromH);
    redrawScreen();
    ASSERT_TRUE(resizeTo(c.toW, c.toH));
    settle();
    EXPECT_EQ(wanted, laidOut());
    EXPECT_EQ(ModeMusicList, playerState.screenMode);
    // The frame presented is the music list as the start-up drew it, status
    // strip and soft keys included, once the fades are done.
    const platform::ViewFrame f = headless_->currentFrame();
    ASSERT_EQ(c.toW, f.width);
    ASSERT_EQ(c.toH, f.height);
    EXPECT_TRUE(f.pixels == started.pixels);
    // The same size again changes nothing.
    EXPECT_FALSE(resizeTo(c.toW, c.toH));
  }
}

// The first row in view stays first, at the new row height.
TEST_F(RelayoutTest, KeepsTheMusicListsFirstRow) {
  startAt(480, 640);
  const int32_t row = screenMetrics().listRowHeight / screenMetrics().scale;
  musicScroller.offset = -20 * row;
  ASSERT_TRUE(resizeTo(700, 1400));
  const int32_t newRow = screenMetrics().listRowHeight / screenMetrics().scale;
  ASSERT_NE(row, newRow);
  EXPECT_EQ(-20 * newRow, musicScroller.offset);
  // At the list's end, to a size with taller rows: never past its end.
  ASSERT_TRUE(resizeTo(480, 640));
  musicScroller.offset = musicScroller.limit;
  ASSERT_TRUE(resizeTo(700, 1400));
  EXPECT_EQ(musicScroller.limit, musicScroller.offset);
}

// Turning the panel: landscape opens the flow upright, portrait closes it
// to the now-playing screen with the track kept; the flow opened by a
// gesture stays open across a portrait resize.
TEST_F(RelayoutTest, LandscapeOpensTheFlowAndPortraitClosesIt) {
  startAt(480, 640);
  loadQueue(13);
  playerState.screenMode = ModeNowPlaying;
  const std::u16string track = *albumCatalogue.currentTrack;

  ASSERT_TRUE(resizeTo(1440, 720));
  EXPECT_EQ(ModeAlbumFlow, playerState.screenMode);
  EXPECT_EQ(0, playerState.drawOrientation);
  EXPECT_EQ(1440, playerState.screenWidth);
  EXPECT_EQ(1, lists.albumFlowIndex);  // the playing track's album in the middle
  ASSERT_TRUE(resizeTo(1600, 800));
  EXPECT_EQ(ModeAlbumFlow, playerState.screenMode);

  ASSERT_TRUE(resizeTo(720, 1440));
  EXPECT_EQ(ModeNowPlaying, playerState.screenMode);
  EXPECT_EQ(0, playerState.drawOrientation);
  EXPECT_EQ(720, playerState.screenWidth);
  EXPECT_EQ(track, *albumCatalogue.currentTrack);

  enterAlbumFlow(1);
  ASSERT_TRUE(resizeTo(480, 640));
  EXPECT_EQ(ModeAlbumFlow, playerState.screenMode);
  EXPECT_EQ(1, playerState.drawOrientation);
  EXPECT_EQ(640, playerState.screenWidth);  // the turned frame
}

TEST(FlowAfterRelayout, FollowsTheTurnOfTheFrame) {
  struct Case {
    bool flowShown;
    int flowOrientation;
    bool wasLandscape, isLandscape;
    int upright;
    int flow;
  } cases[] = {
      {false, 0, false, true, 0, 0},  // turned to landscape: the flow opens upright
      {true, 1, false, true, 0, 0},   // also from the flow a gesture opened
      {false, 0, false, true, 4, 4},  // upright on a panel turned by three quarters
      {true, 0, true, false, 0, -1},  // turned back: the flow closes
      {false, 0, true, false, 0, -1},
      {true, 4, false, false, 0, 4},  // portrait to portrait: the flow stays as it was
      {false, 0, false, false, 0, -1},
      {true, 0, true, true, 0, 0},    // landscape to landscape: the same
      {false, 0, true, true, 0, -1},  // the flow closed by hand stays closed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.flow, flowOrientationAfterRelayout(c.flowShown, c.flowOrientation, c.wasLandscape, c.isLandscape,
                                                   c.upright))
        << c.flowShown << c.flowOrientation << c.wasLandscape << c.isLandscape << c.upright;
  }
}

}  // namespace
}  // namespace lumo::test
