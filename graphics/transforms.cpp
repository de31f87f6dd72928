#include "graphics/transforms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "graphics/pixel_spans.h"

namespace lumo {

namespace {

constexpr uint8_t kReflectionAlpha = 20;
constexpr uint32_t kReflectionWeight = 20;
constexpr uint8_t kOpaque = 31;

bool hasPixels(const Surface& s) { return s.pixels != nullptr && s.width > 0 && s.height > 0; }

void clearSize(Surface& s) {
  s.width = 0;
  s.height = 0;
  s.hasAlpha = false;
}

size_t pixelCount(const Surface& s) { return static_cast<size_t>(s.width) * static_cast<size_t>(s.height); }

// Floor division for a positive divisor.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Narrows [lo, hi] to the integers t for which 0 <= a + b·t < limit.
void keepInside(int64_t a, int64_t b, int64_t limit, int64_t& lo, int64_t& hi) {
  if (b == 0) {
    if (a < 0 || a >= limit) hi = lo - 1;
    return;
  }
  if (b > 0) {
    lo = std::max(lo, floorDiv(-a + b - 1, b));       // a + b·t >= 0
    hi = std::min(hi, floorDiv(limit - 1 - a, b));    // a + b·t <= limit − 1
  } else {
    lo = std::max(lo, floorDiv(a - limit + 1 - b - 1, -b));  // a + b·t <= limit − 1
    hi = std::min(hi, floorDiv(a, -b));                      // a + b·t >= 0
  }
}

// The column walk of warpSurface. Column i of the picture is source column
// (i·sx) >> 8 stretched over rows top … bottom; its reflection hangs below
// bottom, read upwards and mixed into the background; every other pixel is
// the fill (the low byte of the background in both bytes). Each column
// depends on nothing but its own parameters, so the columns are worked out
// kBandColumns at a time into a small block, kBandRows rows at once, and the
// block is turned into rows of the result: the stores run along memory rows
// instead of down columns.
constexpr int32_t kBandColumns = 16;
constexpr int32_t kBandRows = 256;

// One column's rows, in order: fill before pictureBegin, the picture up to
// pictureEnd, fill up to mirrorBegin, the mirrored picture up to mirrorEnd,
// the mirrored fill up to mirrorFillEnd, fill after. All are rows of the
// buffer, clipped to it.
struct WarpColumn {
  const uint16_t* in;  // the source column's first pixel
  int64_t top;
  int64_t bottom;
  int64_t count;
  int64_t sy;
  int64_t pictureBegin, pictureEnd;
  int64_t mirrorBegin, mirrorEnd, mirrorFillEnd;
};

// `turned` is the cover on its side: cover column x is its row x.
WarpColumn warpColumn(const Surface& turned, int64_t i, int64_t y1, int64_t y3, int64_t dt, int64_t db,
                      int64_t sx, int64_t t, int64_t bufferRows) {
  WarpColumn c{};
  c.in = turned.pixels + ((i * sx) >> 8) * turned.width;
  c.top = y1 + ((i * dt) >> 8);
  c.bottom = y3 + ((i * db) >> 8);
  c.count = c.bottom - c.top + 1;
  if (c.count > 0) {
    c.sy = (static_cast<int64_t>(turned.width) << 8) / c.count;
    const int64_t k0 = std::clamp<int64_t>(-c.top, 0, c.count);
    const int64_t k1 = std::clamp<int64_t>(bufferRows - c.top, k0, c.count);
    c.pictureBegin = c.top + k0;
    c.pictureEnd = c.top + k1;
  }
  // Mirror row bottom + k (k from 1) shows row bottom + 1 − k: a picture
  // row while k ≤ count, above the picture (fill) after that.
  const int64_t kFirst = std::max<int64_t>(1, -c.bottom);
  const int64_t kLast = std::min({t, bufferRows - 1 - c.bottom, c.bottom + 1});
  if (kFirst <= kLast) {
    c.mirrorBegin = c.bottom + kFirst;
    c.mirrorFillEnd = c.bottom + kLast + 1;
    c.mirrorEnd = std::clamp<int64_t>(c.bottom + std::max<int64_t>(c.count, 0) + 1, c.mirrorBegin,
                                      c.mirrorFillEnd);
  } else {
    c.mirrorBegin = c.mirrorEnd = c.mirrorFillEnd = c.pictureEnd;
  }
  c.pictureEnd = std::max(c.pictureEnd, c.pictureBegin);
  return c;
}

// Rows r0 … r0 + len − 1 (len at most kBandRows) of column c into
// run[0 … len − 1].
void warpColumnRows(const WarpColumn& c, int32_t coverHeight, int64_t r0, int64_t len, uint16_t fill,
                    uint16_t background, uint16_t* run) {
  const int64_t r1 = r0 + len;
  const int64_t a = std::clamp(c.pictureBegin, r0, r1);
  const int64_t b = std::clamp(c.pictureEnd, a, r1);
  const int64_t m0 = std::clamp(c.mirrorBegin, b, r1);
  const int64_t m1 = std::clamp(c.mirrorEnd, m0, r1);
  const int64_t m2 = std::clamp(c.mirrorFillEnd, m1, r1);
  uint16_t* d = run - r0;
  const auto span = [](int64_t from, int64_t to) { return static_cast<int32_t>(to - from); };
  pixels::fillSpan(d + r0, span(r0, a), fill);
  pixels::resampleColumn(d + a, c.in, 1, coverHeight, (a - c.top) * c.sy, c.sy, span(a, b));
  pixels::fillSpan(d + b, span(b, m0), fill);
  if (m0 < m1) {
    // Mirror row r shows picture row 2·bottom + 1 − r: read upwards.
    uint16_t mirrored[kBandRows];
    pixels::resampleColumn(mirrored, c.in, 1, coverHeight, (2 * c.bottom + 1 - m0 - c.top) * c.sy, -c.sy,
                           span(m0, m1));
    pixels::mixOverSpan(d + m0, mirrored, span(m0, m1), background, kReflectionWeight);
  }
  pixels::fillSpan(d + m1, span(m1, m2), blend565(background, fill, kReflectionWeight));
  pixels::fillSpan(d + m2, span(m2, r1), fill);
}

// The cover turned on its side, so that each column the walk reads is one
// contiguous row. Kept between calls, so that it only grows; UI thread only,
// like every transform.
Surface turnedCover;

// The column walk's parameters, shared by both layouts of the result.
struct ColumnWalk {
  int64_t W, bufferRows, y1, y3, dt, db, sx, t;
  uint16_t background;
  uint16_t fill() const { return static_cast<uint16_t>((background & 0xFF) * 0x0101); }
};

// The result in picture order: columns worked out in blocks, the blocks
// turned into rows. `turned` is the cover on its side.
void warpByColumns(uint16_t* out, const Surface& turned, const ColumnWalk& w) {
  const int32_t coverHeight = turned.width;
  const uint16_t fill = w.fill();
  WarpColumn columns[kBandColumns];
  uint16_t block[kBandColumns][kBandRows];
  for (int64_t i0 = 0; i0 < w.W; i0 += kBandColumns) {
    const int64_t n = std::min<int64_t>(kBandColumns, w.W - i0);
    for (int64_t c = 0; c < n; ++c) {
      columns[c] = warpColumn(turned, i0 + c, w.y1, w.y3, w.dt, w.db, w.sx, w.t, w.bufferRows);
    }
    for (int64_t r0 = 0; r0 < w.bufferRows; r0 += kBandRows) {
      const int64_t len = std::min<int64_t>(kBandRows, w.bufferRows - r0);
      for (int64_t c = 0; c < n; ++c) warpColumnRows(columns[c], coverHeight, r0, len, fill, w.background, block[c]);
      pixels::gatherColumns(out + r0 * w.W + i0, w.W, &block[0][0], kBandRows, static_cast<int32_t>(n),
                            static_cast<int32_t>(len), false);
    }
  }
}

// Rows [0, rows) of column c, into the contiguous run d. The same pixels as
// warpColumnRows; the mirror is read back from the picture just written
// when all the rows it shows are there.
void warpColumnRun(const WarpColumn& c, int32_t coverHeight, int64_t rows, uint16_t fill, uint16_t background,
                   uint16_t* d) {
  const int64_t a = std::clamp<int64_t>(c.pictureBegin, 0, rows);
  const int64_t b = std::clamp(c.pictureEnd, a, rows);
  const int64_t m0 = std::clamp(c.mirrorBegin, b, rows);
  const int64_t m1 = std::clamp(c.mirrorEnd, m0, rows);
  const int64_t m2 = std::clamp(c.mirrorFillEnd, m1, rows);
  const auto span = [](int64_t from, int64_t to) { return static_cast<int32_t>(to - from); };
  pixels::fillSpan(d, span(0, a), fill);
  pixels::resampleColumn(d + a, c.in, 1, coverHeight, (a - c.top) * c.sy, c.sy, span(a, b));
  pixels::fillSpan(d + b, span(b, m0), fill);
  // Mirror row r shows picture row 2·bottom + 1 − r.
  if (m0 < m1 && 2 * c.bottom + 2 - m1 >= a && 2 * c.bottom + 1 - m0 < b) {
    pixels::mixOverReversedSpan(d + m0, d + 2 * c.bottom + 2 - m1, span(m0, m1), background, kReflectionWeight);
  } else {
    uint16_t mirrored[kBandRows];
    for (int64_t r = m0; r < m1; r += kBandRows) {
      const int64_t len = std::min<int64_t>(kBandRows, m1 - r);
      const int64_t shown = 2 * c.bottom + 1 - r;  // the picture row that row r shows
      pixels::resampleColumn(mirrored, c.in, 1, coverHeight, (shown - c.top) * c.sy, -c.sy, static_cast<int32_t>(len));
      pixels::mixOverSpan(d + r, mirrored, static_cast<int32_t>(len), background, kReflectionWeight);
    }
  }
  pixels::fillSpan(d + m1, span(m1, m2), blend565(background, fill, kReflectionWeight));
  pixels::fillSpan(d + m2, span(m2, rows), fill);
}

// The result on its side: column i of the picture, `rows` pixels, is row i
// of out, written in one run. `turned` is the cover on its side.
void warpColumnsOnSide(uint16_t* out, int64_t rows, const Surface& turned, const ColumnWalk& w) {
  const uint16_t fill = w.fill();
  for (int64_t i = 0; i < w.W; ++i) {
    const WarpColumn c = warpColumn(turned, i, w.y1, w.y3, w.dt, w.db, w.sx, w.t, w.bufferRows);
    warpColumnRun(c, turned.width, rows, fill, w.background, out + i * rows);
  }
}

// The row walk between vertical edges (a rectangle: every row has the same
// columns) on its side: column c of the picture is the source column its
// pixels come from, stretched over rows 0 … n − 1, and below them the
// mirror of the rows above mixed into the background; columns outside the
// rows' range keep the fill. `turned` is the cover on its side.
void warpRectangleOnSide(uint16_t* out, int64_t rows, const Surface& turned, int64_t W, int64_t n, int64_t t,
                         int64_t left, int64_t count, uint16_t background) {
  const auto fill = static_cast<uint16_t>((background & 0xFF) * 0x0101);
  const int64_t sy = (static_cast<int64_t>(turned.width) << 8) / n;
  const int64_t sx = count > 0 ? (static_cast<int64_t>(turned.height) << 8) / count : 0;
  const int64_t c0 = count > 0 ? std::clamp<int64_t>(left, 0, W) : 0;
  const int64_t c1 = count > 0 ? std::clamp<int64_t>(left + count, c0, W) : 0;
  const int64_t pictureRows = std::min(n, rows);
  const int64_t mirrorRows = std::clamp<int64_t>(rows - n, 0, std::max<int64_t>(t - 1, 0));
  for (int64_t c = 0; c < W; ++c) {
    uint16_t* d = out + c * rows;
    if (c < c0 || c >= c1) {
      pixels::fillSpan(d, static_cast<int32_t>(rows), fill);
      continue;
    }
    const uint16_t* in = turned.pixels + (((c - left) * sx) >> 8) * turned.width;
    pixels::resampleColumn(d, in, 1, turned.width, 0, sy, static_cast<int32_t>(pictureRows));
    // Row n + k repeats row n − 1 − k.
    pixels::mixOverReversedSpan(d + n, d + n - mirrorRows, static_cast<int32_t>(mirrorRows), background,
                                kReflectionWeight);
    if (rows > n + mirrorRows) pixels::fillSpan(d + n + mirrorRows, static_cast<int32_t>(rows - n - mirrorRows), fill);
  }
}

// A warp between other corners, made in picture order and then turned.
Surface warpScratch;

ColumnWalk columnWalk(int64_t W, int64_t bufferRows, int32_t y1, int32_t y2, int32_t y3, int32_t y4, int64_t sw,
                      int64_t t, uint16_t background) {
  return ColumnWalk{W,
                    bufferRows,
                    y1,
                    y3,
                    ((static_cast<int64_t>(y2) - y1) << 8) / W,
                    ((static_cast<int64_t>(y4) - y3) << 8) / W,
                    (sw << 8) / W,
                    t,
                    background};
}

// dst becomes src on its side (row i = column i of src), pixels only.
bool turnPixels(Surface& dst, const Surface& src) {
  if (!reserveSurface(dst, src.height, src.width, false)) return false;
  pixels::gatherColumns(dst.pixels, src.height, src.pixels, src.width, src.height, src.width, false);
  return true;
}

}  // namespace

int copySurface(Surface& dst, const Surface& src, int32_t w, int32_t h, int32_t x, int32_t y,
                uint8_t fill) {
  if (!hasPixels(src) || &dst == &src) return 0;
  if (w == 0 && h == 0 && x == 0 && y == 0) {
    if (!reserveSurface(dst, src.width, src.height, src.hasAlpha)) return 0;
    std::memcpy(dst.pixels, src.pixels, pixelCount(src) * 2);
    if (src.hasAlpha) std::memcpy(dst.alpha, src.alpha, pixelCount(src));
    return 1;
  }
  const int32_t dw = std::min(w, src.width);
  const int32_t dh = std::min(h, src.height);
  if (!reserveSurface(dst, dw, dh, src.hasAlpha)) return 0;
  if (dw == 0 || dh == 0) return 1;
  // Only the part of the rectangle that lies on the source is copied; the
  // rest gets the fill (a cut-out reaching past the source's edges).
  const int64_t c0 = std::clamp<int64_t>(-static_cast<int64_t>(x), 0, dw);
  const int64_t c1 = std::clamp<int64_t>(static_cast<int64_t>(src.width) - x, c0, dw);
  const uint8_t fillAlpha = fill != 0 ? kOpaque : 0;
  for (int32_t r = 0; r < dh; ++r) {
    uint16_t* row = dst.pixels + static_cast<ptrdiff_t>(r) * dw;
    uint8_t* alphaRow = src.hasAlpha ? dst.alpha + static_cast<ptrdiff_t>(r) * dw : nullptr;
    const int64_t sy = static_cast<int64_t>(y) + r;
    if (sy < 0 || sy >= src.height) {
      std::memset(row, fill, static_cast<size_t>(dw) * 2);
      if (alphaRow) std::memset(alphaRow, fillAlpha, static_cast<size_t>(dw));
      continue;
    }
    std::memset(row, fill, static_cast<size_t>(c0) * 2);
    std::memset(row + c1, fill, static_cast<size_t>(dw - c1) * 2);
    const ptrdiff_t at = static_cast<ptrdiff_t>(sy) * src.width + x + c0;
    std::memcpy(row + c0, src.pixels + at, static_cast<size_t>(c1 - c0) * 2);
    if (alphaRow) {
      std::memset(alphaRow, fillAlpha, static_cast<size_t>(c0));
      std::memset(alphaRow + c1, fillAlpha, static_cast<size_t>(dw - c1));
      std::memcpy(alphaRow + c0, src.alpha + at, static_cast<size_t>(c1 - c0));
    }
  }
  return 1;
}

namespace {

// Rows first … first + count − 1 of src resampled to w × h, into dst.
int scaleRows(Surface& dst, const Surface& src, int64_t dw, int64_t dh, int64_t first, int64_t count) {
  if (!reserveSurface(dst, static_cast<int32_t>(dw), static_cast<int32_t>(count), src.hasAlpha)) return 0;
  const int64_t sx = (static_cast<int64_t>(src.width) << 8) / dw;
  const int64_t sy = (static_cast<int64_t>(src.height) << 8) / dh;
  int64_t py = first * sy;
  for (int64_t j = 0; j < count; ++j, py += sy) {
    const ptrdiff_t srcRow = static_cast<ptrdiff_t>(py >> 8) * src.width;
    uint16_t* out = dst.pixels + j * dw;
    const uint16_t* in = src.pixels + srcRow;
    int64_t px = 0;
    for (int64_t i = 0; i < dw; ++i, px += sx) out[i] = in[px >> 8];
    if (src.hasAlpha) {
      uint8_t* aout = dst.alpha + j * dw;
      const uint8_t* ain = src.alpha + srcRow;
      px = 0;
      for (int64_t i = 0; i < dw; ++i, px += sx) aout[i] = ain[px >> 8];
    }
  }
  return 1;
}

}  // namespace

int scaleSurface(Surface& dst, const Surface& src, int32_t w, int32_t h, bool keepAspect) {
  if (&dst == &src) return 0;
  clearSize(dst);
  if (!hasPixels(src) || w < 0 || h < 0) return 0;
  if (w == 0) w = src.width;
  if (h == 0) h = src.height;
  int64_t dw = w;
  int64_t dh = h;
  if (keepAspect) {
    const int64_t cw = static_cast<int64_t>(src.width) * h / src.height;
    if (cw >= 0 && cw <= w) {
      dw = cw;
    } else {
      dh = static_cast<int64_t>(src.height) * w / src.width;
    }
  }
  if (dw <= 0 || dh <= 0 || dw > INT32_MAX || dh > INT32_MAX) return 0;
  return scaleRows(dst, src, dw, dh, 0, dh);
}

int scaleSurfaceRows(Surface& dst, const Surface& src, int32_t w, int32_t h, int32_t first, int32_t count) {
  if (&dst == &src) return 0;
  clearSize(dst);
  if (!hasPixels(src) || w <= 0 || h <= 0 || first < 0 || count <= 0 || count > h - first) return 0;
  return scaleRows(dst, src, w, h, first, count);
}

namespace {

// What the corners of a warp make: whether it walks rows (top and bottom
// edges horizontal) or columns (left and right edges vertical), its width
// W, its n rows and the t rows of its reflection. False when the corners
// are neither, or the result would be empty or too tall.
struct WarpShape {
  bool walkRows = false;
  int64_t W = 0, n = 0, t = 0;
};

bool warpShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
               bool reflect, WarpShape* out) {
  const bool walkRows = y1 == y2 && y3 == y4;
  const bool walkColumns = !walkRows && x1 == x3 && x2 == x4;
  if (!walkRows && !walkColumns) return false;
  const int64_t W = std::max({x1, x2, x3, x4});
  const int64_t n = static_cast<int64_t>(std::max({y1, y2, y3, y4})) + 1;
  const int64_t t = reflect ? n >> 1 : 0;
  if (W <= 0 || n <= 0 || n + t > INT32_MAX) return false;
  *out = WarpShape{walkRows, W, n, t};
  return true;
}

}  // namespace

