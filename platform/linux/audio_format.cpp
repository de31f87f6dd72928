#include "platform/audio_format.h"

#include <cstring>

namespace lumo::platform {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The GUID tail shared by every WAVE_FORMAT_EXTENSIBLE subtype that stands
// for a plain format tag (KSDATAFORMAT_SUBTYPE_*), after its first 4 bytes.
constexpr uint8_t kSubtypeTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                      0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr size_t kExtensibleBytes = 40;  // 18 + 22 bytes of extension

struct Decodable {
  uint16_t tag;
  bool keepsSampleSize;  // PCM stays at its own sample size
};

constexpr Decodable kDecodable[] = {
    {WAVE_FORMAT_PCM, true},        {WAVE_FORMAT_IEEE_FLOAT, false},
    {WAVE_FORMAT_ADPCM, false},     {WAVE_FORMAT_IMA_ADPCM, false},
    {WAVE_FORMAT_ALAW, false},      {WAVE_FORMAT_MULAW, false},
    {WAVE_FORMAT_MPEG, false},      {WAVE_FORMAT_MPEGLAYER3, false},
};

// The format tag that decides decodability: the subtype of an extensible
// format, else the tag itself. 0 when an extensible record is cut short or
// names a subtype that is not a plain tag.
uint16_t effectiveTag(const uint8_t* source, size_t size) {
  const uint16_t tag = le16(source);
  if (tag != WAVE_FORMAT_EXTENSIBLE) return tag;
  if (size < kExtensibleBytes || le16(source + 16) < 22) return 0;
  const uint8_t* guid = source + 24;
  if (guid[2] != 0 || guid[3] != 0 || std::memcmp(guid + 4, kSubtypeTail, 12) != 0) return 0;
  const uint16_t sub = le16(guid);
  return sub == WAVE_FORMAT_PCM || sub == WAVE_FORMAT_IEEE_FLOAT ? sub : 0;
}

class AcceptedConversion : public ConversionStream {};

}  // namespace

WaveFormat parseWaveFormat(const uint8_t* b) {
  WaveFormat f;
  f.formatTag = le16(b);
  f.channels = le16(b + 2);
  f.samplesPerSec = le32(b + 4);
  f.avgBytesPerSec = le32(b + 8);
  f.blockAlign = le16(b + 12);
  f.bitsPerSample = le16(b + 14);
  f.extraBytes = le16(b + 16);
  return f;
}

bool suggestPcmFormat(const uint8_t* source, size_t size, WaveFormat* pcm) {
  if (!source || size < kWaveFormatBytes) return false;
  const WaveFormat src = parseWaveFormat(source);
  if (src.channels == 0 || src.samplesPerSec == 0) return false;
  const uint16_t tag = effectiveTag(source, size);
  const Decodable* found = nullptr;
  for (const Decodable& d : kDecodable) {
    if (d.tag == tag) found = &d;
  }
  if (!found) return false;
  uint16_t bits = 16;
  if (found->keepsSampleSize && src.formatTag == WAVE_FORMAT_PCM) {
    if (src.bitsPerSample == 0) return false;
    bits = src.bitsPerSample;
  }
  WaveFormat out;
  out.formatTag = WAVE_FORMAT_PCM;
  out.channels = src.channels;
  out.samplesPerSec = src.samplesPerSec;
  out.bitsPerSample = bits;
  out.blockAlign = static_cast<uint16_t>(uint32_t(src.channels) * ((bits + 7u) / 8u));
  out.avgBytesPerSec = out.blockAlign * src.samplesPerSec;
  out.extraBytes = 0;
  *pcm = out;
  return true;
}

std::unique_ptr<ConversionStream> openConversionStream(const uint8_t* source, size_t size,
                                                       const WaveFormat& pcm) {
  WaveFormat suggested;
  if (!suggestPcmFormat(source, size, &suggested)) return nullptr;
  if (pcm.formatTag != WAVE_FORMAT_PCM || pcm.channels != suggested.channels ||
      pcm.samplesPerSec != suggested.samplesPerSec || pcm.bitsPerSample == 0) {
    return nullptr;
  }
  return std::make_unique<AcceptedConversion>();
}

}  // namespace lumo::platform
