#include "graphics/pixel_spans.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "graphics/surface.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define LUMO_X86 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define LUMO_NEON 1
#endif

namespace lumo::pixels {

namespace {

// The loops of one instruction set, so that the set can be chosen at run
// time (and forced by tests).
struct SpanKernels {
  void (*fillSpan)(uint16_t*, int32_t, uint16_t);
  void (*blendColorSpan)(uint16_t*, int32_t, uint16_t, uint32_t);
  void (*blendSpan)(uint16_t*, const uint16_t*, int32_t, uint32_t);
  void (*keyedSpan)(uint16_t*, const uint16_t*, int32_t, uint16_t);
  void (*keyedBlendSpan)(uint16_t*, const uint16_t*, int32_t, uint16_t, uint32_t);
  void (*alphaSpan)(uint16_t*, const uint16_t*, const uint8_t*, int32_t, uint32_t);
  void (*mixOverSpan)(uint16_t*, const uint16_t*, int32_t, uint16_t, uint32_t);
  void (*copySpanDouble)(uint16_t*, uint16_t*, const uint16_t*, int32_t);
  void (*blendSpanDouble)(uint16_t*, uint16_t*, const uint16_t*, int32_t, uint32_t);
  void (*keyedSpanDouble)(uint16_t*, uint16_t*, const uint16_t*, int32_t, uint16_t);
  void (*keyedBlendSpanDouble)(uint16_t*, uint16_t*, const uint16_t*, int32_t, uint16_t, uint32_t);
  void (*alphaSpanDouble)(uint16_t*, uint16_t*, const uint16_t*, const uint8_t*, int32_t, uint32_t);
  void (*gatherColumns)(uint16_t*, ptrdiff_t, const uint16_t*, ptrdiff_t, int32_t, int32_t, bool);
  void (*resampleColumn)(uint16_t*, const uint16_t*, ptrdiff_t, int32_t, int64_t, int64_t, int32_t);
  void (*reverseSpan)(uint16_t*, const uint16_t*, int32_t);
  void (*mixOverReversedSpan)(uint16_t*, const uint16_t*, int32_t, uint16_t, uint32_t);
};

// The lanes work component by component, which gives the packed formula's
// bits only for weights up to 32; larger weights take the one-pixel path.
constexpr uint32_t kMaxLaneWeight = 32;

inline uint16_t keyedOne(uint16_t d, uint16_t s, uint16_t key) {
  const uint16_t skip = static_cast<uint16_t>(-static_cast<int32_t>(s == key));
  return static_cast<uint16_t>((d & skip) | (s & ~skip));
}

inline uint16_t keyedBlendOne(uint16_t d, uint16_t s, uint16_t key, uint32_t k) {
  const uint16_t skip = static_cast<uint16_t>(-static_cast<int32_t>(s == key));
  return static_cast<uint16_t>((d & skip) | (blend565(d, s, k) & ~skip));
}

inline void writeBlock(uint16_t* top, uint16_t* bottom, int32_t i, uint16_t v) {
  top[2 * i] = v;
  top[2 * i + 1] = v;
  bottom[2 * i] = v;
  bottom[2 * i + 1] = v;
}

// Writes v to the block of pixel i unless skip.
inline void writeBlockUnless(uint16_t* top, uint16_t* bottom, int32_t i, uint16_t v, bool skip) {
  const uint16_t keep = static_cast<uint16_t>(-static_cast<int32_t>(skip));
  const auto mix = [&](uint16_t old) { return static_cast<uint16_t>((old & keep) | (v & ~keep)); };
  top[2 * i] = mix(top[2 * i]);
  top[2 * i + 1] = mix(top[2 * i + 1]);
  bottom[2 * i] = mix(bottom[2 * i]);
  bottom[2 * i + 1] = mix(bottom[2 * i + 1]);
}

template <typename T>
void gatherColumnsOneByOne(T* out, ptrdiff_t outStride, const T* src, ptrdiff_t srcStride,
                           int32_t rows, int32_t cols, bool reversed) {
  for (int32_t m = 0; m < rows; ++m) {
    const T* row = src + (reversed ? rows - 1 - m : m) * srcStride;
    for (int32_t c = 0; c < cols; ++c) out[c * outStride + m] = row[c];
  }
}

void resampleColumnOneByOne(uint16_t* dst, const uint16_t* column, ptrdiff_t stride, int64_t position,
                            int64_t step, int32_t n) {
  for (int32_t m = 0; m < n; ++m, position += step) dst[m] = column[(position >> 8) * stride];
}

// The pixels that the whole blocks of a column turn leave: the columns from
// fullCols of the rows before fullRows, then every column of the rows from
// fullRows.
inline void gatherRemainder(uint16_t* out, ptrdiff_t outStride, const uint16_t* src, ptrdiff_t srcStride,
                            int32_t rows, int32_t cols, bool reversed, int32_t fullRows, int32_t fullCols) {
  for (int32_t m = 0; m < rows; ++m) {
    const uint16_t* row = src + (reversed ? rows - 1 - m : m) * srcStride;
    for (int32_t c = m < fullRows ? fullCols : 0; c < cols; ++c) out[c * outStride + m] = row[c];
  }
}

// The column turn works through tiles of this many source rows and columns
// (8 KiB of source and 8 KiB of target), so that the lines a tile reads and
// writes stay in the first-level cache until the tile is done; without the
// tiles every target line is fetched again for each block of 8 rows.
constexpr int32_t kTileRows = 64;
constexpr int32_t kTileCols = 64;

// One pixel at a time: the reference every vector set is tested against,
// and the loops of processors without one.
namespace scalar {

void fillSpan(uint16_t* dst, int32_t n, uint16_t color) {
  for (int32_t i = 0; i < n; ++i) dst[i] = color;
}
void blendColorSpan(uint16_t* dst, int32_t n, uint16_t color, uint32_t k) {
  for (int32_t i = 0; i < n; ++i) dst[i] = blend565(dst[i], color, k);
}
void blendSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint32_t k) {
  for (int32_t i = 0; i < n; ++i) dst[i] = blend565(dst[i], src[i], k);
}
void keyedSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t key) {
  for (int32_t i = 0; i < n; ++i) dst[i] = keyedOne(dst[i], src[i], key);
}
void keyedBlendSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t key, uint32_t k) {
  for (int32_t i = 0; i < n; ++i) dst[i] = keyedBlendOne(dst[i], src[i], key, k);
}
void alphaSpan(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t n, uint32_t level) {
  for (int32_t i = 0; i < n; ++i) dst[i] = blend565(dst[i], src[i], (alpha[i] * level) >> 5);
}
void mixOverSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t under, uint32_t k) {
  for (int32_t i = 0; i < n; ++i) dst[i] = blend565(under, src[i], k);
}
void copySpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) writeBlock(top, bottom, i, src[i]);
}
void blendSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint32_t k) {
  for (int32_t i = 0; i < n; ++i) writeBlock(top, bottom, i, blend565(top[2 * i], src[i], k));
}
void keyedSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint16_t key) {
  for (int32_t i = 0; i < n; ++i) writeBlockUnless(top, bottom, i, src[i], src[i] == key);
}
void keyedBlendSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint16_t key,
                          uint32_t k) {
  for (int32_t i = 0; i < n; ++i) writeBlockUnless(top, bottom, i, blend565(top[2 * i], src[i], k), src[i] == key);
}
void alphaSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, const uint8_t* alpha, int32_t n,
                     uint32_t level) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t k = (alpha[i] * level) >> 5;
    writeBlockUnless(top, bottom, i, blend565(top[2 * i], src[i], k), k == 0);
  }
}

