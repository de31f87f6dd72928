#include "graphics/pixel_spans.h"

#include <cstring>

#include "graphics/surface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define LUMO_SIMD 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define LUMO_SIMD 1
#else
#define LUMO_SIMD 0
#endif

namespace lumo::pixels {

namespace {

// Why the lanes can work component by component: with k in 0..32 the packed
// formula of blend565 never lets one component borrow from or carry into
// its neighbour (each gap in the 0x07E0F81F form is wide enough for the
// product, and d + ((s − d) × k >> 5) stays within 0..max), so
//   component' = d + (((s − d) × k) >> 5)   (arithmetic shift)
// for red, green and blue separately gives the same bits. In 16-bit lanes
// (s − d) × k is at most 63 × 32 in size, so nothing overflows.
constexpr uint32_t kMaxLaneWeight = 32;

#if LUMO_SIMD
constexpr int32_t kLanes = 8;

#if defined(__SSE2__)
using V = __m128i;
inline V load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline V splat(uint32_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
inline V add(V a, V b) { return _mm_add_epi16(a, b); }
inline V sub(V a, V b) { return _mm_sub_epi16(a, b); }
inline V mul(V a, V b) { return _mm_mullo_epi16(a, b); }
inline V band(V a, V b) { return _mm_and_si128(a, b); }
inline V bor(V a, V b) { return _mm_or_si128(a, b); }
template <int N> inline V shr(V a) { return _mm_srli_epi16(a, N); }
template <int N> inline V sar(V a) { return _mm_srai_epi16(a, N); }
template <int N> inline V shl(V a) { return _mm_slli_epi16(a, N); }
inline V equal(V a, V b) { return _mm_cmpeq_epi16(a, b); }
// mask ? a : b, lane by lane (mask lanes all ones or all zeros).
inline V select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
inline V loadAlpha(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline bool anyAbove(V a, uint32_t limit) { return _mm_movemask_epi8(_mm_cmpgt_epi16(a, splat(limit))) != 0; }
inline bool allZero(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xFFFF; }
inline V doubleLow(V a) { return _mm_unpacklo_epi16(a, a); }
inline V doubleHigh(V a) { return _mm_unpackhi_epi16(a, a); }
// p[0], p[2], … p[14].
inline V evens(const uint16_t* p) {
  const V a = _mm_srai_epi32(_mm_slli_epi32(load(p), 16), 16);
  const V b = _mm_srai_epi32(_mm_slli_epi32(load(p + 8), 16), 16);
  return _mm_packs_epi32(a, b);
}
#else
using V = uint16x8_t;
inline V load(const uint16_t* p) { return vld1q_u16(p); }
inline void store(uint16_t* p, V v) { vst1q_u16(p, v); }
inline V splat(uint32_t x) { return vdupq_n_u16(static_cast<uint16_t>(x)); }
inline V add(V a, V b) { return vaddq_u16(a, b); }
inline V sub(V a, V b) { return vsubq_u16(a, b); }
inline V mul(V a, V b) { return vmulq_u16(a, b); }
inline V band(V a, V b) { return vandq_u16(a, b); }
inline V bor(V a, V b) { return vorrq_u16(a, b); }
template <int N> inline V shr(V a) { return vshrq_n_u16(a, N); }
template <int N> inline V sar(V a) { return vreinterpretq_u16_s16(vshrq_n_s16(vreinterpretq_s16_u16(a), N)); }
template <int N> inline V shl(V a) { return vshlq_n_u16(a, N); }
inline V equal(V a, V b) { return vceqq_u16(a, b); }
inline V select(V mask, V a, V b) { return vbslq_u16(mask, a, b); }
inline V loadAlpha(const uint8_t* p) { return vmovl_u8(vld1_u8(p)); }
inline bool anyAbove(V a, uint32_t limit) { return vmaxvq_u16(a) > limit; }
inline bool allZero(V a) { return vmaxvq_u16(a) == 0; }
inline V doubleLow(V a) { return vzip1q_u16(a, a); }
inline V doubleHigh(V a) { return vzip2q_u16(a, a); }
inline V evens(const uint16_t* p) { return vuzp1q_u16(vld1q_u16(p), vld1q_u16(p + 8)); }
#endif

// Eight blend565 (d, s, k) at once, k per lane in 0..32.
inline V blend(V d, V s, V k) {
  const V mask5 = splat(0x1F);
  const V mask6 = splat(0x3F);
  const V rd = shr<11>(d);
  const V rs = shr<11>(s);
  const V r = add(rd, sar<5>(mul(sub(rs, rd), k)));
  const V gd = band(shr<5>(d), mask6);
  const V gs = band(shr<5>(s), mask6);
  const V g = add(gd, sar<5>(mul(sub(gs, gd), k)));
  const V bd = band(d, mask5);
  const V bs = band(s, mask5);
  const V b = add(bd, sar<5>(mul(sub(bs, bd), k)));
  return bor(bor(shl<11>(r), shl<5>(g)), b);
}

inline V alphaWeights(const uint8_t* alpha, V level) { return shr<5>(mul(loadAlpha(alpha), level)); }

// Writes the doubled form of `r` over 16 pixels of `row`, keeping the old
// pixels where `keep` is set.
inline void storeDoubledKeeping(uint16_t* row, V r, V keep) {
  store(row, select(doubleLow(keep), load(row), doubleLow(r)));
  store(row + 8, select(doubleHigh(keep), load(row + 8), doubleHigh(r)));
}
inline void storeDoubled(uint16_t* row, V r) {
  store(row, doubleLow(r));
  store(row + 8, doubleHigh(r));
}
#else
constexpr int32_t kLanes = 0;
#endif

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

// Number of leading pixels the lanes may take for weight k.
inline int32_t laneCount(int32_t n, uint32_t k) {
  if (kLanes == 0 || k > kMaxLaneWeight) return 0;
  return n - n % (kLanes > 0 ? kLanes : 1);
}

}  // namespace

void fillSpan(uint16_t* dst, int32_t n, uint16_t color) {
  for (int32_t i = 0; i < n; ++i) dst[i] = color;
}

void blendColorSpan(uint16_t* dst, int32_t n, uint16_t color, uint32_t k) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, k);
  const V c = splat(color);
  const V kv = splat(k);
  for (; i < lanes; i += kLanes) store(dst + i, blend(load(dst + i), c, kv));
#endif
  for (; i < n; ++i) dst[i] = blend565(dst[i], color, k);
}

void copySpan(uint16_t* dst, const uint16_t* src, int32_t n) {
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n) * 2);
}

void blendSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint32_t k) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, k);
  const V kv = splat(k);
  for (; i < lanes; i += kLanes) store(dst + i, blend(load(dst + i), load(src + i), kv));
#endif
  for (; i < n; ++i) dst[i] = blend565(dst[i], src[i], k);
}

void keyedSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t key) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, 0);
  const V kv = splat(key);
  for (; i < lanes; i += kLanes) {
    const V s = load(src + i);
    store(dst + i, select(equal(s, kv), load(dst + i), s));
  }
#endif
  for (; i < n; ++i) dst[i] = keyedOne(dst[i], src[i], key);
}

void keyedBlendSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t key, uint32_t k) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, k);
  const V keyv = splat(key);
  const V kv = splat(k);
  for (; i < lanes; i += kLanes) {
    const V s = load(src + i);
    const V d = load(dst + i);
    store(dst + i, select(equal(s, keyv), d, blend(d, s, kv)));
  }
#endif
  for (; i < n; ++i) dst[i] = keyedBlendOne(dst[i], src[i], key, k);
}

void alphaSpan(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t n,
               uint32_t level) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, level);
  const V lv = splat(level);
  for (; i < lanes; i += kLanes) {
    const V k = alphaWeights(alpha + i, lv);
    if (allZero(k)) continue;
    if (anyAbove(k, kMaxLaneWeight)) {
      for (int32_t j = i; j < i + kLanes; ++j) dst[j] = blend565(dst[j], src[j], (alpha[j] * level) >> 5);
      continue;
    }
    store(dst + i, blend(load(dst + i), load(src + i), k));
  }
#endif
  for (; i < n; ++i) dst[i] = blend565(dst[i], src[i], (alpha[i] * level) >> 5);
}

void mixOverSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t under, uint32_t k) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, k);
  const V u = splat(under);
  const V kv = splat(k);
  for (; i < lanes; i += kLanes) store(dst + i, blend(u, load(src + i), kv));
#endif
  for (; i < n; ++i) dst[i] = blend565(under, src[i], k);
}

void copySpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, 0);
  for (; i < lanes; i += kLanes) {
    const V s = load(src + i);
    storeDoubled(top + 2 * i, s);
    storeDoubled(bottom + 2 * i, s);
  }
#endif
  for (; i < n; ++i) writeBlock(top, bottom, i, src[i]);
}

void blendSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint32_t k) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, k);
  const V kv = splat(k);
  for (; i < lanes; i += kLanes) {
    const V r = blend(evens(top + 2 * i), load(src + i), kv);
    storeDoubled(top + 2 * i, r);
    storeDoubled(bottom + 2 * i, r);
  }
#endif
  for (; i < n; ++i) writeBlock(top, bottom, i, blend565(top[2 * i], src[i], k));
}

void keyedSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint16_t key) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, 0);
  const V keyv = splat(key);
  for (; i < lanes; i += kLanes) {
    const V s = load(src + i);
    const V skip = equal(s, keyv);
    storeDoubledKeeping(top + 2 * i, s, skip);
    storeDoubledKeeping(bottom + 2 * i, s, skip);
  }
#endif
  for (; i < n; ++i) writeBlockUnless(top, bottom, i, src[i], src[i] == key);
}

void keyedBlendSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n,
                          uint16_t key, uint32_t k) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, k);
  const V keyv = splat(key);
  const V kv = splat(k);
  for (; i < lanes; i += kLanes) {
    const V s = load(src + i);
    const V skip = equal(s, keyv);
    const V r = blend(evens(top + 2 * i), s, kv);
    storeDoubledKeeping(top + 2 * i, r, skip);
    storeDoubledKeeping(bottom + 2 * i, r, skip);
  }
