#include "graphics/draw.h"

#include <algorithm>
#include <cstddef>

#include "graphics/pixel_spans.h"

namespace lumo {

namespace {

// What happens to each pixel, decided once per call from the mode, the level
// and the source's alpha plane.
enum class Rule { Copy, Blend, Keyed, KeyedBlend, Alpha };

struct Plan {
  Rule rule = Rule::Copy;
  uint32_t k = 32;     // weight of Blend and KeyedBlend; level of Alpha
  uint16_t key = 0;    // Keyed, KeyedBlend
};

// The drawing target with pixel (not byte) steps.
struct Target {
  uint16_t* origin = nullptr;
  ptrdiff_t xs = 0;
  ptrdiff_t ys = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The clipped rectangle: `cols` × `rows` source pixels from (srcX, srcY)
// to the target position (x, y), both non-negative.
struct Clip {
  int32_t x = 0, y = 0, cols = 0, rows = 0, srcX = 0, srcY = 0;
  int32_t keyX = 0, keyY = 0;  // top-left pixel of the requested source rectangle
};

bool hasPixels(const Surface& s) { return s.pixels != nullptr && s.width > 0 && s.height > 0; }

// The clipping shared by all three operations; false when nothing is drawn.
// Sums are formed in 64 bits so that no argument can overflow them.
bool clipRect(int32_t srcWidth, int32_t srcHeight, int32_t targetWidth, int32_t targetHeight, int64_t x, int64_t y,
              int64_t w, int64_t h, int64_t srcX, int64_t srcY, Clip& out) {
  if (w == 0) w = srcWidth;
  if (h == 0) h = srcHeight;
  // Source columns and rows before the picture do not exist; they are cut
  // off like those past its far edges.
  if (srcX < 0) {
    x -= srcX;
    w += srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    y -= srcY;
    h += srcY;
    srcY = 0;
  }
  if (srcX + w > srcWidth) w = srcWidth - srcX;
  if (srcY + h > srcHeight) h = srcHeight - srcY;
  if (x + w > targetWidth) w = targetWidth - x;
  if (y + h > targetHeight) h = targetHeight - y;
  const int64_t keyX = srcX;
  const int64_t keyY = srcY;
  if (y < 0) {
    srcY -= y;
    h += y;
    y = 0;
  }
  const int64_t right = x + w;
  if (x < 0) {
    srcX -= x;
    x = 0;
  }
  if (h <= 0 || right <= x) return false;
  out.x = static_cast<int32_t>(x);
  out.y = static_cast<int32_t>(y);
  out.cols = static_cast<int32_t>(right - x);
  out.rows = static_cast<int32_t>(h);
  out.srcX = static_cast<int32_t>(srcX);
  out.srcY = static_cast<int32_t>(srcY);
  out.keyX = static_cast<int32_t>(keyX);
  out.keyY = static_cast<int32_t>(keyY);
  return true;
}

// False when the call draws nothing at all (unknown mode, weight 0).
bool planFor(const Surface& src, uint32_t mode, uint32_t level, const Clip& c, Plan& plan) {
  const uint32_t k = level & 0xFF;
  if (src.hasAlpha && src.alpha != nullptr) {
    plan.rule = Rule::Alpha;
    plan.k = k;
    return k != 0;
  }
  switch (mode) {
    case DrawCopy:
      plan.rule = Rule::Copy;
      return true;
    case DrawBlend:
      plan.rule = k == 32 ? Rule::Copy : Rule::Blend;
      plan.k = k;
      return k != 0;
    case DrawKeyed:
      plan.rule = k == 32 ? Rule::Keyed : Rule::KeyedBlend;
      plan.k = k;
      plan.key = src.pixels[static_cast<ptrdiff_t>(c.keyY) * src.width + c.keyX];
      return k != 0;
    default:
      return false;
  }
}

// One contiguous run of pixels.
template <Rule R>
inline void runSpan(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t n,
                    const Plan& p) {
  if constexpr (R == Rule::Copy) pixels::copySpan(dst, src, n);
  if constexpr (R == Rule::Blend) pixels::blendSpan(dst, src, n, p.k);
  if constexpr (R == Rule::Keyed) pixels::keyedSpan(dst, src, n, p.key);
  if constexpr (R == Rule::KeyedBlend) pixels::keyedBlendSpan(dst, src, n, p.key, p.k);
  if constexpr (R == Rule::Alpha) pixels::alphaSpan(dst, src, alpha, n, p.k);
}

template <Rule R>
inline void runSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src,
                          const uint8_t* alpha, int32_t n, const Plan& p) {
  if constexpr (R == Rule::Copy) pixels::copySpanDouble(top, bottom, src, n);
  if constexpr (R == Rule::Blend) pixels::blendSpanDouble(top, bottom, src, n, p.k);
  if constexpr (R == Rule::Keyed) pixels::keyedSpanDouble(top, bottom, src, n, p.key);
  if constexpr (R == Rule::KeyedBlend) pixels::keyedBlendSpanDouble(top, bottom, src, n, p.key, p.k);
  if constexpr (R == Rule::Alpha) pixels::alphaSpanDouble(top, bottom, src, alpha, n, p.k);
}

// The rule for one pixel, for targets whose steps are not contiguous runs:
// the new value, and whether the pixel is left alone.
template <Rule R>
inline uint16_t ruleOne(uint16_t d, uint16_t s, const uint8_t* alpha, const Plan& p, bool& skip) {
  if constexpr (R == Rule::Copy) {
    skip = false;
    return s;
  } else if constexpr (R == Rule::Blend) {
    skip = false;
    return blend565(d, s, p.k);
  } else if constexpr (R == Rule::Keyed) {
    skip = s == p.key;
    return s;
  } else if constexpr (R == Rule::KeyedBlend) {
    skip = s == p.key;
    return blend565(d, s, p.k);
  } else {
    const uint32_t k = (*alpha * p.k) >> 5;
    skip = k == 0;
    return blend565(d, s, k);
  }
}

inline uint16_t keepIf(bool skip, uint16_t old, uint16_t value) {
  const uint16_t keep = static_cast<uint16_t>(-static_cast<int32_t>(skip));
  return static_cast<uint16_t>((old & keep) | (value & ~keep));
}

// The source rectangle to draw: its first pixel, row stride and alpha.
struct Source {
  const uint16_t* pixels;
  const uint8_t* alpha;  // null without an alpha plane
  ptrdiff_t stride;
};

// The orientations that need their own walk over memory.
enum class Turn { None, Quarter, ThreeQuarter };

// Width of the bands of logical rows in the turned walk: one band's source
// columns are gathered into rows of this many pixels.
constexpr int32_t kBand = 32;
constexpr int32_t kBlock = 32;

// Draws cols × rows pixels; dst is the target pixel of the first one and
// (xs, ys) the pixel steps of one logical column and row.
template <Rule R, Turn T>
void drawPixels(uint16_t* dst, ptrdiff_t xs, ptrdiff_t ys, const Source& s, int32_t cols,
                int32_t rows, const Plan& p) {
  if constexpr (T == Turn::None) {
    if (xs == 1) {
      for (int32_t j = 0; j < rows; ++j) {
        runSpan<R>(dst + j * ys, s.pixels + j * s.stride, s.alpha ? s.alpha + j * s.stride : nullptr,
                   cols, p);
      }
      return;
    }
  } else {
    // A logical column is a run of one memory row: forwards in the quarter
    // turn, backwards in the three-quarter turn. Source columns are turned
    // into rows in small blocks and drawn as runs.
    constexpr ptrdiff_t kStep = T == Turn::Quarter ? 1 : -1;
    if (ys == kStep) {
      constexpr bool kReversed = T == Turn::ThreeQuarter;
      if constexpr (R == Rule::Copy) {
        // Nothing to mix: the columns go straight into the target's rows.
        uint16_t* out = T == Turn::Quarter ? dst : dst - (rows - 1);
        pixels::gatherColumns(out, xs, s.pixels, s.stride, rows, cols, kReversed);
        return;
      }
      uint16_t block[kBlock][kBand];
      uint8_t alphaBlock[kBlock][kBand];
      for (int32_t j0 = 0; j0 < rows; j0 += kBand) {
        const int32_t len = std::min(kBand, rows - j0);
        const ptrdiff_t runStart = T == Turn::Quarter ? j0 : -(j0 + len - 1);
        for (int32_t i0 = 0; i0 < cols; i0 += kBlock) {
          const int32_t n = std::min(kBlock, cols - i0);
          const ptrdiff_t at = j0 * s.stride + i0;
          pixels::gatherColumns(&block[0][0], kBand, s.pixels + at, s.stride, len, n, kReversed);
          if (s.alpha) pixels::gatherColumns(&alphaBlock[0][0], kBand, s.alpha + at, s.stride, len, n, kReversed);
          for (int32_t c = 0; c < n; ++c) {
            runSpan<R>(dst + (i0 + c) * xs + runStart, block[c], alphaBlock[c], len, p);
          }
        }
      }
      return;
    }
  }
  // Any other layout of the target: pixel by pixel along the steps.
  for (int32_t j = 0; j < rows; ++j) {
    uint16_t* d = dst + j * ys;
    const uint16_t* sp = s.pixels + j * s.stride;
    const uint8_t* a = s.alpha ? s.alpha + j * s.stride : nullptr;
    for (int32_t i = 0; i < cols; ++i, d += xs) {
      bool skip = false;
      const uint16_t v = ruleOne<R>(*d, sp[i], a ? a + i : nullptr, p, skip);
      *d = keepIf(skip, *d, v);
    }
  }
}

// Doubled drawing: dst is the top-left target pixel of the first block.
template <Rule R, Turn T>
void drawPixelsDouble(uint16_t* dst, ptrdiff_t xs, ptrdiff_t ys, const Source& s, int32_t cols,
                      int32_t rows, const Plan& p) {
  if constexpr (T == Turn::None) {
    if (xs == 1) {
      for (int32_t j = 0; j < rows; ++j) {
        uint16_t* top = dst + 2 * j * ys;
        runSpanDouble<R>(top, top + ys, s.pixels + j * s.stride,
                         s.alpha ? s.alpha + j * s.stride : nullptr, cols, p);
      }
      return;
    }
  }
  for (int32_t j = 0; j < rows; ++j) {
    uint16_t* d = dst + 2 * j * ys;
    const uint16_t* sp = s.pixels + j * s.stride;
    const uint8_t* a = s.alpha ? s.alpha + j * s.stride : nullptr;
    for (int32_t i = 0; i < cols; ++i, d += 2 * xs) {
      bool skip = false;
      const uint16_t v = ruleOne<R>(*d, sp[i], a ? a + i : nullptr, p, skip);
      d[0] = keepIf(skip, d[0], v);
      d[xs] = keepIf(skip, d[xs], v);
      d[ys] = keepIf(skip, d[ys], v);
      d[xs + ys] = keepIf(skip, d[xs + ys], v);
    }
  }
}

template <bool Doubled, Turn T>
void dispatchRule(uint16_t* dst, ptrdiff_t xs, ptrdiff_t ys, const Source& s, int32_t cols,
                  int32_t rows, const Plan& p) {
  const auto run = [&]<Rule R>() {
    if constexpr (Doubled) {
      drawPixelsDouble<R, T>(dst, xs, ys, s, cols, rows, p);
    } else {
      drawPixels<R, T>(dst, xs, ys, s, cols, rows, p);
    }
  };
  switch (p.rule) {
    case Rule::Copy: run.template operator()<Rule::Copy>(); break;
    case Rule::Blend: run.template operator()<Rule::Blend>(); break;
    case Rule::Keyed: run.template operator()<Rule::Keyed>(); break;
    case Rule::KeyedBlend: run.template operator()<Rule::KeyedBlend>(); break;
    case Rule::Alpha: run.template operator()<Rule::Alpha>(); break;
  }
}

template <bool Doubled>
int drawOnto(const Target& t, Turn turn, const Surface& src, int32_t x, int32_t y, int32_t w,
             int32_t h, int32_t srcX, int32_t srcY, uint32_t mode, uint32_t level) {
  const int32_t lw = Doubled ? t.width >> 1 : t.width;
  const int32_t lh = Doubled ? t.height >> 1 : t.height;
  Clip c;
  if (!clipRect(src.width, src.height, lw, lh, x, y, w, h, srcX, srcY, c)) return 1;
  Plan plan;
  if (!planFor(src, mode, level, c, plan)) return 1;

  const ptrdiff_t first = static_cast<ptrdiff_t>(c.srcY) * src.width + c.srcX;
  const Source s{src.pixels + first, plan.rule == Rule::Alpha ? src.alpha + first : nullptr,
                 src.width};
  const ptrdiff_t scale = Doubled ? 2 : 1;
  uint16_t* dst = t.origin + scale * (c.x * t.xs + c.y * t.ys);
  switch (turn) {
    case Turn::None: dispatchRule<Doubled, Turn::None>(dst, t.xs, t.ys, s, c.cols, c.rows, plan); break;
    case Turn::Quarter: dispatchRule<Doubled, Turn::Quarter>(dst, t.xs, t.ys, s, c.cols, c.rows, plan); break;
    case Turn::ThreeQuarter:
      dispatchRule<Doubled, Turn::ThreeQuarter>(dst, t.xs, t.ys, s, c.cols, c.rows, plan);
      break;
  }
  return 1;
}

// The display's frame for the orientation; false when it cannot be drawn on.
bool displayTarget(const Display* d, uint32_t orientation, Target& t, Turn& turn) {
  if (d == nullptr || d->backBuffer == nullptr) return false;
  const auto o = static_cast<uint8_t>(orientation);
  const OrientedFrame f = orientedFrame(*d, o);
  // Steps are whole pixels on every panel; an odd one would be a broken
  // description of the memory.
  if (f.origin == nullptr || f.xs % 2 != 0 || f.ys % 2 != 0) return false;
  t = Target{f.origin, f.xs / 2, f.ys / 2, f.width, f.height};
  turn = o == 1 ? Turn::Quarter : o == 4 ? Turn::ThreeQuarter : Turn::None;
  return true;
}

// Copies the picture held on its side (row i is column i of the picture),
// clipped as c says: a logical column of the picture is a row of `side`, so
// in the quarter turns every column is one run of memory, forwards or
// backwards, and upright the columns are turned back into rows.
void drawOnSide(const Target& t, const Surface& side, const Clip& c) {
  const ptrdiff_t sw = side.width;
  const uint16_t* first = side.pixels + c.srcX * sw + c.srcY;
  uint16_t* dst = t.origin + c.x * t.xs + c.y * t.ys;
  if (t.ys == 1) {
    for (int32_t i = 0; i < c.cols; ++i) pixels::copySpan(dst + i * t.xs, first + i * sw, c.rows);
  } else if (t.ys == -1) {
    for (int32_t i = 0; i < c.cols; ++i) pixels::reverseSpan(dst + i * t.xs - (c.rows - 1), first + i * sw, c.rows);
  } else if (t.xs == 1) {
    pixels::gatherColumns(dst, t.ys, first, sw, c.cols, c.rows, false);
  } else {
    for (int32_t i = 0; i < c.cols; ++i) {
      for (int32_t j = 0; j < c.rows; ++j) dst[i * t.xs + j * t.ys] = first[i * sw + j];
    }
  }
}

}  // namespace

int drawSurfaceOnSide(const Surface& side, Display* d, const DrawOptions& o) {
  Target t;
  Turn turn = Turn::None;
  if (!displayTarget(d, o.orientation, t, turn) || !hasPixels(side) || side.hasAlpha) return 0;
  Clip c;
  if (clipRect(side.height, side.width, t.width, t.height, o.x, o.y, o.w, o.h, o.srcX, o.srcY, c)) {
    drawOnSide(t, side, c);
  }
  return 1;
}

int drawSurface(const Surface& src, Display* d, const DrawOptions& o) {
  Target t;
  Turn turn = Turn::None;
  if (!displayTarget(d, o.orientation, t, turn) || !hasPixels(src)) return 0;
  return drawOnto<false>(t, turn, src, o.x, o.y, o.w, o.h, o.srcX, o.srcY, o.mode, o.level);
}

int drawSurfaceDouble(const Surface& src, Display* d, const DrawOptions& o) {
  Target t;
  Turn turn = Turn::None;
  if (!displayTarget(d, o.orientation, t, turn) || !hasPixels(src)) return 0;
  return drawOnto<true>(t, turn, src, o.x, o.y, o.w, o.h, o.srcX, o.srcY, o.mode, o.level);
}

int composeSurface(Surface& dst, const Surface& src, const DrawOptions& o) {
  if (!hasPixels(dst) || !hasPixels(src)) return 0;
  const Target t{dst.pixels, 1, dst.width, dst.width, dst.height};
  return drawOnto<false>(t, Turn::None, src, o.x, o.y, o.w, o.h, o.srcX, o.srcY, o.mode, o.level);
}

}  // namespace lumo
