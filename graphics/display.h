// The one Display: the back buffer in the panel's memory order, how it maps
// to the panel, and the drawing state (brush, error, suspension).
//
// The back buffer keeps the panel's memory layout: xStep bytes between
// horizontally adjacent pixels and yStep bytes between rows, both positive
// after opening. Drawing in orientation 1 or 4 walks it from originQuarter
// or originThreeQuarter.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "platform/win_types.h"

namespace lumo {

namespace platform {
class DisplayBackend;
}

// lastError codes.
inline constexpr uint32_t kErrorPanelOpen = 100;
inline constexpr uint32_t kErrorBackBuffer = 102;
inline constexpr uint32_t kErrorSuspended = 105;
inline constexpr uint32_t kErrorNoBrush = 113;

struct Display {
  int32_t xStep = 0;                     // bytes between neighbours in a row
  int32_t yStep = 0;                     // bytes between rows
  uint16_t* originThreeQuarter = nullptr;  // memory pixel (memWidth−1, 0)
  uint16_t* originQuarter = nullptr;       // memory pixel (0, memHeight−1)
  uint16_t* backBuffer = nullptr;        // owned; std::malloc'd, std::free'd
  void* frameBuffer = nullptr;           // the panel's memory (back end)
  int32_t memWidth = 0;
  int32_t memHeight = 0;
  int32_t rawXPitch = 0;                 // as the panel reported them
  int32_t rawYPitch = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t formatFlags = 0;              // 0x80 for 5-6-5, 0x40 for 5-5-5
  platform::DisplayBackend* backend = nullptr;  // the open access path
  uint8_t accessPath = 0;                // 1 = raw frame buffer, 2 = window
  int32_t backBufferBytes = 0;
  bool suspended = false;
  uint32_t framesPresented = 0;          // frames presentFrame gave the panel (and opened panels)
  platform::HWND window = nullptr;
  uint32_t lastError = 0;
  bool inputOpen = false;                // key input taken (the input library)
  const Brush* currentBrush = nullptr;

  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
};

extern Display display;

// A drawing frame of the back buffer: where logical (0, 0) lies, the byte
// steps for one logical pixel to the right (xs) and one row down (ys), and
// the logical size. Orientation 1 (a quarter turn) starts at
// originQuarter, 4 (three quarters) at originThreeQuarter; every other value
// (0, and 2, a half turn) draws in memory order. With W × H the memory size,
// logical (x, y) is memory (y, H − 1 − x) in orientation 1 and
// (W − 1 − y, x) in orientation 4.
struct OrientedFrame {
  uint16_t* origin = nullptr;
  int32_t xs = 0;
  int32_t ys = 0;
  int32_t width = 0;
  int32_t height = 0;
};

OrientedFrame orientedFrame(const Display& d, uint8_t orientation);

// The memory pixel that logical (x, y) of the given orientation lands on.
struct MemoryPixel {
  int32_t x;
  int32_t y;
};
MemoryPixel memoryPixelOf(const Display& d, uint8_t orientation, int32_t x, int32_t y);

// Sets every byte of the back buffer to `value` (0 black, 255 white).
// Returns 1.
int clearBackBuffer(uint8_t value);

// Makes `brush` the brush of fillRect and returns the previous one. A record
// without the brush kind changes nothing and returns nullptr; a null brush
// records kErrorNoBrush and returns nullptr.
const Brush* selectBrush(const Brush* brush);

// Fills the rectangle (x1, y1)-(x2, y2) of the back buffer, in memory order,
// right and bottom edges exclusive, with the current brush: replaced at
// level 32, mixed with blend565 at any other level (low byte). Nothing
// happens unless one corner lies on the buffer (far edges counting as
// inside), or without a brush or back buffer. Returns 1.
int fillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t level);

// fillRect with the rectangle given in the drawing orientation; W and H are
// playerState's screenWidth and screenHeight (the drawing frame).
int fillRectOriented(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t level,
                     uint8_t orientation);

}  // namespace lumo