int warpSurface(Surface& dst, const Surface& src, const WarpOptions& o) {
  const auto [x1, y1, x2, y2, x3, y3, x4, y4, background, reflect] = o;
  if (&dst == &src) return 0;
  clearSize(dst);
  if (!hasPixels(src)) return 0;
  WarpShape shape;
  if (!warpShape(x1, y1, x2, y2, x3, y3, x4, y4, reflect, &shape)) return 0;
  const bool walkRows = shape.walkRows;
  const int64_t W = shape.W, n = shape.n, t = shape.t;
  const int64_t bufferRows = n + t;
  if (!reserveSurface(dst, static_cast<int32_t>(W), static_cast<int32_t>(bufferRows), false)) return 0;
  uint16_t* const out = dst.pixels;
  const int64_t sw = src.width;
  const int64_t sh = src.height;

  if (walkRows) {
    std::memset(out, background & 0xFF, static_cast<size_t>(W * bufferRows) * 2);
    const int64_t dl = ((static_cast<int64_t>(x3) - x1) << 8) / n;
    const int64_t dr = ((static_cast<int64_t>(x4) - x2) << 8) / n;
    const int64_t sy = (sh << 8) / n;
    // Column range of picture row i; false when the row is empty.
    const auto rowSpan = [&, x1 = x1, x2 = x2](int64_t i, int64_t& left, int64_t& count) {
      left = x1 + ((i * dl) >> 8);
      const int64_t right = x2 + ((i * dr) >> 8);
      count = right - left + 1;
      return count > 0;
    };
    for (int64_t i = 0; i < n; ++i) {
      int64_t left = 0;
      int64_t count = 0;
      if (!rowSpan(i, left, count)) continue;
      const uint16_t* in = src.pixels + ((i * sy) >> 8) * sw;
      const int64_t sx = (sw << 8) / count;
      const int64_t k0 = std::clamp<int64_t>(-left, 0, count);
      const int64_t k1 = std::clamp<int64_t>(W - left, k0, count);
      uint16_t* row = out + i * W;
      int64_t px = k0 * sx;
      for (int64_t k = k0; k < k1; ++k, px += sx) row[left + k] = in[px >> 8];
    }
    for (int64_t k = 0; k + 2 <= t; ++k) {
      const int64_t from = n - 1 - k;
      int64_t left = 0;
      int64_t count = 0;
      if (!rowSpan(from, left, count)) continue;
      const int64_t c0 = std::clamp<int64_t>(left, 0, W);
      const int64_t c1 = std::clamp<int64_t>(left + count, c0, W);
      pixels::mixOverSpan(out + (n + k) * W + c0, out + from * W + c0, static_cast<int32_t>(c1 - c0),
                          background, kReflectionWeight);
    }
  } else {
    Surface& turned = turnedCover;
    if (!turnPixels(turned, src)) {
      clearSize(dst);
      return 0;
    }
    warpByColumns(out, turned, columnWalk(W, bufferRows, y1, y2, y3, y4, sw, t, background));
  }
  dst.width = static_cast<int32_t>(W);
  dst.height = static_cast<int32_t>(n + t - 1);
  return 1;
}

