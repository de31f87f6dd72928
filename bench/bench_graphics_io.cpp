// Picture loading and text rendering beside their floor: one frame-sized
// memcpy (480 × 640 × 2 bytes). Read each case as a ratio to BM_MemcpyFrame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/image_loader.h"
#include "graphics/text.h"
#include "platform/fonts/freetype_font_engine.h"
#include "platform/imaging/codec_image_decoder.h"
#include "platform/text_codec.h"
#include "tests/graphics_io/image_fixtures.h"
#include "bench/frame_floor.h"

namespace {

// The real font engine and picture decoder, installed for the whole run.
const auto gFonts = lumo::platform::makeFreeTypeFontEngine();
const lumo::platform::Service<lumo::platform::FontEngine>::Override gFontsInstalled(*gFonts);
const auto gDecoder = lumo::platform::makeCodecImageDecoder();
const lumo::platform::Service<lumo::platform::ImageDecoder>::Override gDecoderInstalled(*gDecoder);

// A cover-like picture: smooth ramps with some sharper structure, about
// 400 KB at 1500 × 1500 and quality 85, as real covers of that size are.
lumo::test::Rgba coverPixel(int x, int y) {
  return {static_cast<uint8_t>(x / 6), static_cast<uint8_t>(y / 6),
          static_cast<uint8_t>((x * y / 97) & 255), 255};
}

void BM_LoadJpegFit(benchmark::State& state) {
  char file[] = "/tmp/lumo_bench_cover_XXXXXX";
  const int fd = mkstemp(file);
  const std::string jpeg = lumo::test::encodeJpeg(1500, 1500, coverPixel, 85);
  const bool written = fd >= 0 && write(fd, jpeg.data(), jpeg.size()) == static_cast<ssize_t>(jpeg.size());
  if (fd >= 0) close(fd);
  if (!written) {
    state.SkipWithError("cannot write the cover");
    return;
  }
  const std::u16string path = lumo::platform::fromNativePath(file);
  lumo::Display display;
  lumo::Surface cover;
  for (auto _ : state) {
    if (!lumo::loadImage(cover, display, path.c_str(), lumo::kFitInside, 420, 420)) {
      state.SkipWithError("cover did not load");
      break;
    }
    benchmark::DoNotOptimize(cover.pixels);
  }
  std::remove(file);
}
BENCHMARK(BM_LoadJpegFit)->Unit(benchmark::kMicrosecond);

void BM_RenderTitle(benchmark::State& state) {
  lumo::Display display;
  display.memWidth = 480;
  display.memHeight = 640;
  lumo::Surface title;
  const char16_t* text = u"Shine On You Crazy Diamond (Parts I-V) — Wish You Were Here";
  for (auto _ : state) {
    lumo::renderText(title, display, text,
                     {.fontHeight = 22,
                      .weight = 700,
                      .format = lumo::kTextWordBreak,
                      .wrapToScreen = true,
                      .extraWidth = -70,
                      .background = 0x000000});
    benchmark::DoNotOptimize(title.pixels);
  }
  state.counters["lines"] = title.height / 22.0;
}
BENCHMARK(BM_RenderTitle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