void gatherColumns(uint16_t* out, ptrdiff_t outStride, const uint16_t* src, ptrdiff_t srcStride, int32_t rows,
                   int32_t cols, bool reversed) {
  gatherColumnsOneByOne(out, outStride, src, srcStride, rows, cols, reversed);
}
void resampleColumn(uint16_t* dst, const uint16_t* column, ptrdiff_t stride, int32_t, int64_t position,
                    int64_t step, int32_t n) {
  resampleColumnOneByOne(dst, column, stride, position, step, n);
}
void reverseSpan(uint16_t* dst, const uint16_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = src[n - 1 - i];
}
void mixOverReversedSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t under, uint32_t k) {
  for (int32_t i = 0; i < n; ++i) dst[i] = blend565(under, src[n - 1 - i], k);
}

constexpr SpanKernels kKernels{
    fillSpan,        blendColorSpan,  blendSpan,       keyedSpan,           keyedBlendSpan,
    alphaSpan,       mixOverSpan,     copySpanDouble,  blendSpanDouble,     keyedSpanDouble,
    keyedBlendSpanDouble, alphaSpanDouble, gatherColumns, resampleColumn, reverseSpan,
    mixOverReversedSpan,
};

}  // namespace scalar

#if defined(LUMO_X86)
// SSE2: part of every x86-64 processor, 8 pixels per step.
namespace sse2 {

using V = __m128i;
constexpr int32_t kLanes = 8;
inline V load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline V splat(uint32_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
inline V add(V a, V b) { return _mm_add_epi16(a, b); }
inline V sub(V a, V b) { return _mm_sub_epi16(a, b); }
inline V mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
inline V mulhi(V a, V b) { return _mm_mulhi_epi16(a, b); }
inline V band(V a, V b) { return _mm_and_si128(a, b); }
template <int N> inline V shr(V a) { return _mm_srli_epi16(a, N); }
template <int N> inline V sar(V a) { return _mm_srai_epi16(a, N); }
template <int N> inline V shl(V a) { return _mm_slli_epi16(a, N); }
inline V equal(V a, V b) { return _mm_cmpeq_epi16(a, b); }
inline V select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
inline V loadAlpha(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline bool anyAbove(V a, uint32_t limit) { return _mm_movemask_epi8(_mm_cmpgt_epi16(a, splat(limit))) != 0; }
inline bool allZero(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xFFFF; }
// The eight pixels in the opposite order: each half reversed, then the
// halves swapped.
inline V reverse(V a) {
  return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0x1B), 0x1B), 0x4E);
}
inline V evens(const uint16_t* p) {
  const V a = _mm_srai_epi32(_mm_slli_epi32(load(p), 16), 16);
  const V b = _mm_srai_epi32(_mm_slli_epi32(load(p + 8), 16), 16);
  return _mm_packs_epi32(a, b);
}
inline void storeDoubled(uint16_t* row, V r) {
  store(row, _mm_unpacklo_epi16(r, r));
  store(row + 8, _mm_unpackhi_epi16(r, r));
}
inline void storeDoubledKeeping(uint16_t* row, V r, V keep) {
  store(row, select(_mm_unpacklo_epi16(keep, keep), load(row), _mm_unpacklo_epi16(r, r)));
  store(row + 8, select(_mm_unpackhi_epi16(keep, keep), load(row + 8), _mm_unpackhi_epi16(r, r)));
}

