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
  uint16_t* backBuffer = nullptr;        // owned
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

}  // namespace lumo
