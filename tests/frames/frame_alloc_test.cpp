// Steady-state frames of every screen allocate nothing: once a screen has
// been drawn a few times, each further tick (including the lists scrolling
// row by row and the time texts changing) reuses the buffers it has. The C
// allocator of this test binary is wrapped so that every call is counted
// (operator new ends in malloc too); sanitizer builds keep their own.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "core/gestures.h"
#include "graphics/transforms.h"
#include "library/lists.h"
#include "playback/playback.h"
#include "screens/album_flow.h"
#include "screens/list_frame.h"
#include "screens/list_rows.h"
#include "screens/progress.h"
#include "screens/screen_redraw.h"
#include "tests/screens_np/screen_fixture.h"

#include "tests/support/allocation_counter.h"

namespace lumo::test {
namespace {

// What picking a track sets off, without a player: the texts, the album
// picture and the current album's list.
class DrawingHooks final : public CatalogueHooks {
 public:
  void playTrack(std::u16string_view path, int32_t, bool) override {
    setTrackTexts(path.substr(path.rfind(u'\\') + 1), u"Harbor Lights", u"Evening Tide");
  }
  void lookUpAlbumPicture(std::u16string_view folder) override { showFolderPicture(folder); }
  void rebuildCurrentAlbumTracks() override { buildCurrentAlbumList(false); }
};

class FrameAllocTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Forty albums of twelve tracks: more rows than any screen shows.
    for (int a = 0; a < 40; ++a) {
      for (int t = 1; t <= 12; ++t) {
        file("lib/Album " + std::to_string(a) + "/" + std::to_string(t) + " Track name number " +
             std::to_string(a * 12 + t) + ".mp3");
      }
    }
    settings.libraryRoot = path("lib");
    albumCatalogue.browseFolder = path("lib");
    setCatalogueHooks(&hooks_);
    buildLibrary();
    refreshMusicListRows();
    resetRowCache();
    playerState.screenMode = ModeMusicList;
  }

  void playFirstTrack() {
    loadQueue(0);
    playerState.screenMode = ModeNowPlaying;
    playerState.trackLengthSec = 600;
    nowPlaying.overlayShown = true;
  }

  // Draws `warmUp` ticks, then counts the allocations of `ticks` more;
  // `step(i)` runs before tick i (scrolling, the time moving on).
  long allocationsPerTicks(const std::function<void(int)>& step, int ticks = 40, int warmUp = 40) {
    for (int i = 0; i < warmUp; ++i) {
      step(i);
      redrawScreen();
    }
    allocations = 0;
    counting = true;
    for (int i = warmUp; i < warmUp + ticks; ++i) {
      step(i);
      redrawScreen();
    }
    counting = false;
    return allocations.load();
  }

  // One row further each tick, down and back up again.
  static int32_t bounce(int i, int32_t rows) {
    const int32_t period = 2 * rows;
    const int32_t k = i % period;
    return k < rows ? k : period - k;
  }

  DrawingHooks hooks_;
};

#if LUMO_COUNT_ALLOCATIONS
#define EXPECT_NO_ALLOCATIONS(n) EXPECT_EQ(0, n)
#else
#define EXPECT_NO_ALLOCATIONS(n) \
  do {                           \
    (void)(n);                   \
    GTEST_SKIP() << "the allocator is not wrapped in sanitizer builds"; \
  } while (0)
#endif

TEST_F(FrameAllocTest, MusicListStillAndScrolling) {
  const int32_t R = screenMetrics().listRowHeight / screenMetrics().scale;
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks([](int) {}));
  // A scroll of one row a tick renders a row into the cache every tick. The
  // row buffers grow to the widest name while the warm-up scrolls through
  // the range once; the second pass renders every row again and must not
  // allocate.
  const int32_t renderedBefore = listRows.rowCache.rendered;
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks([&](int i) { musicScroller.offset = -bounce(i, 100) * R; }, 200, 200));
  EXPECT_GE(listRows.rowCache.rendered - renderedBefore, 300);  // the rows were rendered again
  // And half a row a tick, so that rows stand partly in view.
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks([&](int i) { musicScroller.offset = -bounce(i, 100) * R / 2; }, 200, 200));
}

TEST_F(FrameAllocTest, FolderBrowserStillAndScrolling) {
  refreshFolderBrowser();
  playerState.screenMode = ModeFolderBrowser;
  ASSERT_GT(lists.browserEntries, 30);
  const int32_t R = screenMetrics().listRowHeight / screenMetrics().scale;
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks([](int) {}));
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks([&](int i) { musicScroller.offset = -bounce(i, 25) * R; }, 50, 50));
}

TEST_F(FrameAllocTest, NowPlayingWithAndWithoutThePanel) {
  playFirstTrack();
  // The time texts change once a second; here every tick.
  const auto timeMovesOn = [](int i) { showTime(i); };
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks(timeMovesOn));
  nowPlaying.controlsShown = true;
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks(timeMovesOn));
  nowPlaying.controlsShown = false;
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks(timeMovesOn));
}

TEST_F(FrameAllocTest, AlbumList) {
  playFirstTrack();
  nowPlaying.albumListOpen = true;
  renderCurrentAlbumRows();
  nowPlaying.albumRowsRendered = true;
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks([](int i) { showTime(i); }));
}

// The flow in landscape with five covers: standing, and stepping (the two
// turning covers warped again each frame, as a step draws them).
TEST_F(FrameAllocTest, AlbumFlowStandingAndStepping) {
  playerState.drawOrientation = 1;
  computeLayout();
  playerState.screenMode = ModeAlbumFlow;
  const int32_t size = screenMetrics().artTextWidth;
  AlbumFlow& f = albumFlow;
  for (FlowSlot& slot : f.slots) scaleSurface(slot.cover, skin.defaultAlbumArt, size, size, false);
  placeTile(f.slots[f.slotPrevPrev], 4, 0);
  placeTile(f.slots[f.slotPrev], 4, 0);
  placeTile(f.slots[f.slotMiddle], 0, 0);
  placeTile(f.slots[f.slotNext], 4, 1);
  placeTile(f.slots[f.slotNextNext], 4, 1);
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks([](int) {}));
  const auto step = [&](int i) {
    const int j = i % 4 + 1;
    placeTile(f.slots[f.slotMiddle], j, 0);
    placeTile(f.slots[f.slotNext], 4 - j, 1);
  };
  for (int i = 0; i < 8; ++i) {
    step(i);
    beginFrame(display);
    drawFlowStepFrame();
    endFrame(display);
    presentFrame(display);
  }
  allocations = 0;
  counting = true;
  for (int i = 8; i < 48; ++i) {
    step(i);
    beginFrame(display);
    drawFlowStepFrame();
    endFrame(display);
    presentFrame(display);
  }
  counting = false;
  EXPECT_NO_ALLOCATIONS(allocations.load());
  resetAlbumFlow();
  playerState.drawOrientation = 0;
  computeLayout();
}

TEST_F(FrameAllocTest, QuitQuestion) {
  listFrame.quitDialogOpen = true;
  EXPECT_NO_ALLOCATIONS(allocationsPerTicks([](int) {}));
  listFrame.quitDialogOpen = false;
}

TEST(FrameAllocCounter, SeesAnAllocation) {
#if LUMO_COUNT_ALLOCATIONS
  allocations = 0;
  counting = true;
  std::u16string grown(100, u'x');
  counting = false;
  EXPECT_EQ(1, allocations.load());
#else
  GTEST_SKIP() << "the allocator is not wrapped in sanitizer builds";
#endif
}

}  // namespace
}  // namespace lumo::test
