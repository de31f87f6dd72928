// Loading the skin and computing the layout on the panel sizes the program
// is made for; the numbers are those of docs/skin.md.
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include <dirent.h>

#include "platform/window_system.h"
#include "tests/screens/screen_fixture.h"

namespace lumo::test {
namespace {

using platform::HWND;

struct LayoutCase {
  Panel panel;
  int32_t topBandW, topBandH, playW;
  int32_t softKeyX3, softKeyX5, seekBarX, seekBarY, seekKnobY, volumeKnobY;
  int32_t previousX, playX, nextX, repeatShuffleY, shuffleX, albumArtY, statusRight1;
  int32_t elapsedRightEdge, remainingX;
};

class SkinTest : public ScreenTest {
 protected:
  // Makes the user's own gfx folder hold the shipped pictures except
  // `left out`; returns its path.
  std::string ownSkinFolder(const std::vector<std::string>& leftOut) {
    const std::string gfx = sandbox_.config() + "/gfx";
    EXPECT_EQ(0, ::unlink(gfx.c_str()));
    makeDirs(gfx);
    const std::string skinDir = std::string(LUMO_BUILD_DIR) + "/app/gfx";
    DIR* dir = ::opendir(skinDir.c_str());
    EXPECT_NE(nullptr, dir);
    while (dirent* e = dir ? ::readdir(dir) : nullptr) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end()) {
        continue;
      }
      EXPECT_EQ(0, ::symlink((skinDir + "/" + name).c_str(), (gfx + "/" + name).c_str()));
    }
    if (dir) ::closedir(dir);
    return gfx;
  }
  // A plain grey PNG picture of w × h.
  static void writePicture(const std::string& path, int32_t w, int32_t h) {
    platform::ViewFrame f;
    f.width = w;
    f.height = h;
    f.pixels.assign(static_cast<size_t>(w) * h, rgb565(128, 128, 128));
    std::string error;
    ASSERT_TRUE(platform::writePngSnapshot(path, f, &error)) << error;
  }
};

