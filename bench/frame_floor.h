// The floor that the frame benchmarks are read against: copying one
// 480 × 640 RGB565 frame with memcpy, measured in the same run.
//
// Include it in exactly one source file of a benchmark binary: it
// registers BM_MemcpyFrame.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace lumo::bench {

inline constexpr size_t kFloorPixels = 480 * 640;

inline void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint16_t> src(kFloorPixels, 0x1234), dst(kFloorPixels);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFloorPixels * 2);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace lumo::bench
