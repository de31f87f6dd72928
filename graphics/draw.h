// Putting one Surface onto another picture: the back buffer of the Display
// in any drawing orientation (drawSurface, and drawSurfaceDouble for
// pictures that exist in one size only), or another Surface
// (composeSurface).
//
// All three clip the same way, share the drawing modes, and treat a source
// with an alpha plane the same: the mode is then ignored and each pixel is
// mixed with weight (alpha × level) >> 5. level and orientation are used as
// their low byte. UI thread only; nothing is allocated.
#pragma once

#include <cstdint>

#include "graphics/display.h"
#include "graphics/surface.h"

namespace lumo {

// Drawing modes.
inline constexpr uint32_t DrawCopy = 0x00CC0020;  // destination = source
inline constexpr uint32_t DrawBlend = 1001;       // blend565(destination, source, level)
// The colour of the top-left pixel of the requested source rectangle is
// transparent; other pixels are copied at level 32, mixed otherwise.
inline constexpr uint32_t DrawKeyed = 1002;

// Which part of a source is drawn where, and how: the source rectangle
// (srcX, srcY, w, h) with its top-left corner at logical (x, y) of the
// target; w = 0 and h = 0 mean the source's width and height. The drawing
// orientation: 0 or 2 memory order, 1 a quarter turn, 4 three quarters.
struct DrawOptions {
  int32_t x = 0, y = 0;
  int32_t w = 0, h = 0;
  int32_t srcX = 0, srcY = 0;
  uint32_t mode = DrawCopy;
  uint32_t level = 32;
  uint32_t orientation = 0;
};

// Draws the source rectangle of `o` onto d's back buffer in o's
// orientation. Rectangles reaching outside the source or the target are
// clipped. Another mode value draws nothing. Returns 0 when d is null or
// not open, or src has no pixels; otherwise 1, also when nothing was
// visible.
int drawSurface(const Surface& src, Display* d, const DrawOptions& o = {});

// As drawSurface (picture, d, o) with DrawCopy at level 32 (o's mode and
// level are not used) for the picture that `side` holds on its side
// (surfaceOnSide, warpSurfaceOnSide: row i of side is column i of the
// picture), pixel for pixel; the rectangle is the picture's. In the quarter
// turns each column of the picture is one run of the back buffer, so
// nothing is turned while drawing. Returns 0 when d is null or not open, or
// side has no pixels or has an alpha plane; otherwise 1.
int drawSurfaceOnSide(const Surface& side, Display* d, const DrawOptions& o = {});

// As drawSurface, with x, y, w and h in half-resolution units and every
// source pixel drawn as a 2 × 2 block.
int drawSurfaceDouble(const Surface& src, Display* d, const DrawOptions& o = {});

// As drawSurface with the Surface dst as the target, in its own order (o's
// orientation is not used). Returns 0 when dst or src has no pixels.
int composeSurface(Surface& dst, const Surface& src, const DrawOptions& o = {});

}  // namespace lumo
