// MPEG audio frame headers: decoding the four header bytes, the validity
// test, and the byte pattern the frame-sync search looks for.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>

namespace lumo {

struct MpegFrameHeader {
  int32_t version = 0;  // 1 = MPEG-1, 2 = MPEG-2, 3 = MPEG 2.5
  int32_t layer = 0;    // 1..3
  int32_t channels = 0;
  int32_t sampleRate = 0;
  int32_t bitrateKbps = 0;
  int32_t frameBytes = 0;
  int32_t samplesPerFrame = 0;
};

// The header as a big-endian word.
inline uint32_t headerWord(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Decodes a header; false (and `out` untouched) when it is not valid: no
// 11-bit sync, layer bits 0, bit-rate index 0 or 15, sampling index 3.
[[nodiscard]] bool decodeMpegHeader(uint32_t h, MpegFrameHeader* out);

// Two headers that belong to one stream.
inline bool sameStream(const MpegFrameHeader& a, const MpegFrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

// The frame-sync pattern at p[0..2]: 0xFF, then a byte with the top three
// bits set and a layer, then a byte whose bit-rate index is neither 0 nor 15
// and whose sampling index is not 3.
inline bool looksLikeSync(const uint8_t* p) {
  return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x06) != 0 && (p[2] & 0xF0) != 0xF0 &&
         (p[2] & 0xF0) != 0 && (p[2] & 0x0C) != 0x0C;
}

// True when a valid header stands at `i` in p[0..n) and a second one of the
// same stream follows it one frame later: the file-type test for MPEG data
// without a container.
[[nodiscard]] bool framePairAt(const uint8_t* p, uint32_t n, uint32_t i);

}  // namespace lumo
