// The probes behind MediaFileReader::openFile: the file-type test, the MPEG
// probe (frame sync, header pair, Xing/Info/VBRI header or constant bit
// rate) and the WAVE probe (chunk walk, format, "fact", "data").
//
// Each works on a ProbeSource and fills a facts record; none keeps state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/probe_source.h"
#include "platform/audio_format.h"

namespace lumo {

// What the first bytes of the file say: the ID3v2 tag header, if any.
struct LeadingTag {
  bool present = false;  // the file starts with "ID3"
  int64_t end = 0;       // offset of the first byte after the tag (0 without one)
};

// Reads the 10-byte tag header at offset 0.
LeadingTag readLeadingTag(ProbeSource& src);

// The file-type test on the first block of the file (`lead` from
// readLeadingTag): true when the file is to be probed as MPEG audio.
bool looksLikeMpeg(ProbeSource& src, const LeadingTag& lead);

struct MpegFacts {
  int32_t version = 0, layer = 0, channels = 0, sampleRate = 0;
  uint32_t totalSamples = 0;
  int64_t firstFrame = 0;  // offset of the accepted frame
};

bool probeMpeg(ProbeSource& src, const LeadingTag& lead, MpegFacts* out);

struct WaveFacts {
  std::vector<uint8_t> sourceFormat;  // the format chunk (at least 18 bytes)
  platform::WaveFormat pcmFormat;
  std::unique_ptr<platform::ConversionStream> conversion;
  uint32_t dataSize = 0;
  int64_t dataStart = 0;
  uint32_t totalSamples = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
};

bool probeWave(ProbeSource& src, WaveFacts* out);

}  // namespace lumo