int surfaceOnSide(Surface& dst, const Surface& src) {
  if (!hasPixels(src) || &dst == &src) return 0;
  if (!turnPixels(dst, src)) return 0;
  if (src.hasAlpha) {
    if (!reserveSurface(dst, src.height, src.width, true)) return 0;
    pixels::gatherColumns(dst.alpha, src.height, src.alpha, src.width, src.height, src.width, false);
  }
  return 1;
}

int warpSurfaceOnSide(Surface& dst, const Surface& src, const Surface& srcOnSide, const WarpOptions& o) {
  const auto [x1, y1, x2, y2, x3, y3, x4, y4, background, reflect] = o;
  if (&dst == &src || &dst == &srcOnSide) return 0;
  clearSize(dst);
  if (!hasPixels(src) || srcOnSide.pixels == nullptr || srcOnSide.width != src.height ||
      srcOnSide.height != src.width) {
    return 0;
  }
  WarpShape shape;
  if (!warpShape(x1, y1, x2, y2, x3, y3, x4, y4, reflect, &shape)) return 0;
  const bool walkRows = shape.walkRows;
  const int64_t W = shape.W, n = shape.n, t = shape.t;
  // The picture's declared rows: the row the buffer holds past them is
  // never drawn, so it is not kept here.
  const int64_t rows = n + t - 1;
  if (walkRows && !(x1 == x3 && x2 == x4)) {
    // A trapezoid between horizontal edges: made in picture order, then
    // turned.
    Surface& flat = warpScratch;
    if (!warpSurface(flat, src, o) || !turnPixels(dst, flat)) {
      clearSize(dst);
      return 0;
    }
    return 1;
  }
  if (!reserveSurface(dst, static_cast<int32_t>(rows), static_cast<int32_t>(W), false)) {
    clearSize(dst);
    return 0;
  }
  if (walkRows) {
    warpRectangleOnSide(dst.pixels, rows, srcOnSide, W, n, t, x1, static_cast<int64_t>(x2) - x1 + 1, background);
  } else {
    warpColumnsOnSide(dst.pixels, rows, srcOnSide, columnWalk(W, n + t, y1, y2, y3, y4, src.width, t, background));
  }
  return 1;
}

