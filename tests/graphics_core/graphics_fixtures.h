// Small pictures and back buffers written by the tests themselves.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "graphics/display.h"
#include "graphics/surface.h"

namespace lumo::test {

// Opens d on a fresh memWidth × memHeight back buffer in the layout that the
// display back ends give it (rows without gaps, xStep 2), every pixel `fill`.
inline void attachBackBuffer(Display& d, int32_t memWidth, int32_t memHeight, uint16_t fill = 0) {
  std::free(d.backBuffer);
  const size_t count = static_cast<size_t>(memWidth) * static_cast<size_t>(memHeight);
  d.backBuffer = static_cast<uint16_t*>(std::malloc(count * 2));
  for (size_t i = 0; i < count; ++i) d.backBuffer[i] = fill;
  d.memWidth = memWidth;
  d.memHeight = memHeight;
  d.xStep = 2;
  d.yStep = 2 * memWidth;
  d.backBufferBytes = static_cast<int32_t>(count * 2);
  d.originThreeQuarter = d.backBuffer + (memWidth - 1);
  d.originQuarter = d.backBuffer + static_cast<ptrdiff_t>(memWidth) * (memHeight - 1);
}

inline void detachBackBuffer(Display& d) {
  std::free(d.backBuffer);
  d.backBuffer = nullptr;
  d.originQuarter = d.originThreeQuarter = nullptr;
  d.memWidth = d.memHeight = 0;
}

inline uint16_t& memoryAt(Display& d, int32_t x, int32_t y) {
  return d.backBuffer[static_cast<ptrdiff_t>(y) * (d.yStep / 2) + x];
}

// A width × height picture of seeded random pixels; with alpha, a plane of
// random opacities 0..31 with runs of 0 and 31 mixed in.
inline void makeNoise(Surface& s, int32_t width, int32_t height, uint32_t seed, bool withAlpha) {
  std::mt19937 rng(seed);
  ASSERT_TRUE(reserveSurface(s, width, height, withAlpha));
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) s.pixels[i] = static_cast<uint16_t>(rng());
  if (withAlpha) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t r = rng() % 8;
      s.alpha[i] = r == 0 ? 0 : r == 1 ? 31 : static_cast<uint8_t>(rng() % 32);
    }
  }
}

// Pixel (x, y) of a picture whose pixels name their own position.
constexpr uint16_t positionPixel(int32_t x, int32_t y) { return static_cast<uint16_t>(y * 256 + x + 1); }

inline void makePositions(Surface& s, int32_t width, int32_t height) {
  ASSERT_TRUE(reserveSurface(s, width, height, false));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) s.pixels[y * width + x] = positionPixel(x, y);
}

}  // namespace lumo::test