TEST_F(SkinTest, LayoutOfEachPanel) {
  const LayoutCase cases[] = {
      {{240, 320}, 320, 43, 40, 87, 164, 70, 79, 75, 302, 60, 100, 140, 64, 208, 30, 221, 65, 174},
      {{240, 400}, 400, 43, 40, 87, 164, 70, 79, 75, 382, 60, 100, 140, 64, 208, 110, 221, 65, 174},
      {{320, 320}, 320, 43, 40, 127, 244, 110, 79, 75, 302, 60, 140, 220, 64, 288, 0, 301, 105, 214},
      {{480, 640}, 640, 86, 80, 87, 164, 70, 79, 150, 604, 120, 200, 280, 129, 416, 60, 221, 130, 348},
      {{480, 800}, 800, 86, 80, 87, 164, 70, 79, 150, 764, 120, 200, 280, 129, 416, 220, 221, 130, 348},
      // Scales 3 and 4: the pictures of the scale, the units' layout of
      // 240 and 270 units wide; the picture rises to 16 units under the
      // controls (2·(T + 8·S) + 16·S) instead of leaving a black band.
      {{720, 1440}, 1440, 129, 120, 87, 164, 70, 79, 225, 1386, 180, 300, 420, 193, 624, 354, 221, 195, 522},
      {{1080, 2340}, 2340, 172, 160, 102, 194, 85, 79, 300, 2268, 240, 460, 680, 258, 952, 472, 251, 320, 756},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.panel.width) + "x" + std::to_string(c.panel.height));
    loadScreens(c.panel);
    EXPECT_EQ(0, skin.missingPictures);
    EXPECT_EQ(c.topBandW, skin.topBand.width);
    EXPECT_EQ(c.topBandH, skin.topBand.height);
    EXPECT_EQ(c.topBandH * 50 / 43, skin.bottomBand.height);
    EXPECT_EQ(c.topBandH * 75 / 43, skin.softKeyBar.height);
    EXPECT_EQ(c.playW, skin.playButton.width);
    EXPECT_EQ(66, skin.softKeyWidth);
    EXPECT_EQ(28, skin.softKeyHeight);
    EXPECT_EQ(skin.repeatToggle.width / 3, skin.repeatFrameWidth);
    EXPECT_EQ(skin.shuffleToggle.width / 2, skin.shuffleFrameWidth);
    EXPECT_EQ(c.softKeyX3, layout.softKeyX3);
    EXPECT_EQ(c.softKeyX5, layout.softKeyX5);
    EXPECT_EQ(c.seekBarX, layout.seekBarX);
    EXPECT_EQ(c.seekBarY, layout.seekBarY);
    EXPECT_EQ(c.seekKnobY, layout.seekKnobY);
    EXPECT_EQ(c.volumeKnobY, layout.volumeKnobY);
    EXPECT_EQ(c.previousX, layout.previousButtonX);
    EXPECT_EQ(c.playX, layout.playButtonX);
    EXPECT_EQ(c.nextX, layout.nextButtonX);
    EXPECT_EQ(c.repeatShuffleY, layout.repeatShuffleY);
    // The shuffle toggle ends at the right edge, never past it.
    EXPECT_EQ(c.shuffleX, layout.shuffleX);
    EXPECT_EQ(playerState.screenWidth, layout.shuffleX + skin.shuffleFrameWidth);
    EXPECT_EQ(c.albumArtY, layout.albumArtY);
    // Between the top band and the picture at most 15% of the screen stays
    // black.
    EXPECT_LE(layout.albumArtY - (skin.topBand.height + 16 * screenMetrics().scale),
              playerState.screenHeight * 15 / 100);
    EXPECT_EQ(c.statusRight1, layout.statusRight1);
    // The time texts stand where a track start puts them (placeTimeTexts).
    EXPECT_EQ(c.elapsedRightEdge, layout.elapsedTextX + progress.elapsedText.width);
    EXPECT_EQ(c.remainingX, layout.remainingTextX);
    EXPECT_EQ(playerState.logicalHeight - 13, layout.bottomLineY);
    // The labels sit centred on their keys.
    const int32_t s = screenMetrics().scale;
    EXPECT_EQ(s * layout.softKeyX5 + ((s * 66 - labels.quitLabel.width) >> 1), layout.quitLabelX);
    // The three keys stand apart: a gap of at least 8 units between them.
    EXPECT_GE(layout.softKeyX3 - (layout.softKeyX1 + skin.softKeyWidth), 8);
    EXPECT_GE(layout.softKeyX5 - (layout.softKeyX3 + skin.softKeyWidth), 8);
    EXPECT_EQ(s * (playerState.logicalHeight - 44) + ((s * 28 - labels.quitLabel.height) >> 1),
              layout.quitLabelY);
    // Every fixed touch target lies on the screen and holds a pixel, and
    // the targets that stand side by side never overlap: a press means one
    // thing.
    const TouchRects& t = layout.touch;
    const int32_t w = playerState.logicalWidth, h = playerState.logicalHeight;
    const std::pair<const char*, const Rect*> onScreen[] = {
        {"browse", &t.browseKey},
        {"ok", &t.okKey},
        {"now playing", &t.nowPlayingKey},
        {"cancel", &t.cancelKey},
        {"quit", &t.quitKey},
        {"folder list", &t.folderListArea},
        {"music list", &t.musicListArea},
        {"now-playing area", &t.nowPlayingArea},
        {"left corner", &t.leftCorner},
        {"right corner", &t.rightCorner},
        {"repeat", &t.repeatToggle},
        {"shuffle", &t.shuffleToggle},
        {"play", &t.playButton},
        {"next", &t.nextButton},
        {"previous", &t.previousButton},
        {"seek bar", &t.seekBarZone},
        {"volume bar", &t.volumeBarZone},
    };
    for (const auto& [name, r] : onScreen) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(r->l >= 0 && r->l < r->r && r->r <= w) << r->l << ".." << r->r;
      EXPECT_TRUE(r->t >= 0 && r->t < r->b && r->b <= h) << r->t << ".." << r->b;
    }
    const auto apart = [](const Rect& a, const Rect& b) {
      return a.r <= b.l || b.r <= a.l || a.b <= b.t || b.b <= a.t;
    };
    EXPECT_TRUE(apart(t.browseKey, t.nowPlayingKey));
    EXPECT_TRUE(apart(t.nowPlayingKey, t.quitKey));
    EXPECT_TRUE(apart(t.okKey, t.cancelKey));
    EXPECT_TRUE(apart(t.previousButton, t.playButton));
    EXPECT_TRUE(apart(t.playButton, t.nextButton));
    EXPECT_TRUE(apart(t.repeatToggle, t.shuffleToggle));
    EXPECT_TRUE(apart(t.leftCorner, t.rightCorner));
    // The minimise corner takes the top right of the right corner button.
    EXPECT_TRUE(t.minimiseCorner.contains(w - 1, 0));
    EXPECT_FALSE(t.minimiseCorner.contains(w - 20, 0));
    EXPECT_FALSE(t.minimiseCorner.contains(w - 1, 20));
    TearDown();
    SetUp();
  }
}