// Transposes eight rows of 8 pixels in three rounds of unpacks (pairs of
// pixels, then of pairs, then of quads): a[c] ends up holding column c.
inline void transpose8x8(V a[8]) {
  V b[8];
  V c[8];
  for (int j = 0; j < 4; ++j) {
    b[2 * j] = _mm_unpacklo_epi16(a[2 * j], a[2 * j + 1]);
    b[2 * j + 1] = _mm_unpackhi_epi16(a[2 * j], a[2 * j + 1]);
  }
  for (int j = 0; j < 2; ++j) {
    c[4 * j] = _mm_unpacklo_epi32(b[4 * j], b[4 * j + 2]);
    c[4 * j + 1] = _mm_unpackhi_epi32(b[4 * j], b[4 * j + 2]);
    c[4 * j + 2] = _mm_unpacklo_epi32(b[4 * j + 1], b[4 * j + 3]);
    c[4 * j + 3] = _mm_unpackhi_epi32(b[4 * j + 1], b[4 * j + 3]);
  }
  for (int j = 0; j < 4; ++j) {
    a[2 * j] = _mm_unpacklo_epi64(c[j], c[j + 4]);
    a[2 * j + 1] = _mm_unpackhi_epi64(c[j], c[j + 4]);
  }
}

// No gather in this set: one pixel at a time.
inline void resampleColumn(uint16_t* dst, const uint16_t* column, ptrdiff_t stride, int32_t, int64_t position,
                           int64_t step, int32_t n) {
  resampleColumnOneByOne(dst, column, stride, position, step, n);
}

