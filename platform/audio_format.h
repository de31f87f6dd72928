// Whether a WAVE format can be decoded to PCM, and to which PCM format: the
// question the media file reader asks of the system's audio codecs before
// it accepts a WAVE file.
//
// This back end answers from the format tag alone; it converts nothing.
// Understood: PCM (1), IEEE float (3), MS ADPCM (2), IMA ADPCM (0x11),
// A-law (6), mu-law (7), MPEG layers 1 and 2 (0x50), MPEG layer 3 (0x55),
// and WAVE_FORMAT_EXTENSIBLE (0xFFFE) with a PCM or float subtype. A format
// with no channels or a sample rate of 0 is never decodable.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumo::platform {

inline constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
inline constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
inline constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
inline constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
inline constexpr uint16_t WAVE_FORMAT_MPEG = 0x0050;
inline constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;
inline constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The 18-byte wave-format record, little-endian in a file.
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraBytes = 0;  // cbSize
};
inline constexpr size_t kWaveFormatBytes = 18;

// Reads the record from the first 18 bytes of a format chunk.
WaveFormat parseWaveFormat(const uint8_t* bytes);

// Suggests the PCM format (format tag 1) that the format chunk `source`
// (`size` bytes, at least 18) decodes to. Channels and sample rate are
// kept; PCM keeps its sample size, the others decode to 16 bits. Returns
// false when the format can't be decoded.
bool suggestPcmFormat(const uint8_t* source, size_t size, WaveFormat* pcm);

// An open conversion from a source format to a PCM format. Nothing is
// converted through it in this program; holding it says that the pair is
// accepted. Destroying it closes it.
class ConversionStream {
 public:
  virtual ~ConversionStream() = default;
};

// Opens a conversion stream from `source` (the format chunk) to `pcm`, or
// null when the pair can't be converted.
std::unique_ptr<ConversionStream> openConversionStream(const uint8_t* source, size_t size,
                                                       const WaveFormat& pcm);

}  // namespace lumo::platform