// At scale 2 the double-size files are read and the single-size ones stay
// as they are; the default album picture is fitted to albumArtSize.
TEST_F(SkinTest, ScaleTwoReadsTheDoubleSizePictures) {
  loadScreens({480, 640});
  EXPECT_TRUE(screenMetrics().hiResSkin);
  EXPECT_EQ(80, skin.pauseButton.width);
  EXPECT_EQ(64, skin.pauseButton.height);
  EXPECT_EQ(22, skin.seekKnob.width);
  EXPECT_EQ(198, skin.softKey.width);  // one file at both scales
  EXPECT_EQ(188, skin.statusSprite.width);
  EXPECT_EQ(480, skin.defaultAlbumArt.width);
  EXPECT_EQ(66, skin.defaultAlbumArtSmall.width);
  EXPECT_EQ(screenMetrics().textHeight, skin.versionText.height);
  EXPECT_GT(skin.versionText.width, 0);
}

// At scales 3 and 4 every picture is read from the set of its scale, in
// pixels S times its scale-1 size, and keeps its size in units.
TEST_F(SkinTest, ScalesThreeAndFourReadThePicturesOfTheirScale) {
  for (const Panel panel : {Panel{720, 1440}, Panel{1080, 2340}}) {
    loadScreens(panel);
    const int32_t s = screenMetrics().scale;
    SCOPED_TRACE(s);
    EXPECT_EQ(0, skin.missingPictures);
    EXPECT_EQ(s, screenMetrics().pictureZoom);
    EXPECT_EQ(40 * s, skin.pauseButton.width);
    EXPECT_EQ(11 * s, skin.seekKnob.width);
    EXPECT_EQ(198 * s, skin.softKey.width);
    EXPECT_EQ(188 * s, skin.statusSprite.width);
    EXPECT_EQ(100 * s, skin.seekBarOn.width);
    EXPECT_EQ(100, unitWidth(skin.seekBarOn));
    EXPECT_EQ(3, unitHeight(skin.seekBarOn));
    EXPECT_EQ(66, skin.softKeyWidth);
    EXPECT_EQ(28, skin.softKeyHeight);
    EXPECT_EQ(8 * s, skin.barSource.width);
    EXPECT_EQ(43 * s, skin.topBand.height);
    EXPECT_EQ(screenMetrics().albumArtSize, skin.defaultAlbumArt.width);
    EXPECT_EQ(33 * s, skin.defaultAlbumArtSmall.width);
    TearDown();
    SetUp();
  }
}