int makeReflection(Surface& dst, const Surface& src, int32_t rows) {
  if (&dst == &src) return 0;
  clearSize(dst);
  if (!hasPixels(src) || rows < 0) return 0;
  if (rows == 0) rows = src.height / 3;
  // A strip longer than the picture would repeat rows that do not exist.
  rows = std::min(rows, src.height);
  // A picture of one or two rows has no third to reflect: nothing to draw.
  if (rows == 0) return 0;
  if (!reserveSurface(dst, src.width, rows, true)) return 0;
  const size_t rowPixels = static_cast<size_t>(src.width);
  for (int32_t r = 0; r < rows; ++r) {
    std::memcpy(dst.pixels + r * rowPixels, src.pixels + (src.height - 1 - r) * rowPixels, rowPixels * 2);
  }
  std::memset(dst.alpha, kReflectionAlpha, rowPixels * static_cast<size_t>(rows));
  return 1;
}

int rotateSurface(Surface& dst, const Surface& src, int32_t degrees, uint8_t fill) {
  if (!hasPixels(src) || &dst == &src) return 0;
  const double angle = degrees * 6.283185307179586 / 360.0;
  const float cosine = std::cos(static_cast<float>(angle));
  const float sine = std::sin(static_cast<float>(angle));
  const auto C = static_cast<int64_t>(cosine * 256.0f);
  const auto S = static_cast<int64_t>(sine * 256.0f);
  const float w = static_cast<float>(src.width);
  const float h = static_cast<float>(src.height);
  const int64_t cx[4] = {0, static_cast<int64_t>(w * cosine), static_cast<int64_t>(-h * sine),
                         static_cast<int64_t>(w * cosine - h * sine)};
  const int64_t cy[4] = {0, static_cast<int64_t>(w * sine), static_cast<int64_t>(h * cosine),
                         static_cast<int64_t>(w * sine + h * cosine)};
  const int64_t minX = std::min({cx[0], cx[1], cx[2], cx[3]});
  const int64_t minY = std::min({cy[0], cy[1], cy[2], cy[3]});
  const int64_t maxX = std::max({cx[1], cx[2], cx[3]});
  const int64_t maxY = std::max({cy[1], cy[2], cy[3]});
  const int64_t dw = maxX - minX;
  const int64_t dh = maxY - minY;
  // A picture too small to cover a whole pixel once turned (1 × 1 at 45
  // degrees) has an empty box: nothing to draw, like a scale to no pixels.
  if (dw <= 0 || dh <= 0 || dw > INT32_MAX || dh > INT32_MAX) return 0;
  if (!reserveSurface(dst, static_cast<int32_t>(dw), static_cast<int32_t>(dh), src.hasAlpha)) return 0;
  std::memset(dst.pixels, fill, pixelCount(dst) * 2);
  if (src.hasAlpha) std::memset(dst.alpha, 0, pixelCount(dst));

  // Source position of the first pixel of a row: u = C·x + S·y,
  // v = C·y − S·x; along the row u grows by C and v by −S. Only the run of
  // the row that falls on the source is walked.
  const int64_t limitU = static_cast<int64_t>(src.width) << 8;
  const int64_t limitV = static_cast<int64_t>(src.height) << 8;
  for (int64_t j = 0; j < dh; ++j) {
    const int64_t y = minY + j;
    const int64_t u0 = C * minX + S * y;
    const int64_t v0 = C * y - S * minX;
    int64_t lo = 0;
    int64_t hi = dw - 1;
    keepInside(u0, C, limitU, lo, hi);
    keepInside(v0, -S, limitV, lo, hi);
    uint16_t* row = dst.pixels + j * dw;
    int64_t u = u0 + C * lo;
    int64_t v = v0 - S * lo;
    for (int64_t i = lo; i <= hi; ++i, u += C, v -= S) row[i] = src.pixels[(v >> 8) * src.width + (u >> 8)];
    if (src.hasAlpha) {
      uint8_t* arow = dst.alpha + j * dw;
      u = u0 + C * lo;
      v = v0 - S * lo;
      for (int64_t i = lo; i <= hi; ++i, u += C, v -= S) arow[i] = src.alpha[(v >> 8) * src.width + (u >> 8)];
    }
  }
  return 1;
}

}  // namespace lumo
