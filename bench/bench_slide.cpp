// A slide between two screens against its floor, a frame-sized memcpy, on
// a 480 × 640 headless panel (or LUMO_BENCH_PANEL's) with the built skin. Read as a ratio to
// BM_MemcpyFrame, per frame (the "frame" counter, seconds per frame):
//   BM_FrameSlide/0  the music list sliding in over the folder browser: both
//                    screens and the status strip (goal <= 6x);
//   BM_FrameSlide/1  the same with the list bar following the old screen and
//                    the now-playing panel the new one, the heaviest slide.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/screen_fixture.h"
#include "graphics/image_loader.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/screen_redraw.h"
#include "bench/frame_floor.h"

namespace {

using namespace lumo;

// Each call of slideScreens draws the whole slide (eight frames at this
// size); the counter gives the time of one frame.
void BM_FrameSlide(benchmark::State& state) {
  lumo::bench::openScreens();
  const bool following = state.range(0) != 0;
  AlbumCatalogue& c = albumCatalogue;
  c.musicListRows.clear();
  for (int i = 0; i < 200; ++i) {
    c.musicListRows.append(u"\\music\\Album " + std::u16string(1, static_cast<char16_t>(u'A' + i / 12)) +
                           u"\\Track name number " + std::u16string(1, static_cast<char16_t>(u'a' + i % 12)) +
                           u".mp3");
  }
  c.trackCount = 200;
  showMusicListTitle(u"\\music (200)", 200);
  resetRowCache();
  setTrackTexts(u"Lanterns on the Quay", u"Harbor Lights", u"Evening Tide");
  placeAlbumArt(skin.defaultAlbumArt);
  nowPlaying.overlayShown = true;
  nowPlaying.overlayFade = 32;

  Surface from, to;
  playerState.screenMode = ModeFolderBrowser;
  beginFrame(display);
  drawCurrentScreen();
  endFrame(display);
  captureBackBuffer(from, display);
  playerState.screenMode = ModeMusicList;
  beginFrame(display);
  drawCurrentScreen();
  endFrame(display);
  captureBackBuffer(to, display);

  int64_t frames = 0;
  for (auto _ : state) {
    frames += slideScreens(from, to, {.barsFollow = following ? 1 : 0, .panelFollows = following ? 2 : 0});
    benchmark::DoNotOptimize(display.backBuffer);
  }
  state.counters["frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameSlide)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