// A single-size picture placed in units lands on S times its units at every
// scale: doubled at scale 2, pixel for pixel from its S-size pixels at 3
// and 4, with the source columns in the picture's units and the offset in
// panel pixels.
TEST_F(SkinTest, UnitPicturesLandOnTheirUnitsAtEveryScale) {
  for (const Panel panel : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    loadScreens(panel);
    const int32_t S = screenMetrics().scale;
    const int32_t z = screenMetrics().pictureZoom;
    SCOPED_TRACE(S);
    // Four columns of one unit each, 2 units high: colours 1, 2, 3, 4.
    Surface picture;
    ASSERT_TRUE(reserveSurface(picture, 4 * z, 2 * z, false));
    for (int32_t y = 0; y < picture.height; ++y) {
      for (int32_t x = 0; x < picture.width; ++x) picture.pixels[y * picture.width + x] = static_cast<uint16_t>(1 + x / z);
    }
    EXPECT_EQ(4, unitWidth(picture));
    EXPECT_EQ(2, unitHeight(picture));
    fill(0);
    // Columns 1 and 2 at (3, 5) units, 2 panel pixels further right (one
    // unit's worth at scale 2, where the offset is halved).
    const int32_t offset = 2;
    ASSERT_EQ(1, drawUnitPicture(picture, offset, {.x = 3, .y = 5, .w = 2, .srcX = 1}));
    const int32_t left = S == 2 ? 2 * (3 + offset / 2) : S * 3 + offset;
    const int32_t top = 5 * S;
    for (int32_t y = top - 1; y <= top + 2 * S; ++y) {
      for (int32_t x = left - 1; x <= left + 2 * S; ++x) {
        const bool inside = x >= left && x < left + 2 * S && y >= top && y < top + 2 * S;
        const uint16_t want = !inside ? 0 : x < left + S ? 2 : 3;
        ASSERT_EQ(want, pixel(x, y)) << x << "," << y;
      }
    }
    destroySurface(picture);
    TearDown();
    SetUp();
  }
}

// A panel turned a quarter at start is laid out in portrait.
// A panel turned by a quarter is laid out in its memory's frame, the frame
// the back buffer holds: the layout spans the whole back buffer, and its
// bottom band ends at the buffer's last row.
TEST_F(SkinTest, TurnedPanelIsLaidOutOverTheWholeBackBuffer) {
  const Panel panels[] = {{320, 240, 1}, {320, 240, 4}, {240, 320, 1}, {240, 320, 4}, {640, 480, 1}};
  for (const Panel& p : panels) {
    SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << " o=" << int(p.orientation));
    loadScreens(p);
    EXPECT_EQ(0, playerState.layoutOrientation);
    EXPECT_EQ(0, playerState.drawOrientation);
    EXPECT_EQ(display.memWidth, playerState.screenWidth);
    EXPECT_EQ(display.memHeight, playerState.screenHeight);
    EXPECT_EQ(p.height, display.memWidth);
    EXPECT_EQ(p.width, display.memHeight);
    const int32_t s = screenMetrics().scale;
    EXPECT_EQ(playerState.logicalHeight * s, display.memHeight);
    EXPECT_EQ((layout.softKeyBarTop + 50) * s, display.memHeight);
  }
}

TEST_F(SkinTest, AlbumArtPlacement) {
  settings.fullScreenAlbum = 0;
  loadScreens({240, 320});
  EXPECT_EQ(15, layout.albumArtX);
  EXPECT_EQ(60, layout.albumArtY);
  EXPECT_EQ(270, layout.albumArtBottom);
  // "NoSoftKey": under the top band.
  settings.noSoftKey = 1;
  computeLayout();
  EXPECT_EQ(43 + 16, layout.albumArtY);
  // A picture taller than the room above the bottom band starts at row 0.
  settings.noSoftKey = 0;
  Surface tall;
  ASSERT_TRUE(reserveSurface(tall, 100, 300, false));
  placeAlbumArt(tall);
  EXPECT_EQ(70, layout.albumArtX);
  EXPECT_EQ(0, layout.albumArtY);
  EXPECT_EQ(300, layout.albumArtBottom);
  // Later layout passes keep the placed picture.
  computeLayout();
  EXPECT_EQ(70, layout.albumArtX);
}

TEST_F(SkinTest, AlbumArtNeverAboveRowZeroOnALandscapePanel) {
  loadScreens({320, 240});
  EXPECT_EQ(240, skin.defaultAlbumArt.height);
  EXPECT_EQ(0, layout.albumArtY);
}

