// The floor that the frame benchmarks are read against: copying one RGB565
// frame of the benchmarks' panel (480 × 640 unless LUMO_BENCH_PANEL names
// another, bench_panel.h) with memcpy, measured in the same run.
//
// Include it in exactly one source file of a benchmark binary: it
// registers BM_MemcpyFrame.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_panel.h"

namespace lumo::bench {

inline void BM_MemcpyFrame(benchmark::State& state) {
  const size_t pixels = benchPanel().pixels();
  std::vector<uint16_t> src(pixels, 0x1234), dst(pixels);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), pixels * 2);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace lumo::bench
