// Loading pictures (PNG, JPEG, BMP, recognised by their content) into
// Surfaces, at their own size or fitted into a box, and freezing the back
// buffer into a Surface.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/display.h"
#include "graphics/surface.h"

namespace lumo {

// Fit modes of loadImage.
inline constexpr uint32_t kFitNatural = 0;
inline constexpr uint32_t kFitInside = 4;  // keep proportions; small pictures are enlarged

// Largest picture file read, in bytes; larger files are refused.
inline constexpr int64_t kMaxImageFileBytes = int64_t{64} << 20;

struct FitSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The size of a width × height picture fitted into boxW × boxH with its
// proportions kept. Products are taken in 64 bits and divided with rounding
// to the nearest (the platform's multiply-divide).
FitSize fitInside(int32_t boxW, int32_t boxH, int32_t width, int32_t height);

// The screen the portrait interface is laid out on: memWidth × memHeight of
// the display. A panel turned by a quarter shows that frame turned with it,
// so the device's orientation changes nothing here.
FitSize userScreenSize(const Display& display);

// Decodes the picture file at `path` (a program path) into dst. dst's size
// and hasAlpha are cleared first. With kFitInside the picture is scaled to
// fitInside(boxW, boxH, ...) during decoding; a box of 0 × 0 stands for
// userScreenSize(display). A picture with an alpha channel keeps it as the
// alpha plane (8-bit alpha >> 3); everything else is opaque.
// Returns 1, or 0 with dst left 0 × 0 without alpha when the file is
// missing, unknown, damaged, too large or memory ran out; with "DebugOn" the
// log then says why ("loadImage <path>: PNG: data ends inside the picture").
// With no path (null) it is captureBackBuffer(dst, display).
[[nodiscard]] int loadImage(Surface& dst, Display& display, const char16_t* path, uint32_t fitMode,
                            int32_t boxW, int32_t boxH);
// The same without the log line: on failure *why names the format (or the
// file) and the fault.
[[nodiscard]] int loadImage(Surface& dst, Display& display, const char16_t* path, uint32_t fitMode,
                            int32_t boxW, int32_t boxH, std::string* why);

// dst becomes memWidth × memHeight holding the back buffer's pixels in
// memory order, without alpha. Returns 1; 0 (dst empty) when the display has
// no back buffer or memory ran out.
int captureBackBuffer(Surface& dst, Display& display);

}  // namespace lumo
