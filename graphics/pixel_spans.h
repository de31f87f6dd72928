// Pixel spans: the inner loops of every drawing operation, over runs of
// contiguous pixels. Each function gives exactly the pixels that blend565
// (surface.h) gives one at a time; the work is done several pixels per step
// (AVX2 or SSE2 on x86-64, picked at first use from what the processor
// reports; NEON on AArch64; plain loops elsewhere).
//
// k and level are weights 0..255 (the program passes 0..32; weights above 32
// take the one-pixel path so that even those match the formula bit for bit).
// n may be 0. Source and destination of one call must not overlap, except
// copySpan, which allows it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumo::pixels {

// Instruction sets the loops can be run with. Every set gives the same
// pixels; only the speed differs.
enum class SpanLevel : uint8_t { Scalar, Sse2, Avx2, Neon };

// The fastest set this build and processor can run; used unless changed.
SpanLevel bestSpanLevel();
// Whether this build and processor can run `level`.
bool spanLevelAvailable(SpanLevel level);
// Makes all later calls use `level` (tests run every set this way); false,
// with nothing changed, when the set is not available. UI thread only.
bool useSpanLevel(SpanLevel level);

// dst[i] = color.
void fillSpan(uint16_t* dst, int32_t n, uint16_t color);
// dst[i] = blend565(dst[i], color, k).
void blendColorSpan(uint16_t* dst, int32_t n, uint16_t color, uint32_t k);
// dst[i] = src[i].
void copySpan(uint16_t* dst, const uint16_t* src, int32_t n);
// dst[i] = blend565(dst[i], src[i], k).
void blendSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint32_t k);
// dst[i] = src[i] unless src[i] == key.
void keyedSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t key);
// dst[i] = blend565(dst[i], src[i], k) unless src[i] == key.
void keyedBlendSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t key, uint32_t k);
// dst[i] = blend565(dst[i], src[i], (alpha[i] × level) >> 5).
void alphaSpan(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t n,
               uint32_t level);
// dst[i] = blend565(under, src[i], k).
void mixOverSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t under, uint32_t k);

// Doubled spans: source pixel i covers top[2i], top[2i+1], bottom[2i] and
// bottom[2i+1]. The rule is worked out against top[2i] and its result is
// written to all four; a pixel that is skipped (the key colour, weight 0)
// leaves all four as they were.
void copySpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n);
void blendSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint32_t k);
void keyedSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n, uint16_t key);
void keyedBlendSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, int32_t n,
                          uint16_t key, uint32_t k);
void alphaSpanDouble(uint16_t* top, uint16_t* bottom, const uint16_t* src, const uint8_t* alpha,
                     int32_t n, uint32_t level);

// Turns columns of a picture into rows: out[c × outStride + m] =
// src[r × srcStride + c] for columns c < cols, with r = m, or r = rows − 1 − m
// when reversed. Used to draw in the quarter-turn orientations, where one
// source column lands in one memory row.
void gatherColumns(uint16_t* out, ptrdiff_t outStride, const uint16_t* src, ptrdiff_t srcStride,
                   int32_t rows, int32_t cols, bool reversed);
void gatherColumns(uint8_t* out, ptrdiff_t outStride, const uint8_t* src, ptrdiff_t srcStride,
                   int32_t rows, int32_t cols, bool reversed);

// dst[i] = src[n − 1 − i]: a run read backwards (the three-quarter turn
// draws a picture's column as a memory row from its far end).
void reverseSpan(uint16_t* dst, const uint16_t* src, int32_t n);
// dst[i] = blend565(under, src[n − 1 − i], k): a mirrored run mixed over a
// colour (the reflection under a warped cover).
void mixOverReversedSpan(uint16_t* dst, const uint16_t* src, int32_t n, uint16_t under, uint32_t k);

// dst[m] = column[((position + m × step) >> 8) × stride] for m < n: a column
// of a picture resampled by nearest pixel, positions in 24.8 fixed point
// (step may be negative). Every row read, (position + m × step) >> 8, lies in
// 0 … rows − 1, and the column's pixels of those rows are all the call reads.
void resampleColumn(uint16_t* dst, const uint16_t* column, ptrdiff_t stride, int32_t rows, int64_t position,
                    int64_t step, int32_t n);

}  // namespace lumo::pixels