constexpr int32_t kTurnRows = 8;
// Column c of the 8 × 8 block whose row j starts at s + j × ss becomes the
// 8 pixels at o + c × os.
inline void turnBlock(uint16_t* o, ptrdiff_t os, const uint16_t* s, ptrdiff_t ss) {
  V a[8];
  for (int j = 0; j < 8; ++j) a[j] = load(s + j * ss);
  transpose8x8(a);
  for (int c = 0; c < 8; ++c) store(o + c * os, a[c]);
}

#include "graphics/pixel_span_kernels.inc"

}  // namespace sse2

// AVX2: 16 pixels per step, compiled for that set only here and used when
// the processor reports it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {

using V = __m256i;
constexpr int32_t kLanes = 16;
inline V load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline V splat(uint32_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
inline V add(V a, V b) { return _mm256_add_epi16(a, b); }
inline V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
inline V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
inline V mulhi(V a, V b) { return _mm256_mulhi_epi16(a, b); }
inline V band(V a, V b) { return _mm256_and_si256(a, b); }
template <int N> inline V shr(V a) { return _mm256_srli_epi16(a, N); }
template <int N> inline V sar(V a) { return _mm256_srai_epi16(a, N); }
template <int N> inline V shl(V a) { return _mm256_slli_epi16(a, N); }
inline V equal(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
inline V select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
inline V loadAlpha(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline bool anyAbove(V a, uint32_t limit) { return _mm256_movemask_epi8(_mm256_cmpgt_epi16(a, splat(limit))) != 0; }
inline bool allZero(V a) { return _mm256_testz_si256(a, a) != 0; }
// The sixteen pixels in the opposite order: each 128-bit half reversed by a
// byte shuffle, then the halves swapped.
inline V reverse(V a) {
  const V mask = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9,
                                  6, 7, 4, 5, 2, 3, 0, 1);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(a, mask), 0x4E);
}
inline V evens(const uint16_t* p) {
  const V mask = _mm256_set1_epi32(0xFFFF);
  const V packed = _mm256_packus_epi32(_mm256_and_si256(load(p), mask), _mm256_and_si256(load(p + 16), mask));
  return _mm256_permute4x64_epi64(packed, 0xD8);
}
// Lanes 0-3, 8-11 | 4-7, 12-15 first, so that the in-lane unpacks give
// pixels 0-7 and 8-15 doubled.
inline V spreadForDoubling(V r) { return _mm256_permute4x64_epi64(r, 0xD8); }
inline void storeDoubled(uint16_t* row, V r) {
  const V q = spreadForDoubling(r);
  store(row, _mm256_unpacklo_epi16(q, q));
  store(row + 16, _mm256_unpackhi_epi16(q, q));
}
inline void storeDoubledKeeping(uint16_t* row, V r, V keep) {
  const V q = spreadForDoubling(r);
  const V m = spreadForDoubling(keep);
  store(row, select(_mm256_unpacklo_epi16(m, m), load(row), _mm256_unpacklo_epi16(q, q)));
  store(row + 16, select(_mm256_unpackhi_epi16(m, m), load(row + 16), _mm256_unpackhi_epi16(q, q)));
}

// Eight results of a contiguous run read at most two pixels apart, from a
// window of 16 pixels picked out of one register. The window starts at the
// lowest pixel the eight read, or ends on the column's last pixel when that
// would reach past it; eight positions span at most 15 pixels, so they
// always fit. laneSteps holds 0, step, … 7 × step.
inline __m256i pickEight(const uint16_t* column, int32_t rows, int64_t first, int64_t step, __m256i laneSteps) {
  const int64_t from = std::min<int64_t>(std::min(first, first + 7 * step) >> 8, rows - 16);
  const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + from));
  // p >> 8 is the pixel in the window: p >> 9 its 32-bit word, bit 8
  // whether it is the word's high half.
  const __m256i p = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first - (from << 8))), laneSteps);
  const __m256i words = _mm256_permutevar8x32_epi32(window, _mm256_srli_epi32(p, 9));
  const __m256i shift = _mm256_and_si256(_mm256_srli_epi32(p, 4), _mm256_set1_epi32(16));
  return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFFFF));
}

