// The fade step against its floor, a frame-sized memcpy, over a 480 × 640
// frame. Read BM_FadeOutStep as a ratio to BM_MemcpyFrame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/display_output.h"

namespace {

constexpr size_t kPixels = 480 * 640;

std::vector<uint16_t> testFrame() {
  std::vector<uint16_t> f(kPixels);
  uint32_t x = 12345;
  for (auto& p : f) {
    x = x * 1103515245u + 12345u;  // fixed seed: the same frame every run
    p = static_cast<uint16_t>(x >> 16);
  }
  return f;
}

void BM_MemcpyFrame(benchmark::State& state) {
  const std::vector<uint16_t> src = testFrame();
  std::vector<uint16_t> dst(kPixels);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kPixels * 2);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixels * 2);
}
BENCHMARK(BM_MemcpyFrame);

// One fade step: every pixel of the frame scaled by 28/32.
void BM_FadeOutStep(benchmark::State& state) {
  std::vector<uint16_t> frame = testFrame();
  const std::vector<uint16_t> original = frame;
  for (auto _ : state) {
    lumo::scaleFrame(frame.data(), original.data(), kPixels, 28);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixels * 2);
}
BENCHMARK(BM_FadeOutStep);

}  // namespace

BENCHMARK_MAIN();