// A missing picture leaves its surface empty, is logged once by name, and
// the rest loads.
TEST_F(SkinTest, MissingPictureIsLoggedByNameAndTheRestLoads) {
  const std::string gfx = ownSkinFolder({"pplay.png"});
  ::unlink((gfx + "/pbaron.png").c_str());
  writeFile(gfx + "/pbaron.png", "\x89PNG broken");
  openLog();
  loadScreens({240, 320});
  EXPECT_EQ(0, skin.playButton.width);
  EXPECT_EQ(0, skin.volumeBarOn.width);
  EXPECT_EQ(40, skin.pauseButton.width);
  EXPECT_EQ(2, skin.missingPictures);
  diagnosticLog.closeLog();
  const std::string log = logText();
  EXPECT_NE(std::string::npos, log.find("gfx\\pplay.png is missing or unreadable")) << log;
  EXPECT_NE(std::string::npos, log.find("gfx\\pbaron.png is missing or unreadable")) << log;
  EXPECT_EQ(std::string::npos, log.find("pvplay.png"));
}

// The layout follows the pictures' sizes: a user's own pictures of other
// sizes move what depends on them.
TEST_F(SkinTest, OwnPicturesOfOtherSizes) {
  const std::string gfx = ownSkinFolder({"pmusic.png", "stbutton.png"});
  writePicture(gfx + "/pmusic.png", 200, 100);
  writePicture(gfx + "/stbutton.png", 150, 30);
  settings.fullScreenAlbum = 0;
  loadScreens({240, 260});
  ASSERT_EQ(150, screenMetrics().albumArtSize);
  EXPECT_EQ(150, skin.defaultAlbumArt.width);
  EXPECT_EQ(75, skin.defaultAlbumArt.height);
  EXPECT_EQ(33, skin.defaultAlbumArtSmall.width);
  EXPECT_EQ(50, skin.softKeyWidth);
  EXPECT_EQ(30, skin.softKeyHeight);
  EXPECT_EQ(95, layout.softKeyX3);
  EXPECT_EQ(240 - 50 - 10, layout.softKeyX5);
  // The centre key's label wraps inside its narrower box, on two lines that
  // leave 3 units above and below them.
  EXPECT_EQ(50 - 8, labels.nowPlayingLabel.width);
  EXPECT_EQ(2 * 12, labels.nowPlayingLabel.height);
}

TEST_F(SkinTest, SignalStrengthAtStart) {
  const struct {
    bool present;
    uint32_t raw;
    uint8_t bars;
  } cases[] = {{false, 0, 0}, {true, 100, 5}, {true, 16, 0}, {true, 17, 1}, {true, 0x1FF, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    platform::Registry registry;
    platform::Registry* previous = platform::Service<platform::Registry>::install(&registry);
    if (c.present) {
      registry.provideDword(platform::Hive::LocalMachine, u"System\\State\\Phone",
                                        u"Signal Strength Raw", c.raw);
    }
    playerState.signalBars = 99;
    loadScreens({240, 320});
    EXPECT_EQ(c.bars, playerState.signalBars);
    platform::Service<platform::Registry>::install(previous);
    TearDown();
    SetUp();
  }
}

// The companion program's window, when it exists, is told the player's.
TEST_F(SkinTest, CompanionWindowIsToldThePlayerWindow) {
  static std::vector<platform::MSG> received;
  received.clear();
  platform::WindowSystem& ws = platform::windows();
  platform::WNDCLASS wc;
  wc.className = u"Quenda2";
  wc.proc = [](HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) -> platform::LRESULT {
    if (m >= 0x8000) received.push_back(platform::MSG{h, m, w, l});
    return platform::DefWindowProc(h, m, w, l);
  };
  ASSERT_TRUE(ws.registerClass(wc));
  const HWND companion = ws.createWindow(u"Quenda2", u"Quenda2", 0, 0, 0, 1, 1, nullptr);
  ASSERT_NE(nullptr, companion);
  const HWND player = reinterpret_cast<HWND>(0x1234);
  playerState.mainWindow = player;
  loadScreens({240, 320});
  ws.runUntilIdle();
  ws.destroyWindow(companion);
  ws.unregisterClass(u"Quenda2");
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(0x8032u, received[0].message);
  EXPECT_EQ(reinterpret_cast<platform::WPARAM>(player), received[0].wParam);
  EXPECT_EQ(0, received[0].lParam);
}

}  // namespace
}  // namespace lumo::test