inline void pickSixteen(uint16_t* dst, const uint16_t* column, int32_t rows, int64_t first, int64_t step,
                        __m256i laneSteps) {
  const __m256i a = pickEight(column, rows, first, step, laneSteps);
  const __m256i b = pickEight(column, rows, first + 8 * step, step, laneSteps);
  store(dst, _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
}

// Two 8 × 8 blocks at once, one above the other: rows 0-7 of the pair in the
// low halves, rows 8-15 in the high halves, so that the in-half unpacks of
// the SSE2 transpose give each column's 16 pixels in one register.
// Eight rows at a time with the gather instruction. It reads 32 bits at a
// pixel, the pixel and the one after it, so a group of eight is gathered only
// when none of its rows is the column's last (the one after the last pixel
// of the picture may not exist); other groups go one by one. Positions and
// offsets must fit 32-bit lanes, else the whole run goes one by one.
inline void resampleColumn(uint16_t* dst, const uint16_t* column, ptrdiff_t stride, int32_t rows, int64_t position,
                           int64_t step, int32_t n) {
  const int64_t lastPosition = position + static_cast<int64_t>(n) * step;
  const bool fits = (static_cast<int64_t>(rows) << 8) < INT32_MAX && static_cast<int64_t>(rows) * stride < INT32_MAX &&
                    stride > 0 && std::min(position, lastPosition) >= -(int64_t{1} << 30) &&
                    std::max(position, lastPosition) < (int64_t{1} << 30);
  if (!fits) {
    resampleColumnOneByOne(dst, column, stride, position, step, n);
    return;
  }
  if (stride == 1 && step > -512 && step < 512 && rows >= 16) {
    // A contiguous run read at most two pixels apart: sixteen at a time
    // (pickEight).
    const __m256i laneSteps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                 _mm256_set1_epi32(static_cast<int32_t>(step)));
    int32_t m = 0;
    for (; m + 16 <= n; m += 16) pickSixteen(dst + m, column, rows, position + static_cast<int64_t>(m) * step, step, laneSteps);
    // The last pixels: one more group of sixteen ending on the run's last
    // (each result depends only on its own position).
    if (m < n && n >= 16) {
      pickSixteen(dst + n - 16, column, rows, position + static_cast<int64_t>(n - 16) * step, step, laneSteps);
      return;
    }
    resampleColumnOneByOne(dst + m, column, stride, position + static_cast<int64_t>(m) * step, step, n - m);
    return;
  }
  const int32_t safeRows = rows - 1;
  const __m256i laneSteps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                               _mm256_set1_epi32(static_cast<int32_t>(step)));
  const __m256i vstride = _mm256_set1_epi32(static_cast<int32_t>(stride));
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  const int* base = reinterpret_cast<const int*>(column);
  int32_t m = 0;
  const auto group = [&](int32_t at, __m256i& out) {
    const int64_t first = position + static_cast<int64_t>(at) * step;
    const int64_t last = first + 7 * step;
    if ((std::max(first, last) >> 8) >= safeRows) return false;
    const __m256i p = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first)), laneSteps);
    const __m256i offsets = _mm256_mullo_epi32(_mm256_srai_epi32(p, 8), vstride);
    out = _mm256_and_si256(_mm256_i32gather_epi32(base, offsets, 2), low);
    return true;
  };
  for (; m + 16 <= n; m += 16) {
    __m256i a, b;
    if (!group(m, a) || !group(m + 8, b)) break;
    store(dst + m, _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
  }
  resampleColumnOneByOne(dst + m, column, stride, position + static_cast<int64_t>(m) * step, step, n - m);
}

constexpr int32_t kTurnRows = 16;
inline void turnBlock(uint16_t* o, ptrdiff_t os, const uint16_t* s, ptrdiff_t ss) {
  V a[8];
  for (int j = 0; j < 8; ++j) {
    const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j * ss));
    const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + (j + 8) * ss));
    a[j] = _mm256_inserti128_si256(_mm256_castsi128_si256(upper), lower, 1);
  }
  V b[8];
  V c[8];
  for (int j = 0; j < 4; ++j) {
    b[2 * j] = _mm256_unpacklo_epi16(a[2 * j], a[2 * j + 1]);
    b[2 * j + 1] = _mm256_unpackhi_epi16(a[2 * j], a[2 * j + 1]);
  }
  for (int j = 0; j < 2; ++j) {
    c[4 * j] = _mm256_unpacklo_epi32(b[4 * j], b[4 * j + 2]);
    c[4 * j + 1] = _mm256_unpackhi_epi32(b[4 * j], b[4 * j + 2]);
    c[4 * j + 2] = _mm256_unpacklo_epi32(b[4 * j + 1], b[4 * j + 3]);
    c[4 * j + 3] = _mm256_unpackhi_epi32(b[4 * j + 1], b[4 * j + 3]);
  }
  for (int j = 0; j < 4; ++j) {
    store(o + (2 * j) * os, _mm256_unpacklo_epi64(c[j], c[j + 4]));
    store(o + (2 * j + 1) * os, _mm256_unpackhi_epi64(c[j], c[j + 4]));
  }
}

