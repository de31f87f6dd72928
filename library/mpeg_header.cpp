/*
 * Unpacks a frame header word into stream facts and a frame length, by bit fields and table
 * lookups. framePairAt uses that length to step to where the next header must stand, since four
 * matching bytes can turn up by chance in other data. No state is kept between calls.
 */
#include "library/mpeg_header.h"

namespace lumo {

namespace {

// Bit rates in kbit/s by index 0..14 (ISO/IEC 11172-3 and 13818-3). MPEG 2.5
// uses the MPEG-2 rows.
constexpr int16_t kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer 1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer 2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer 3
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 layer 1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 layers 2, 3
};

constexpr int32_t kSampleRates[3][3] = {
    {44100, 48000, 32000},  // MPEG-1
    {22050, 24000, 16000},  // MPEG-2
    {11025, 12000, 8000},   // MPEG 2.5
};

}  // namespace

bool decodeMpegHeader(uint32_t h, MpegFrameHeader* out) {
  if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
  const uint32_t layerBits = (h >> 17) & 3;
  const uint32_t rateIndex = (h >> 12) & 15;
  const uint32_t freqIndex = (h >> 10) & 3;
  // Must come before the lookups: rate index 15 or sampling index 3 would read past a table row,
  // and rate index 0 would give a frame length without a bit rate.
  if (layerBits == 0 || rateIndex == 0 || rateIndex == 15 || freqIndex == 3) return false;
  MpegFrameHeader f;
  f.version = (h & (1u << 20)) ? ((h & (1u << 19)) ? 1 : 2) : 3;
  f.layer = 4 - static_cast<int32_t>(layerBits);
  f.channels = (h & 0xC0) == 0xC0 ? 1 : 2;
  f.sampleRate = kSampleRates[f.version - 1][freqIndex];
  const int row = f.version == 1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4);
  f.bitrateKbps = kBitrates[row][rateIndex];
  const int32_t padding = (h >> 9) & 1;
  if (f.layer == 1) {
    // Layer 1 is counted in 4-byte slots: the slot count is rounded down first, and padding adds
    // one slot, not one byte.
    f.frameBytes = (f.bitrateKbps * 12000 / f.sampleRate + padding) * 4;
    f.samplesPerFrame = 384;
  } else if (f.version == 1 || f.layer == 2) {
    // Layer 2 frames hold 1152 samples in every version.
    f.frameBytes = f.bitrateKbps * 144000 / f.sampleRate + padding;
    f.samplesPerFrame = 1152;
  } else {
    f.frameBytes = f.bitrateKbps * 72000 / f.sampleRate + padding;
    f.samplesPerFrame = 576;
  }
  *out = f;
  return true;
}

bool framePairAt(const uint8_t* p, uint32_t n, uint32_t i) {
  if (n < 4 || i >= n - 4) return false;
  MpegFrameHeader a, b;
  if (!decodeMpegHeader(headerWord(p + i), &a)) return false;
  const uint64_t j = uint64_t(i) + uint64_t(a.frameBytes);
  // For an unpadded MPEG-1 layer 3 frame of 128 kbit/s at 44100 Hz, 18432000 / 44100 gives 417
  // bytes, so with i = 0 this needs n to be at least 422.
  if (j + 4 >= n) return false;
  return decodeMpegHeader(headerWord(p + j), &b) && sameStream(a, b);
}

}  // namespace lumo
