// Surfaces: images in memory in the one pixel format of the program, 16-bit
// RGB565 (red bits 15-11, green 10-5, blue 4-0, machine byte order), with an
// optional alpha plane of opacities 0..31.
//
// Buffers only grow: an operation that needs more bytes than a buffer's
// capacity reallocates it to exactly the size needed; one that needs fewer
// reuses it. So steady-state drawing allocates nothing.
//
// UI thread only; no locks.
#pragma once

#include <cstdint>

namespace lumo {

struct Surface {
  int32_t width = 0;             // 0 when empty
  int32_t height = 0;            // 0 when empty
  uint16_t* pixels = nullptr;    // owned; row-major, width × height words
  uint32_t pixelCapacity = 0;    // bytes allocated for pixels
  bool hasAlpha = false;         // alpha holds valid data for the current size
  uint8_t* alpha = nullptr;      // owned; width × height opacities 0..31
  uint32_t alphaCapacity = 0;    // bytes allocated for alpha
  bool imagingFactory = false;   // an image load has set up the decoders for it

  Surface() = default;
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
};

inline constexpr uint32_t kBrushKind = 10001;

struct Brush {
  uint32_t kind = kBrushKind;
  uint16_t color = 0;
};

// Packs 8-bit components into RGB565.
constexpr uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Spreads a pixel so that the three components have gaps between them:
// green in bits 21-26, red in 11-15, blue in 0-4.
constexpr uint32_t expand565(uint32_t p) { return (p | (p << 16)) & 0x07E0F81Fu; }

// The one mix of the program, k in 0..32 (32 = src, 0 = dst).
constexpr uint16_t blend565(uint16_t dst, uint16_t src, uint32_t k) {
  const uint32_t d = expand565(dst);
  const uint32_t s = expand565(src);
  const uint32_t v = (d + (((s - d) * k) >> 5)) & 0x07E0F81Fu;
  return static_cast<uint16_t>(v | (v >> 16));
}

void initSurface(Surface& s);
void destroySurface(Surface& s);
int resetSurface(Surface& s, bool freeBuffers);

// Makes room for width × height pixels (and the alpha plane when withAlpha),
// growing the buffers only when needed. Sets width, height and hasAlpha on
// success; returns false (sizes unchanged) when memory ran out or the size
// is negative or absurd.
[[nodiscard]] bool reserveSurface(Surface& s, int32_t width, int32_t height, bool withAlpha);

}  // namespace lumo