#include "graphics/pixel_span_kernels.inc"

}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // LUMO_X86

#if defined(LUMO_NEON)
// NEON: part of every AArch64 processor, 8 pixels per step.
namespace neon {

using V = uint16x8_t;
constexpr int32_t kLanes = 8;
inline V load(const uint16_t* p) { return vld1q_u16(p); }
inline void store(uint16_t* p, V v) { vst1q_u16(p, v); }
inline V splat(uint32_t x) { return vdupq_n_u16(static_cast<uint16_t>(x)); }
inline V add(V a, V b) { return vaddq_u16(a, b); }
inline V sub(V a, V b) { return vsubq_u16(a, b); }
inline V mullo(V a, V b) { return vmulq_u16(a, b); }
inline V mulhi(V a, V b) {
  const int16x8_t x = vreinterpretq_s16_u16(a);
  const int16x8_t y = vreinterpretq_s16_u16(b);
  const int32x4_t lo = vmull_s16(vget_low_s16(x), vget_low_s16(y));
  const int32x4_t hi = vmull_high_s16(x, y);
  return vreinterpretq_u16_s16(vuzp2q_s16(vreinterpretq_s16_s32(lo), vreinterpretq_s16_s32(hi)));
}
inline V band(V a, V b) { return vandq_u16(a, b); }
template <int N> inline V shr(V a) { return vshrq_n_u16(a, N); }
template <int N> inline V sar(V a) { return vreinterpretq_u16_s16(vshrq_n_s16(vreinterpretq_s16_u16(a), N)); }
template <int N> inline V shl(V a) { return vshlq_n_u16(a, N); }
inline V equal(V a, V b) { return vceqq_u16(a, b); }
inline V select(V mask, V a, V b) { return vbslq_u16(mask, a, b); }
inline V loadAlpha(const uint8_t* p) { return vmovl_u8(vld1_u8(p)); }
inline bool anyAbove(V a, uint32_t limit) { return vmaxvq_u16(a) > limit; }
inline bool allZero(V a) { return vmaxvq_u16(a) == 0; }
inline V reverse(V a) {
  const V r = vrev64q_u16(a);
  return vextq_u16(r, r, 4);
}
inline V evens(const uint16_t* p) { return vuzp1q_u16(vld1q_u16(p), vld1q_u16(p + 8)); }
inline void storeDoubled(uint16_t* row, V r) {
  store(row, vzip1q_u16(r, r));
  store(row + 8, vzip2q_u16(r, r));
}
inline void storeDoubledKeeping(uint16_t* row, V r, V keep) {
  store(row, select(vzip1q_u16(keep, keep), load(row), vzip1q_u16(r, r)));
  store(row + 8, select(vzip2q_u16(keep, keep), load(row + 8), vzip2q_u16(r, r)));
}

// The blocks of the column turn are moved pixel by pixel here; the tiles
// still keep them in the cache.
// No gather in this set: one pixel at a time.
inline void resampleColumn(uint16_t* dst, const uint16_t* column, ptrdiff_t stride, int32_t, int64_t position,
                           int64_t step, int32_t n) {
  resampleColumnOneByOne(dst, column, stride, position, step, n);
}

constexpr int32_t kTurnRows = 8;
inline void turnBlock(uint16_t* o, ptrdiff_t os, const uint16_t* s, ptrdiff_t ss) {
  for (int j = 0; j < 8; ++j) {
    for (int c = 0; c < 8; ++c) o[c * os + j] = s[j * ss + c];
  }
}

#include "graphics/pixel_span_kernels.inc"

}  // namespace neon
#endif  // LUMO_NEON

