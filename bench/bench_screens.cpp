// Whole screen frames against their floor, a frame-sized memcpy, on a
// 480 × 640 headless panel (or LUMO_BENCH_PANEL's) with the built skin. Read each as a ratio to
// BM_MemcpyFrame:
//   BM_FrameNowPlaying  the now-playing frame with the picture, every bar
//                       and the seek panel shown, presented (goal ≤ 5×);
//   BM_FrameMusicList   the music list scrolled by one row per frame, at
//                       100 and at 100,000 tracks (the two within 10%);
//   BM_FrameAlbumFlowStep  one frame of the album-art flow's step: the two
//                       turning covers warped again, the five tiles and the
//                       strip drawn, presented (goal ≤ 8×).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/screen_links.h"
#include "core/gestures.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "graphics/transforms.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "platform/folders.h"
#include "platform/fonts/freetype_font_engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/imaging/codec_image_decoder.h"
#include "platform/text_codec.h"
#include "screens/album_flow.h"
#include "screens/album_pictures.h"
#include "screens/labels.h"
#include "screens/layout.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/screen_redraw.h"
#include "screens/skin.h"
#include "tests/support/display_backends.h"
#include "bench/frame_floor.h"
#include "bench/screen_fixture.h"

namespace {

using namespace lumo;

using lumo::bench::openScreens;

void BM_FrameNowPlaying(benchmark::State& state) {
  openScreens();
  playerState.screenMode = ModeNowPlaying;
  setTrackTexts(u"Lanterns on the Quay", u"Harbor Lights", u"Evening Tide");
  placeAlbumArt(skin.defaultAlbumArt);
  makeReflection(albumSurfaces.albumArtReflection, skin.defaultAlbumArt, 0);
  nowPlaying.overlayShown = true;
  nowPlaying.overlayFade = 32;
  nowPlaying.controlsShown = true;
  nowPlaying.controlsFade = 30;
  nowPlaying.playPressed = true;
  playerState.volume = 60;
  for (auto _ : state) {
    redrawScreen();
    benchmark::DoNotOptimize(display.backBuffer);
  }
}
BENCHMARK(BM_FrameNowPlaying);

// The list scrolls one row per frame down to its end and back up, so that
// every frame brings exactly one new row into view.
void BM_FrameMusicList(benchmark::State& state) {
  openScreens();
  const int32_t tracks = static_cast<int32_t>(state.range(0));
  AlbumCatalogue& c = albumCatalogue;
  c.musicListRows.clear();
  for (int32_t i = 0; i < tracks; ++i) {
    c.musicListRows.append(u"\\music\\Album " + platform::u16(std::to_string(i / 12)) + u"\\" +
                           platform::u16(std::to_string(i % 12 + 1)) + u" Track name number " +
                           platform::u16(std::to_string(i)) + u".mp3");
  }
  c.trackCount = tracks;
  showMusicListTitle(u"\\music (" + platform::u16(std::to_string(tracks)) + u")", tracks);
  resetRowCache();
  playerState.screenMode = ModeMusicList;
  const int32_t R = screenMetrics().listRowHeight;
  const int32_t lastRow = tracks - listRows.rowCache.slots;
  int32_t row = 0, step = 1;
  for (auto _ : state) {
    musicScroller.offset = -row * R / screenMetrics().scale;
    redrawScreen();
    benchmark::DoNotOptimize(display.backBuffer);
    if (row + step < 0 || row + step > lastRow) step = -step;
    row += step;
  }
}
BENCHMARK(BM_FrameMusicList)->Arg(100)->Arg(100000);

// Five covers of the flow's size in the ring, the flow in landscape; each
// iteration is one frame of a step, its turn j cycling 1 … 4.
void BM_FrameAlbumFlowStep(benchmark::State& state) {
  openScreens();
  playerState.drawOrientation = 1;
  computeLayout();
  playerState.screenMode = ModeAlbumFlow;
  const int32_t size = screenMetrics().artTextWidth;
  for (FlowSlot& s : albumFlow.slots) scaleSurface(s.cover, skin.defaultAlbumArt, size, size, false);
  AlbumFlow& f = albumFlow;
  placeTile(f.slots[f.slotPrevPrev], 4, 0);
  placeTile(f.slots[f.slotPrev], 4, 0);
  placeTile(f.slots[f.slotNext], 4, 1);
  placeTile(f.slots[f.slotNextNext], 4, 1);
  int j = 1;
  for (auto _ : state) {
    placeTile(f.slots[f.slotMiddle], j, 0);
    placeTile(f.slots[f.slotNext], 4 - j, 1);
    beginFrame(display);
    drawFlowStepFrame();
    endFrame(display);
    presentFrame(display);
    benchmark::DoNotOptimize(display.backBuffer);
    j = j % 4 + 1;
  }
  resetAlbumFlow();
  playerState.drawOrientation = 0;
  computeLayout();
}
BENCHMARK(BM_FrameAlbumFlowStep);

}  // namespace

BENCHMARK_MAIN();
