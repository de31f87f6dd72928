// New pictures made from a Surface: a clone or cut-out, a resized copy, a
// cover warped onto a trapezoid with its reflection, a reflection strip and
// a rotated copy. Positions are 24.8 fixed point (low 8 bits the fraction);
// divisions truncate toward zero. Each writes into dst, reusing or growing
// its buffers, sets dst's width, height and hasAlpha, and returns 1, or 0
// when src has no pixels, the arguments describe no picture or memory ran
// out. UI thread only.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

namespace lumo {

// With w, h, x and y all 0, dst becomes an exact clone of src (alpha plane
// included). Otherwise dst is min(w, src.width) × min(h, src.height) taken
// from (x, y) of src; pixels that lie outside src get the fill byte (and,
// when src has alpha, opacity 31 if fill is not 0, else 0). On failure dst
// keeps its size.
int copySurface(Surface& dst, const Surface& src, int32_t w, int32_t h, int32_t x, int32_t y,
                uint8_t fill);

// Resamples src to w × h by nearest pixel (0 = the source's size); with
// keepAspect the result fits inside w × h with src's proportions. On failure
// dst is empty.
int scaleSurface(Surface& dst, const Surface& src, int32_t w, int32_t h, bool keepAspect);

// Rows first … first + count − 1 of what scaleSurface(dst, src, w, h, false)
// would give, pixel for pixel, without making the rest: a long list's
// background is held only around the rows in view. The rows must lie inside
// 0 … h − 1; on failure dst is empty.
int scaleSurfaceRows(Surface& dst, const Surface& src, int32_t w, int32_t h, int32_t first, int32_t count);

// Where warpSurface puts its picture: the corners top-left (x1, y1),
// top-right (x2, y2), bottom-left (x3, y3) and bottom-right (x4, y4), the
// background (its low byte), and whether a reflection follows below.
struct WarpOptions {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
  uint16_t background = 0;
  bool reflect = false;
};

// Maps src onto the quadrilateral of o's corners, stretched linearly, on
// o's background. The top and bottom edges must both be horizontal, or the
// left and right edges both vertical; anything else returns 0. With
// reflect, a mirrored copy mixed into the background at weight 20 follows
// below. The result is max(x) wide and max(y) + t high (t = (max(y) + 1) / 2
// with reflect, else 0); the buffer holds one row more. On failure dst is
// empty. The column walk keeps one working buffer of the cover's size
// between calls (it only grows).
int warpSurface(Surface& dst, const Surface& src, const WarpOptions& o);

// dst becomes src on its side: dst is src.height wide and src.width high,
// and its row i is column i of src (the alpha plane too). Pictures that are
// read or drawn column by column keep such a copy, so that every column is
// one contiguous run. On failure dst keeps its size.
int surfaceOnSide(Surface& dst, const Surface& src);

// warpSurface with the result on its side (as surfaceOnSide would turn it):
// row i of dst is column i of the warped picture, as many pixels as the
// picture's declared height; the buffer's extra row past it is not kept.
// srcOnSide must be src on its side (surfaceOnSide), so that the columns
// are read without turning the cover on every call; a size that does not
// match returns 0. On failure dst is empty.
int warpSurfaceOnSide(Surface& dst, const Surface& src, const Surface& srcOnSide, const WarpOptions& o);

// The bottom `rows` rows of src upside down (0 = a third of its height, at
// most its height), with opacity 20 everywhere. On failure, and when that
// leaves no row (a picture of one or two rows), dst is empty and 0 returned.
int makeReflection(Surface& dst, const Surface& src, int32_t rows);

// Rotates src by whole degrees about its top-left corner into the bounding
// box of the turned picture; uncovered pixels get the fill byte and, when
// src has alpha, opacity 0. On failure, and when the box holds no pixel
// (a 1 × 1 picture at 45 degrees), dst keeps its size and 0 is returned.
int rotateSurface(Surface& dst, const Surface& src, int32_t degrees, uint8_t fill);

}  // namespace lumo
