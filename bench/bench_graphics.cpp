// Drawing a 480 × 640 frame, each case read as a ratio to BM_MemcpyFrame
// (one frame-sized memcpy, the floor) of the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/pixel_spans.h"
#include "graphics/surface.h"
#include "graphics/transforms.h"

namespace {

using namespace lumo;

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 640;

void fillNoise(Surface& s, int32_t w, int32_t h, uint32_t seed, bool alpha) {
  std::mt19937 rng(seed);
  if (!reserveSurface(s, w, h, alpha)) std::abort();
  for (int32_t i = 0; i < w * h; ++i) s.pixels[i] = static_cast<uint16_t>(rng());
  // Keyed pictures have large areas of the key colour, like the skin's.
  for (int32_t i = 0; i < w * h; i += 3) s.pixels[i] = s.pixels[0];
  if (alpha) {
    for (int32_t i = 0; i < w * h; ++i) s.alpha[i] = static_cast<uint8_t>(rng() % 32);
  }
}

struct Frame {
  Frame() {
    display.backBuffer = static_cast<uint16_t*>(std::malloc(kWidth * kHeight * 2));
    std::memset(display.backBuffer, 0, kWidth * kHeight * 2);
    display.memWidth = kWidth;
    display.memHeight = kHeight;
    display.xStep = 2;
    display.yStep = 2 * kWidth;
    display.backBufferBytes = kWidth * kHeight * 2;
    display.originThreeQuarter = display.backBuffer + (kWidth - 1);
    display.originQuarter = display.backBuffer + kWidth * (kHeight - 1);
    fillNoise(picture, kWidth, kHeight, 1, false);
    fillNoise(alphaPicture, kWidth, kHeight, 2, true);
    fillNoise(half, kWidth / 2, kHeight / 2, 3, false);
    fillNoise(cover, 420, 420, 4, false);
  }
  Surface picture, alphaPicture, half, cover;
};

Frame& frame() {
  static Frame f;
  return f;
}

void BM_MemcpyFrame(benchmark::State& state) {
  Frame& f = frame();
  for (auto _ : state) {
    std::memcpy(display.backBuffer, f.picture.pixels, kWidth * kHeight * 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame);

void BM_ClearBackBuffer(benchmark::State& state) {
  frame();
  for (auto _ : state) {
    clearBackBuffer(0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearBackBuffer);

void drawFullFrame(benchmark::State& state, const Surface& s, uint32_t mode, uint32_t level, uint32_t orientation) {
  for (auto _ : state) {
    drawSurface(s, &display, {.mode = mode, .level = level, .orientation = orientation});
    benchmark::ClobberMemory();
  }
}

void BM_DrawCopyFullFrame(benchmark::State& state) { drawFullFrame(state, frame().picture, DrawCopy, 32, 0); }
BENCHMARK(BM_DrawCopyFullFrame);

void BM_DrawBlendFullFrame(benchmark::State& state) { drawFullFrame(state, frame().picture, DrawBlend, 16, 0); }
BENCHMARK(BM_DrawBlendFullFrame);

void BM_DrawKeyedFullFrame(benchmark::State& state) { drawFullFrame(state, frame().picture, DrawKeyed, 32, 0); }
BENCHMARK(BM_DrawKeyedFullFrame);

void BM_DrawAlphaFullFrame(benchmark::State& state) { drawFullFrame(state, frame().alphaPicture, DrawCopy, 32, 0); }
BENCHMARK(BM_DrawAlphaFullFrame);

// The same two mixes with the loops held to SSE2, the set every x86-64
// processor has, to show what the run-time choice of a wider set gains.
void drawAtLevel(benchmark::State& state, const Surface& s, uint32_t mode, uint32_t level) {
  if (!pixels::useSpanLevel(pixels::SpanLevel::Sse2)) {
    state.SkipWithError("SSE2 loops not in this build");
    return;
  }
  drawFullFrame(state, s, mode, level, 0);
  pixels::useSpanLevel(pixels::bestSpanLevel());
}

void BM_DrawBlendFullFrameSse2(benchmark::State& state) { drawAtLevel(state, frame().picture, DrawBlend, 16); }
BENCHMARK(BM_DrawBlendFullFrameSse2);

void BM_DrawAlphaFullFrameSse2(benchmark::State& state) { drawAtLevel(state, frame().alphaPicture, DrawCopy, 32); }
BENCHMARK(BM_DrawAlphaFullFrameSse2);

void BM_DrawCopyOrientation1FullFrame(benchmark::State& state) {
  // The turned frame is 640 × 480 logical pixels; the picture is drawn
  // across all of it.
  Surface& wide = frame().picture;
  Surface turned;
  if (!reserveSurface(turned, kHeight, kWidth, false)) std::abort();
  std::memcpy(turned.pixels, wide.pixels, kWidth * kHeight * 2);
  drawFullFrame(state, turned, DrawCopy, 32, 1);
}
BENCHMARK(BM_DrawCopyOrientation1FullFrame);

void BM_DrawDoubleFullFrame(benchmark::State& state) {
  const Surface& half = frame().half;
  for (auto _ : state) {
    drawSurfaceDouble(half, &display, {});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawDoubleFullFrame);

void BM_WarpCover(benchmark::State& state) {
  // A side tile of the album flow: narrowed by an eighth, its far edge
  // shortened by 1/32 at top and bottom, with the reflection.
  const Surface& cover = frame().cover;
  Surface tile;
  const int32_t w = 420 - 420 / 8;
  const int32_t b = 420 / 32;
  for (auto _ : state) {
    warpSurface(tile, cover, {.x2 = w, .y2 = b, .y3 = 419, .x4 = w, .y4 = 419 - b, .reflect = true});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WarpCover);

void BM_RotateCover(benchmark::State& state) {
  const Surface& cover = frame().cover;
  Surface turned;
  for (auto _ : state) {
    rotateSurface(turned, cover, 45, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RotateCover);

}  // namespace

BENCHMARK_MAIN();
