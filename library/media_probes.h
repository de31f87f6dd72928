// The probes behind MediaFileReader::openFile: the file-type test, the MPEG
// probe (frame sync, header pair, Xing/Info/VBRI header or constant bit
// rate) and the WAVE probe (chunk walk, format, "fact", "data").
//
// Each works on a ProbeSource and fills a facts record; none keeps state.
// A probe that refuses a file says why (ProbeReport).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/probe_source.h"
#include "platform/audio_format.h"
#include "platform/container_tags.h"

namespace lumo {

// Why a probe refused a file.
enum class ProbeFault : uint8_t {
  None,
  CannotOpen,        // the file can't be opened (or is not a regular file)
  NotAudio,          // neither MPEG audio nor RIFF WAVE
  NoFrames,          // no two MPEG frame headers of one stream
  ReadError,         // the file ended or failed where the probe read
  NotWave,           // a RIFF file of another kind
  NoFormatChunk,     // the chunks end before a "fmt " chunk
  BadFormatChunk,    // a format chunk below 16 bytes or past the file
  BlockAlignTooLarge,
  NotDecodable,      // a format that does not decode to PCM
  BadFactChunk,      // a "fact" chunk of a size other than 4
  NoDataChunk,
  NoSampleSize,      // PCM of 0 bytes per sample frame
  NoByteRate,        // a compressed format without "fact" and byte rate
  BadContainer,      // FLAC, Ogg, MP4 or ASF that its reader refuses
};

// The outcome of a probe: success, or the fault with a text that names the
// format and the fault ("WAVE format chunk of 12 bytes is too small").
struct ProbeReport {
  bool ok = false;
  ProbeFault fault = ProbeFault::None;
  std::string faultText;

  explicit operator bool() const { return ok; }
  static ProbeReport success() { return ProbeReport{true, ProbeFault::None, std::string()}; }
  static ProbeReport failure(ProbeFault f, std::string text) {
    return ProbeReport{false, f, std::move(text)};
  }
};

// What the first bytes of the file say: the ID3v2 tag header, if any.
struct LeadingTag {
  bool present = false;  // the file starts with "ID3"
  int64_t end = 0;       // offset of the first byte after the tag (0 without one)
};

// Reads the 10-byte tag header at offset 0.
[[nodiscard]] LeadingTag readLeadingTag(ProbeSource& src);

// The file-type test on the first block of the file (`lead` from
// readLeadingTag): true when the file is to be probed as MPEG audio.
[[nodiscard]] bool looksLikeMpeg(ProbeSource& src, const LeadingTag& lead);

struct MpegFacts {
  int32_t version = 0, layer = 0, channels = 0, sampleRate = 0;
  uint32_t totalSamples = 0;
  int64_t firstFrame = 0;  // offset of the accepted frame
};

// The frames are searched from the end of the leading tag; a tag that
// claims more bytes than the file holds is taken to end at its header.
[[nodiscard]] ProbeReport probeMpeg(ProbeSource& src, const LeadingTag& lead, MpegFacts* out);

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

// PCM, and WAVE_FORMAT_EXTENSIBLE with the PCM subtype, count their sample
// frames in the data; other formats take the "fact" count, else the data
// size at the average byte rate (to the sample, not the whole second).
[[nodiscard]] ProbeReport probeWave(ProbeSource& src, WaveFacts* out);

// The container format by the leading bytes behind any ID3v2 tag (some
// writers put one in front of FLAC); None for every other file.
[[nodiscard]] platform::ContainerFormat sniffContainer(ProbeSource& src, const LeadingTag& lead);

// The probes in the media file reader's order: a container format (FLAC,
// Ogg, MP4, ASF) by its leading bytes, read whole by the container tag
// reader; else MPEG when the type test says so, else (or when that probe
// fails) WAVE. The kind found is 1 for MPEG, 3 for WAVE, 4 for a
// container, 0 for none.
struct ProbedFile {
  int32_t kind = 0;
  MpegFacts mpeg;
  WaveFacts wave;
  platform::ContainerFormat containerFormat = platform::ContainerFormat::None;
  platform::ContainerFacts container;
};
[[nodiscard]] ProbeReport probeMediaFile(ProbeSource& src, ProbedFile* out);

}  // namespace lumo
