// Row-streaming resampler: source rows go in top to bottom, finished target
// rows are written to the output as soon as every source row they need has
// arrived. Shrinking averages the covered area; enlarging interpolates
// bilinearly between pixel centres. Pictures with alpha (4 channels) are
// mixed with premultiplied colour, so transparent pixels do not bleed their
// colour into visible ones. At equal sizes rows are copied unchanged.
//
// Memory: a window of horizontally filtered source rows (as many as one
// target row needs), so a picture is never held whole at its source size.
#pragma once

#include <cstdint>

#include "platform/imaging/buffer.h"

namespace lumo::platform::imaging {

class RowResampler {
 public:
  // out receives dstW × dstH × channels bytes. All sizes ≥ 1; channels 3 or 4.
  // Returns false when the sizes are unusable or memory ran out.
  bool init(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH, int channels, uint8_t* out);

  // Takes the next source row (srcW × channels bytes). Rows beyond srcH are
  // ignored.
  void pushRow(const uint8_t* row);

  // True once every target row has been written.
  bool complete() const { return nextDstRow_ == dstH_; }

 private:
  // For each target index: the run of source indices it reads and their
  // weights (summing to 1).
  struct Taps {
    Buffer<int32_t> first;
    Buffer<int32_t> count;
    Buffer<int32_t> offset;
    Buffer<float> weight;
    int32_t maxCount = 0;
  };
  static bool buildTaps(int32_t src, int32_t dst, Taps* taps);
  void filterRow(const uint8_t* row, float* out) const;
  void emitRow(int32_t dstRow);

  int32_t srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
  int channels_ = 3;
  uint8_t* out_ = nullptr;
  bool identity_ = false;
  Taps xTaps_, yTaps_;
  Buffer<float> ring_;  // ringRows_ filtered rows of dstW_ × channels_ values
  int32_t ringRows_ = 0;
  Buffer<float> acc_;  // one target row being summed
  int32_t nextSrcRow_ = 0;
  int32_t nextDstRow_ = 0;
};

}  // namespace lumo::platform::imaging
