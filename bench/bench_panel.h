// The panel size the frame benchmarks run at: 480 × 640 (scale 2), or the
// size that LUMO_BENCH_PANEL names as WxH (for example 720x1440), so that
// the same cases can be read at a phone's size. The floor (frame_floor.h)
// copies a frame of the same size, so a ratio always compares like with
// like. A value that is not WxH with both sides from 16 to 4096 is refused
// at the first use with one line on stderr and exit status 2.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace lumo::bench {

struct BenchPanel {
  int32_t width = 480;
  int32_t height = 640;
  size_t pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

inline const BenchPanel& benchPanel() {
  static const BenchPanel panel = [] {
    BenchPanel p;
    const char* v = std::getenv("LUMO_BENCH_PANEL");
    if (!v || !*v) return p;
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 4096 || h > 4096) {
      std::fprintf(stderr, "LUMO_BENCH_PANEL=%s: give the panel as WxH, for example 720x1440\n", v);
      std::exit(2);
    }
    p.width = w;
    p.height = h;
    return p;
  }();
  return panel;
}

}  // namespace lumo::bench
