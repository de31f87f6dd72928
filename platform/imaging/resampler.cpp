#include "platform/imaging/resampler.h"

#include <cmath>
#include <cstring>

namespace lumo::platform::imaging {

namespace {

// Largest window of filtered rows we are willing to hold (floats).
constexpr uint64_t kMaxRingValues = uint64_t{64} << 20;

inline uint8_t toByte(float v) {
  if (v <= 0.0f) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

}  // namespace

bool RowResampler::buildTaps(int32_t src, int32_t dst, Taps* taps) {
  const bool shrink = dst <= src;
  const double scale = static_cast<double>(src) / dst;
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
        w[count++] = static_cast<float>(hi > lo ? (hi - lo) / scale : 0.0);
      }
    } else {
      // Bilinear between the centres of the two nearest source pixels.
      const double centre = (i + 0.5) * scale - 0.5;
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
  ringRows_ = yTaps_.maxCount;
  const uint64_t values = static_cast<uint64_t>(ringRows_) * dstW * channels;
  if (values > kMaxRingValues) return false;
  return ring_.allocate(values);
}

void RowResampler::filterRow(const uint8_t* row, float* out) const {
  const int ch = channels_;
  for (int32_t x = 0; x < dstW_; ++x) {
    const int32_t first = xTaps_.first[x];
    const int32_t count = xTaps_.count[x];
    const float* w = &xTaps_.weight[xTaps_.offset[x]];
    float acc[4] = {0, 0, 0, 0};
    const uint8_t* p = row + static_cast<size_t>(first) * ch;
    if (ch == 4) {
      // Premultiplied: colour × alpha, so that the mix weighs by opacity.
      for (int32_t t = 0; t < count; ++t, p += 4) {
        const float a = p[3] * w[t];
        acc[0] += p[0] * a;
        acc[1] += p[1] * a;
        acc[2] += p[2] * a;
        acc[3] += a;
      }
    } else {
      for (int32_t t = 0; t < count; ++t, p += 3) {
        acc[0] += p[0] * w[t];
        acc[1] += p[1] * w[t];
        acc[2] += p[2] * w[t];
      }
    }
    std::memcpy(out + static_cast<size_t>(x) * ch, acc, sizeof(float) * ch);
  }
}

void RowResampler::emitRow(int32_t dstRow) {
  const int ch = channels_;
  const size_t rowValues = static_cast<size_t>(dstW_) * ch;
  const int32_t first = yTaps_.first[dstRow];
  const int32_t count = yTaps_.count[dstRow];
  const float* w = &yTaps_.weight[yTaps_.offset[dstRow]];
  uint8_t* out = out_ + rowValues * dstRow;
  const float* rows[16];
  float weights[16];
  // Rows that weigh nothing are left out; more than 16 rows only happen when
  // shrinking very far, then they are summed in slices.
  for (size_t x = 0; x < rowValues; x += static_cast<size_t>(ch)) {
    float acc[4] = {0, 0, 0, 0};
    for (int32_t t0 = 0; t0 < count; t0 += 16) {
      const int32_t n = count - t0 < 16 ? count - t0 : 16;
      for (int32_t t = 0; t < n; ++t) {
        rows[t] = ring_.data() + rowValues * ((first + t0 + t) % ringRows_);
        weights[t] = w[t0 + t];
      }
      for (int32_t t = 0; t < n; ++t) {
        for (int c = 0; c < ch; ++c) acc[c] += rows[t][x + c] * weights[t];
      }
    }
    if (ch == 4) {
      const float a = acc[3];
      if (a > 0.0f) {
        out[x] = toByte(acc[0] / a);
        out[x + 1] = toByte(acc[1] / a);
        out[x + 2] = toByte(acc[2] / a);
      } else {
        out[x] = out[x + 1] = out[x + 2] = 0;
      }
      out[x + 3] = toByte(a);
    } else {
      out[x] = toByte(acc[0]);
      out[x + 1] = toByte(acc[1]);
      out[x + 2] = toByte(acc[2]);
    }
  }
}

void RowResampler::pushRow(const uint8_t* row) {
  if (nextSrcRow_ >= srcH_) return;
  const int32_t r = nextSrcRow_++;
  if (identity_) {
    const size_t bytes = static_cast<size_t>(srcW_) * channels_;
    std::memcpy(out_ + bytes * r, row, bytes);
    nextDstRow_ = r + 1;
    return;
  }
  const size_t rowValues = static_cast<size_t>(dstW_) * channels_;
  filterRow(row, ring_.data() + rowValues * (r % ringRows_));
  while (nextDstRow_ < dstH_ &&
         yTaps_.first[nextDstRow_] + yTaps_.count[nextDstRow_] - 1 <= r) {
    emitRow(nextDstRow_++);
  }
}

}  // namespace lumo::platform::imaging