const SpanKernels* kernelsFor(SpanLevel level) {
  switch (level) {
    case SpanLevel::Scalar: return &scalar::kKernels;
#if defined(LUMO_X86)
    case SpanLevel::Sse2: return &sse2::kKernels;
    case SpanLevel::Avx2:
      // The processor's features are read once; asking before that (from a
      // static constructor) would see none.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") ? &avx2::kKernels : nullptr;
#endif
#if defined(LUMO_NEON)
    case SpanLevel::Neon: return &neon::kKernels;
#endif
    default: return nullptr;
  }
}

// The loops in use; chosen on first use. UI thread only, like all drawing.
const SpanKernels* active = nullptr;

const SpanKernels& kernels() {
  if (active == nullptr) active = kernelsFor(bestSpanLevel());
  return *active;
}

}  // namespace

SpanLevel bestSpanLevel() {
  static constexpr SpanLevel kPreference[] = {SpanLevel::Avx2, SpanLevel::Sse2, SpanLevel::Neon};
  for (SpanLevel level : kPreference) {
    if (kernelsFor(level) != nullptr) return level;
  }
  return SpanLevel::Scalar;
}

bool spanLevelAvailable(SpanLevel level) { return kernelsFor(level) != nullptr; }

bool useSpanLevel(SpanLevel level) {
  const SpanKernels* k = kernelsFor(level);
  if (k == nullptr) return false;
  active = k;
  return true;
}

void fillSpan(uint16_t* dst, int32_t n, uint16_t color) { kernels().fillSpan(dst, n, color); }

void blendColorSpan(uint16_t* dst, int32_t n, uint16_t color, uint32_t k) {
  kernels().blendColorSpan(dst, n, color, k);
}

void copySpan(uint16_t* dst, const uint16_t* src, int32_t n) {
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n) * 2);
}

void blendSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint32_t k) { kernels().blendSpan(dst, src, n, k); }

void keyedSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t key) {
  kernels().keyedSpan(dst, src, n, key);
}

void keyedBlendSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t key, uint32_t k) {
  kernels().keyedBlendSpan(dst, src, n, key, k);
}

void alphaSpan(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t n, uint32_t level) {
  kernels().alphaSpan(dst, src, alpha, n, level);
}

void mixOverSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t under, uint32_t k) {
  kernels().mixOverSpan(dst, src, n, under, k);
}

void copySpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n) {
  kernels().copySpanDouble(top, bottom, src, n);
}

void blendSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint32_t k) {
  kernels().blendSpanDouble(top, bottom, src, n, k);
}

void keyedSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint16_t key) {
  kernels().keyedSpanDouble(top, bottom, src, n, key);
}

void keyedBlendSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint16_t key,
                          uint32_t k) {
  kernels().keyedBlendSpanDouble(top, bottom, src, n, key, k);
}

void alphaSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, const uint8_t* alpha, int32_t n,
                     uint32_t level) {
  kernels().alphaSpanDouble(top, bottom, src, alpha, n, level);
}

void gatherColumns(uint16_t* out, ptrdiff_t outStride, const uint16_t* src, ptrdiff_t srcStride,
                   int32_t rows, int32_t cols, bool reversed) {
  kernels().gatherColumns(out, outStride, src, srcStride, rows, cols, reversed);
}

void resampleColumn(uint16_t* dst, const uint16_t* column, ptrdiff_t stride, int32_t rows, int64_t position,
                    int64_t step, int32_t n) {
  kernels().resampleColumn(dst, column, stride, rows, position, step, n);
}

void gatherColumns(uint8_t* out, ptrdiff_t outStride, const uint8_t* src, ptrdiff_t srcStride,
                   int32_t rows, int32_t cols, bool reversed) {
  gatherColumnsOneByOne(out, outStride, src, srcStride, rows, cols, reversed);
}

void reverseSpan(uint16_t* dst, const uint16_t* src, int32_t n) { kernels().reverseSpan(dst, src, n); }

void mixOverReversedSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t under, uint32_t k) {
  kernels().mixOverReversedSpan(dst, src, n, under, k);
}

}  // namespace lumo::pixels
