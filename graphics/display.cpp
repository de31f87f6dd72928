/*
 * Keeps the single back buffer's drawing state and fills rectangles in it, translating between the
 * drawing orientation and the panel's memory order. orientedFrame and memoryPixelOf express the
 * same rotation, once as an origin with byte steps and once as coordinates, and must change
 * together. fillRect works in memory order with the brush last given to selectBrush;
 * fillRectOriented only converts corners and passes them on.
 */
#include "graphics/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/player_state.h"
#include "graphics/pixel_spans.h"

namespace lumo {

Display display;

// The orderly close (back end, input) happens in closeDisplay at shutdown;
// this only makes sure the back buffer does not outlive the program.
Display::~Display() {
  std::free(backBuffer);
  backBuffer = nullptr;
  // Both origins point into the block just freed, so they are cleared with it.
  originQuarter = nullptr;
  originThreeQuarter = nullptr;
}

OrientedFrame orientedFrame(const Display& d, uint8_t orientation) {
  OrientedFrame f;
  if (orientation == 1) {
    f.origin = d.originQuarter;
    // Example with a 320 × 240 memory, xStep 2 and yStep 640: one pixel right is -640 bytes and
    // one row down is 2, so logical (10, 5) lands on memory (5, 229).
    f.xs = -d.yStep;
    f.ys = d.xStep;
    f.width = d.memHeight;
    f.height = d.memWidth;
  } else if (orientation == 4) {
    f.origin = d.originThreeQuarter;
    f.xs = d.yStep;
    f.ys = -d.xStep;
    f.width = d.memHeight;
    f.height = d.memWidth;
  } else {
    f.origin = d.backBuffer;
    f.xs = d.xStep;
    f.ys = d.yStep;
    f.width = d.memWidth;
    f.height = d.memHeight;
  }
  return f;
}

MemoryPixel memoryPixelOf(const Display& d, uint8_t orientation, int32_t x, int32_t y) {
  if (orientation == 1) return {y, d.memHeight - 1 - x};
  if (orientation == 4) return {d.memWidth - 1 - y, x};
  return {x, y};
}

int clearBackBuffer(uint8_t value) {
  if (display.backBuffer != nullptr && display.memWidth > 0 && display.memHeight > 0) {
    // Counts two bytes per pixel with no padding between rows; widening before the multiplication
    // keeps the product out of 32-bit range.
    const size_t bytes = static_cast<size_t>(display.memWidth) * static_cast<size_t>(display.memHeight) * 2;
    std::memset(display.backBuffer, value, bytes);
  }
  return 1;
}

const Brush* selectBrush(const Brush* brush) {
  if (brush == nullptr) {
    display.lastError = kErrorNoBrush;
    return nullptr;
  }
  if (brush->kind != kBrushKind) return nullptr;
  const Brush* previous = display.currentBrush;
  // Only the pointer is kept, so the brush must live as long as it is selected.
  display.currentBrush = brush;
  return previous;
}

namespace {

bool cornerOnBuffer(const Display& d, int32_t x, int32_t y) {
  return x >= 0 && x <= d.memWidth && y >= 0 && y <= d.memHeight;
}

}  // namespace

int fillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t level) {
  Display& d = display;
  if (d.backBuffer == nullptr || d.currentBrush == nullptr) return 1;
  if (!cornerOnBuffer(d, x1, y1) && !cornerOnBuffer(d, x2, y2)) return 1;
  // Callers may give the corners in either order; fillRectOriented relies on this, as a rotation
  // reverses one axis.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max(y1, 0);
  y2 = std::min(y2, d.memHeight);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, d.memWidth);
  if (x1 >= x2 || y1 >= y2) return 1;

  const uint16_t color = d.currentBrush->color;
  // Only the low byte counts: level 288 becomes 32 and replaces the pixels.
  const uint32_t k = level & 0xFF;
  // The steps are in bytes, hence the byte pointer; the loop below halves xStep to step in 16-bit
  // pixels.
  auto* row = reinterpret_cast<uint8_t*>(d.backBuffer) + static_cast<ptrdiff_t>(x1) * d.xStep +
              static_cast<ptrdiff_t>(y1) * d.yStep;
  const int32_t count = x2 - x1;
  for (int32_t y = y1; y < y2; ++y, row += d.yStep) {
    auto* p = reinterpret_cast<uint16_t*>(row);
    if (d.xStep == 2) {
      if (k == 32) {
        pixels::fillSpan(p, count, color);
      } else {
        pixels::blendColorSpan(p, count, color, k);
      }
    } else {
      const ptrdiff_t step = d.xStep / 2;
      for (int32_t i = 0; i < count; ++i, p += step) *p = k == 32 ? color : blend565(*p, color, k);
    }
  }
  return 1;
}

int fillRectOriented(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t level,
                     uint8_t orientation) {
  const int32_t w = playerState.screenWidth;
  const int32_t h = playerState.screenHeight;
  // With w = 240, x from 10 to 20 becomes y from 230 to 220, which fillRect swaps to rows 220 to
  // 229. No extra -1 is needed because the far edge is exclusive.
  if (orientation == 1) return fillRect(y1, w - x1, y2, w - x2, level);
  if (orientation == 4) return fillRect(h - y1, x1, h - y2, x2, level);
  return fillRect(x1, y1, x2, y2, level);
}

}  // namespace lumo
