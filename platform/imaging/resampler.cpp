/*
 * Scales a picture in two passes, widthwise as each source row arrives and heightwise once enough
 * rows are held. init() works out the weights for both axes and must succeed before pushRow() is
 * called. pushRow() stores each filtered row in a ring addressed by source row number, then has
 * emitRow() write the target rows whose last source row is now present. Sums stay in float and are
 * rounded to bytes once, at the end.
 */
#include "platform/imaging/resampler.h"

#include <cmath>
#include <cstring>

namespace lumo::platform::imaging {

namespace {

// Largest window of filtered rows we are willing to hold (floats).
constexpr uint64_t kMaxRingValues = uint64_t{64} << 20;

// Rounds to nearest by adding a half before the truncating cast, so 127.5 becomes 128. The clamp
// also absorbs weight sums that float rounding leaves slightly above 1.
inline uint8_t toByte(float v) {
  if (v <= 0.0f) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

}  // namespace

bool RowResampler::buildTaps(int32_t src, int32_t dst, Taps* taps) {
  const bool shrink = dst <= src;
  const double scale = static_cast<double>(src) / dst;
  // An interval that starts inside a pixel can touch one pixel more than its rounded-up length: 5
  // to 2 has scale 2.5 and reserves 4 weights per target.
  const int32_t perTarget = shrink ? static_cast<int32_t>(std::ceil(scale)) + 1 : 2;
  if (!taps->first.allocate(dst) || !taps->count.allocate(dst) || !taps->offset.allocate(dst) ||
      !taps->weight.allocate(static_cast<size_t>(dst) * perTarget)) {
    return false;
  }
  int32_t used = 0;
  taps->maxCount = 0;
  for (int32_t i = 0; i < dst; ++i) {
    int32_t first = 0;
    int32_t count = 0;
    // Runs are packed without gaps, so a target's weights are found through offset, not i *
    // perTarget.
    float* w = &taps->weight[used];
    if (shrink) {
      // Area average: target pixel i covers source interval [start, end).
      const double start = i * scale;
      const double end = (i + 1) * scale;
      first = static_cast<int32_t>(std::floor(start));
      int32_t last = static_cast<int32_t>(std::ceil(end)) - 1;
      if (last >= src) last = src - 1;
      if (first > last) first = last;
      for (int32_t k = first; k <= last && count < perTarget; ++k) {
        const double lo = k > start ? k : start;
        const double hi = k + 1 < end ? k + 1 : end;
        // The weight is the share of the interval this pixel covers. For 5 to 2, target 0 covers
        // [0, 2.5) and gets 0.4, 0.4, 0.2; target 1 gets 0.2, 0.4, 0.4.
        w[count++] = static_cast<float>(hi > lo ? (hi - lo) / scale : 0.0);
      }
    } else {
      // Bilinear between the centres of the two nearest source pixels.
      const double centre = (i + 0.5) * scale - 0.5;
      // Targets centred outside the outermost source centres copy the edge pixel. For 2 to 4 the
      // centres are -0.25, 0.25, 0.75 and 1.25, giving weights 1, then 0.75 and 0.25, then 0.25
      // and 0.75, then 1.
      if (centre <= 0.0) {
        first = 0;
        w[count++] = 1.0f;
      } else {
        first = static_cast<int32_t>(std::floor(centre));
        if (first >= src - 1) {
          first = src - 1;
          w[count++] = 1.0f;
        } else {
          const float f = static_cast<float>(centre - first);
          w[count++] = 1.0f - f;
          w[count++] = f;
        }
      }
    }
    taps->first[i] = first;
    taps->count[i] = count;
    taps->offset[i] = used;
    used += count;
    if (count > taps->maxCount) taps->maxCount = count;
  }
  return true;
}

bool RowResampler::init(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH, int channels,
                        uint8_t* out) {
  if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1 || (channels != 3 && channels != 4) || !out) {
    return false;
  }
  srcW_ = srcW;
  srcH_ = srcH;
  dstW_ = dstW;
  dstH_ = dstH;
  channels_ = channels;
  out_ = out;
  nextSrcRow_ = 0;
  nextDstRow_ = 0;
  identity_ = srcW == dstW && srcH == dstH;
  if (identity_) return true;
  if (!buildTaps(srcW, dstW, &xTaps_) || !buildTaps(srcH, dstH, &yTaps_)) return false;
  // One slot per row of the longest vertical run, so the rows of a run never share a slot.
  ringRows_ = yTaps_.maxCount;
  const uint64_t values = static_cast<uint64_t>(ringRows_) * dstW * channels;
  if (values > kMaxRingValues) return false;
  return ring_.allocate(values) && acc_.allocate(static_cast<size_t>(dstW) * channels);
}

namespace {

// Horizontal pass for CH channels; with 4 the colour is premultiplied by
// alpha, so that the mix weighs each pixel by its opacity.
template <int CH>
void filterTaps(const uint8_t* row, float* out, int32_t dstW, const int32_t* firsts,
                const int32_t* counts, const int32_t* offsets, const float* weights) {
  for (int32_t x = 0; x < dstW; ++x, out += CH) {
    const int32_t count = counts[x];
    const float* w = weights + offsets[x];
    const uint8_t* p = row + static_cast<size_t>(firsts[x]) * CH;
    float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    for (int32_t t = 0; t < count; ++t, p += CH) {
      if constexpr (CH == 4) {
        const float a = p[3] * w[t];
        c0 += p[0] * a;
        c1 += p[1] * a;
        c2 += p[2] * a;
        c3 += a;
      } else {
        c0 += p[0] * w[t];
        c1 += p[1] * w[t];
        c2 += p[2] * w[t];
      }
    }
    out[0] = c0;
    out[1] = c1;
    out[2] = c2;
    if constexpr (CH == 4) out[3] = c3;
  }
}

}  // namespace

void RowResampler::filterRow(const uint8_t* row, float* out) const {
  if (channels_ == 4) {
    filterTaps<4>(row, out, dstW_, xTaps_.first.data(), xTaps_.count.data(),
                  xTaps_.offset.data(), xTaps_.weight.data());
  } else {
    filterTaps<3>(row, out, dstW_, xTaps_.first.data(), xTaps_.count.data(),
                  xTaps_.offset.data(), xTaps_.weight.data());
  }
}

void RowResampler::emitRow(int32_t dstRow) {
  const int ch = channels_;
  const size_t rowValues = static_cast<size_t>(dstW_) * ch;
  const int32_t first = yTaps_.first[dstRow];
  const int32_t count = yTaps_.count[dstRow];
  const float* w = &yTaps_.weight[yTaps_.offset[dstRow]];
  // Weighted sum of the filtered rows this target row reads, a whole row at
  // a time so that the loop vectorises.
  // Up to eight rows are summed per sweep; a very far shrink takes several.
  float* __restrict acc = acc_.data();
  for (int32_t t0 = 0; t0 < count; t0 += 8) {
    const int32_t n = count - t0 < 8 ? count - t0 : 8;
    const float* rows[8];
    float k[8];
    for (int32_t t = 0; t < n; ++t) {
      rows[t] = ring_.data() + rowValues * ((first + t0 + t) % ringRows_);
      k[t] = w[t0 + t];
    }
    for (size_t i = 0; i < rowValues; ++i) {
      // The first sweep starts from zero because acc still holds the previous target row. A run of
      // 20 rows is summed as 8, 8 and 4.
      float v = t0 == 0 ? 0.0f : acc[i];
      for (int32_t t = 0; t < n; ++t) v += rows[t][i] * k[t];
      acc[i] = v;
    }
  }
  uint8_t* out = out_ + rowValues * dstRow;
  if (ch == 4) {
    for (size_t x = 0; x < rowValues; x += 4) {
      const float a = acc[x + 3];
      // Divides the alpha weight back out: opaque red mixed evenly with a transparent pixel sums
      // to 32512.5 red and 127.5 alpha, which gives red 255 at alpha 128.
      if (a > 0.0f) {
        const float inv = 1.0f / a;
        out[x] = toByte(acc[x] * inv);
        out[x + 1] = toByte(acc[x + 1] * inv);
        out[x + 2] = toByte(acc[x + 2] * inv);
      } else {
        out[x] = out[x + 1] = out[x + 2] = 0;
      }
      out[x + 3] = toByte(a);
    }
  } else {
    for (size_t i = 0; i < rowValues; ++i) out[i] = toByte(acc[i]);
  }
}

void RowResampler::pushRow(const uint8_t* row) {
  if (nextSrcRow_ >= srcH_) return;
  const int32_t r = nextSrcRow_++;
  if (identity_) {
    const size_t bytes = static_cast<size_t>(srcW_) * channels_;
    std::memcpy(out_ + bytes * r, row, bytes);
    // Lets complete() work on this path too, which never reaches emitRow().
    nextDstRow_ = r + 1;
    return;
  }
  const size_t rowValues = static_cast<size_t>(dstW_) * channels_;
  // This overwrites row r - ringRows_, which no unfinished target needs: runs only move forward,
  // and each is summed as soon as its last row arrives.
  filterRow(row, ring_.data() + rowValues * (r % ringRows_));
  // One source row can finish several targets when enlarging. For 2 to 4 rows, row 0 finishes
  // target 0 and row 1 the other three.
  while (nextDstRow_ < dstH_ &&
         yTaps_.first[nextDstRow_] + yTaps_.count[nextDstRow_] - 1 <= r) {
    emitRow(nextDstRow_++);
  }
}

}  // namespace lumo::platform::imaging