#endif
  for (; i < n; ++i) writeBlockUnless(top, bottom, i, blend565(top[2 * i], src[i], k), src[i] == key);
}

void alphaSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, const uint8_t* alpha,
                     int32_t n, uint32_t level) {
  int32_t i = 0;
#if LUMO_SIMD
  const int32_t lanes = laneCount(n, level);
  const V lv = splat(level);
  const V zero = splat(0);
  for (; i < lanes; i += kLanes) {
    const V k = alphaWeights(alpha + i, lv);
    if (allZero(k)) continue;
    if (anyAbove(k, kMaxLaneWeight)) {
      for (int32_t j = i; j < i + kLanes; ++j) {
        const uint32_t kj = (alpha[j] * level) >> 5;
        writeBlockUnless(top, bottom, j, blend565(top[2 * j], src[j], kj), kj == 0);
      }
      continue;
    }
    const V r = blend(evens(top + 2 * i), load(src + i), k);
    const V skip = equal(k, zero);
    storeDoubledKeeping(top + 2 * i, r, skip);
    storeDoubledKeeping(bottom + 2 * i, r, skip);
  }
#endif
  for (; i < n; ++i) {
    const uint32_t k = (alpha[i] * level) >> 5;
    writeBlockUnless(top, bottom, i, blend565(top[2 * i], src[i], k), k == 0);
  }
}

namespace {

template <typename T>
void gatherColumnsOneByOne(T* out, ptrdiff_t outStride, const T* src, ptrdiff_t srcStride,
                           int32_t rows, int32_t cols, bool reversed) {
  for (int32_t m = 0; m < rows; ++m) {
    const T* row = src + (reversed ? rows - 1 - m : m) * srcStride;
    for (int32_t c = 0; c < cols; ++c) out[c * outStride + m] = row[c];
  }
}

#if defined(__SSE2__)
// Transposes the 8 × 8 block whose rows are a[0..7] into columns.
inline void transpose8(V a[8]) {
  const V b0 = _mm_unpacklo_epi16(a[0], a[1]), b1 = _mm_unpackhi_epi16(a[0], a[1]);
  const V b2 = _mm_unpacklo_epi16(a[2], a[3]), b3 = _mm_unpackhi_epi16(a[2], a[3]);
  const V b4 = _mm_unpacklo_epi16(a[4], a[5]), b5 = _mm_unpackhi_epi16(a[4], a[5]);
  const V b6 = _mm_unpacklo_epi16(a[6], a[7]), b7 = _mm_unpackhi_epi16(a[6], a[7]);
  const V c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
  const V c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
  const V c4 = _mm_unpacklo_epi32(b4, b6), c5 = _mm_unpackhi_epi32(b4, b6);
  const V c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
  a[0] = _mm_unpacklo_epi64(c0, c4);
  a[1] = _mm_unpackhi_epi64(c0, c4);
  a[2] = _mm_unpacklo_epi64(c1, c5);
  a[3] = _mm_unpackhi_epi64(c1, c5);
  a[4] = _mm_unpacklo_epi64(c2, c6);
  a[5] = _mm_unpackhi_epi64(c2, c6);
  a[6] = _mm_unpacklo_epi64(c3, c7);
  a[7] = _mm_unpackhi_epi64(c3, c7);
}
#endif

}  // namespace

void gatherColumns(uint16_t* out, ptrdiff_t outStride, const uint16_t* src, ptrdiff_t srcStride,
                   int32_t rows, int32_t cols, bool reversed) {
#if defined(__SSE2__)
  const int32_t fullRows = rows - rows % 8;
  const int32_t fullCols = cols - cols % 8;
  for (int32_t m0 = 0; m0 < fullRows; m0 += 8) {
    for (int32_t c0 = 0; c0 < fullCols; c0 += 8) {
      V a[8];
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t m = m0 + j;
        a[j] = load(src + (reversed ? rows - 1 - m : m) * srcStride + c0);
      }
      transpose8(a);
      for (int32_t c = 0; c < 8; ++c) store(out + (c0 + c) * outStride + m0, a[c]);
    }
  }
  // The right-hand columns of those rows, then the rows below.
  for (int32_t m = 0; m < fullRows; ++m) {
    const uint16_t* row = src + (reversed ? rows - 1 - m : m) * srcStride;
    for (int32_t c = fullCols; c < cols; ++c) out[c * outStride + m] = row[c];
  }
  for (int32_t m = fullRows; m < rows; ++m) {
    const uint16_t* row = src + (reversed ? rows - 1 - m : m) * srcStride;
    for (int32_t c = 0; c < cols; ++c) out[c * outStride + m] = row[c];
  }
#else
  gatherColumnsOneByOne(out, outStride, src, srcStride, rows, cols, reversed);
#endif
}

void gatherColumns(uint8_t* out, ptrdiff_t outStride, const uint8_t* src, ptrdiff_t srcStride,
                   int32_t rows, int32_t cols, bool reversed) {
  gatherColumnsOneByOne(out, outStride, src, srcStride, rows, cols, reversed);
}

}  // namespace lumo::pixels
