/*
 * Works out what kind of audio a file holds and gathers the facts needed for its length.
 * probeMediaFile measures a leading ID3v2 tag, looks behind it for a container format, then tries
 * MPEG audio and last RIFF WAVE. The probes share one ProbeSource, whose loaded block is used
 * again between the container and MPEG tests. Each probe fills its facts step by step and may
 * leave them half filled when it fails, so they count only when the report is a success and the
 * kind is set.
 */
#include "library/media_probes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "library/mpeg_header.h"

namespace lumo {

using namespace lumo::platform;

namespace {

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool readU32le(ProbeSource& src, int64_t at, uint32_t* v) {
  uint8_t b[4];
  if (!src.readAt(at, b, 4)) return false;
  *v = le32(b);
  return true;
}

bool readU32be(ProbeSource& src, int64_t at, uint32_t* v) {
  uint8_t b[4];
  if (!src.readAt(at, b, 4)) return false;
  *v = headerWord(b);
  return true;
}

bool readId(ProbeSource& src, int64_t at, char id[4]) { return src.readAt(at, id, 4); }

// The first frame-sync pattern at or after `from`, or -1.
int64_t findSync(ProbeSource& src, int64_t from) {
  // Three bytes are needed to judge a sync, so a 0xFF with fewer than two bytes behind it ends the
  // search. A hit is only a candidate, which probeMpeg confirms by the frame after it.
  for (int64_t i = from;; ++i) {
    const int b0 = src.byteAt(i);
    if (b0 < 0) return -1;
    if (b0 != 0xFF) continue;
    const int b1 = src.byteAt(i + 1);
    const int b2 = src.byteAt(i + 2);
    if (b1 < 0 || b2 < 0) return -1;
    const uint8_t p[3] = {0xFF, static_cast<uint8_t>(b1), static_cast<uint8_t>(b2)};
    if (looksLikeSync(p)) return i;
  }
}

// The end of the audio data: the file size less a trailing ID3v1 tag and an
// APEv2 tag before it (or without it).
int64_t audioEnd(ProbeSource& src) {
  int64_t end = src.size();
  char tag[3];
  // The ID3v1 tag goes first, because the APEv2 footer is then looked for at the new end. In a
  // file of 1,000,000 bytes with both, the end moves to 999,872; an APE size of 1,000 plus its
  // 32-byte header moves it to 998,840.
  if (end >= 128 && src.readAt(end - 128, tag, 3) && std::memcmp(tag, "TAG", 3) == 0) end -= 128;
  uint8_t footer[32];
  if (end >= 32 && src.readAt(end - 32, footer, 32) && std::memcmp(footer, "APETAGEX", 8) == 0) {
    int64_t bytes = le32(footer + 12);  // items and footer
    if (le32(footer + 20) & 0x80000000u) bytes += 32;  // a header as well
    if (bytes <= end) end -= bytes;
  }
  return end;
}

// Where a Xing or VBRI header stands behind the 4-byte frame header: after
// the side information of the first frame, whose size MPEG-2 and MPEG 2.5
// share (ISO/IEC 13818-3 layout).
int32_t sideInfoBytes(int32_t version, int32_t channels) {
  if (version != 1) return channels == 1 ? 9 : 17;
  return channels == 1 ? 17 : 32;
}

// The GUID of KSDATAFORMAT_SUBTYPE_PCM as a format chunk stores it.
constexpr uint8_t kPcmSubtype[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// PCM, plainly or as WAVE_FORMAT_EXTENSIBLE with the PCM subtype (which
// stands at byte 24 of a format chunk of at least 40 bytes).
bool isPcm(const std::vector<uint8_t>& format) {
  // Needs a non-empty format buffer; probeWave pads its own to at least kWaveFormatBytes. The size
  // tests come before the comparison so that the 16 subtype bytes are not read past the end of a
  // short chunk.
  const uint16_t tag = le16(format.data());
  if (tag == WAVE_FORMAT_PCM) return true;
  return tag == WAVE_FORMAT_EXTENSIBLE && format.size() >= 40 && le16(format.data() + 16) >= 22 &&
         std::memcmp(format.data() + 24, kPcmSubtype, 16) == 0;
}

ProbeReport cut(const char* what) {
  return ProbeReport::failure(ProbeFault::ReadError, std::string(what) + " cut short by the end of the file");
}

}  // namespace

LeadingTag readLeadingTag(ProbeSource& src) {
  LeadingTag lead;
  uint8_t h[10];
  const int64_t got = src.readUpTo(0, h, sizeof h);
  if (got < 3 || std::memcmp(h, "ID3", 3) != 0) return lead;
  lead.present = true;
  if (got == 10 && h[3] <= 4) {
    // Each size byte carries seven bits, and the size leaves out the 10-byte header. Size bytes 0,
    // 0, 2, 1 mean 2 * 128 + 1 = 257, so the tag ends at 267, or at 277 with a footer.
    lead.end = 10 + (int64_t(h[6]) << 21) + (int64_t(h[7]) << 14) + (int64_t(h[8]) << 7) + h[9];
    if (h[3] == 4 && (h[5] & 0x10)) lead.end += 10;  // a footer follows the frames
  }
  return lead;
}

bool looksLikeMpeg(ProbeSource& src, const LeadingTag& lead) {
  if (lead.present) return true;
  const bool loaded = src.blockStart() == 0 && src.blockBytes() > 0;
  // In probeMediaFile, sniffContainer has already asked for the block at 0 when there is no
  // leading tag, so it is used again here. Called without that, the function loads it itself.
  if ((loaded ? int64_t(src.blockBytes()) : src.loadBlock(0)) < 4) return false;
  const uint8_t* p = src.block();
  const uint32_t n = src.blockBytes();
  if (std::memcmp(p, "RIFF", 4) == 0) {
    if (n < 12) return false;
    if (std::memcmp(p + 8, "RMP3", 4) == 0) return true;
    if (std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    if (n < 22 || std::memcmp(p + 12, "fmt ", 4) != 0) return false;
    const uint16_t tag = le16(p + 20);
    return tag == WAVE_FORMAT_MPEGLAYER3 || tag == WAVE_FORMAT_MPEG;
  }
  for (uint32_t i = 0; i + 4 < n; ++i) {
    if (framePairAt(p, n, i)) return true;
  }
  return false;
}

ProbeReport probeMpeg(ProbeSource& src, const LeadingTag& lead, MpegFacts* out) {
  const int64_t size = src.size();
  if (size < 0) return ProbeReport::failure(ProbeFault::ReadError, "MPEG file size unknown");
  // A tag that claims more than the file holds says nothing about where
  // the frames begin: they are searched from just after its header.
  const int64_t from = lead.end < size ? lead.end : (lead.present ? 10 : 0);
  MpegFrameHeader first;
  int64_t at = findSync(src, from);
  for (;;) {
    if (at < 0) {
      return ProbeReport::failure(ProbeFault::NoFrames,
                                  "MPEG audio: no two frame headers of one stream");
    }
    uint8_t h[4];
    if (!src.readAt(at, h, 4)) return cut("MPEG frame header");
    if (decodeMpegHeader(headerWord(h), &first)) {
      uint8_t h2[4];
      MpegFrameHeader next;
      if (!src.readAt(at + first.frameBytes, h2, 4)) return cut("MPEG frame");
      // A sync pattern can turn up by chance in other data, so a header counts only if another one
      // of the same stream stands exactly one frame length further on. Otherwise the search goes
      // on one byte after the candidate, not one frame, so that a real frame close behind isn't
      // missed.
      if (decodeMpegHeader(headerWord(h2), &next) && sameStream(first, next)) break;
    }
    at = findSync(src, at + 1);
  }
  out->version = first.version;
  out->layer = first.layer;
  out->channels = first.channels;
  out->sampleRate = first.sampleRate;
  out->firstFrame = at;

  // For an MPEG-1 stereo frame this is 4 + 32 = 36 bytes past its start. The frame counts read
  // below are big-endian, unlike the sizes in a RIFF file.
  const int64_t vbrAt = at + 4 + sideInfoBytes(first.version, first.channels);
  char id[4];
  if (!readId(src, vbrAt, id)) return cut("MPEG first frame");
  uint32_t frames = 0;
  if (std::memcmp(id, "Xing", 4) == 0 || std::memcmp(id, "Info", 4) == 0) {
    if (!readU32be(src, vbrAt + 8, &frames)) return cut("MPEG Xing header");
  } else if (std::memcmp(id, "VBRI", 4) == 0) {
    if (!readU32be(src, vbrAt + 14, &frames)) return cut("MPEG VBRI header");
  } else {
    // Constant bit rate: the frames that fit into the audio bytes.
    const int64_t end = audioEnd(src);
    // 1,000,000 audio bytes in frames of 417 bytes make 2,398 frames, the remainder dropped; at
    // 1,152 samples a frame that is 2,762,496 samples.
    frames = end > at ? static_cast<uint32_t>((end - at) / first.frameBytes) : 0;
  }
  out->totalSamples = frames * static_cast<uint32_t>(first.samplesPerFrame);
  return ProbeReport::success();
}

ProbeReport probeWave(ProbeSource& src, WaveFacts* out) {
  using F = ProbeFault;
  const int64_t size = src.size();
  char id[4];
  if (size < 0) return ProbeReport::failure(F::ReadError, "WAVE file size unknown");
  if (!readId(src, 0, id) || std::memcmp(id, "RIFF", 4) != 0) {
    return ProbeReport::failure(F::NotAudio, "neither MPEG audio nor a RIFF file");
  }
  if (!readId(src, 8, id) || std::memcmp(id, "WAVE", 4) != 0) {
    return ProbeReport::failure(F::NotWave, "RIFF file of a kind other than WAVE");
  }
  int64_t pos = 12;

  // Chunks up to the format chunk (no pad byte after odd sizes).
  for (;;) {
    if (!readId(src, pos, id)) {
      return ProbeReport::failure(F::NoFormatChunk, "WAVE file without a format chunk");
    }
    pos += 4;
    if (std::memcmp(id, "fmt ", 4) == 0) break;
    uint32_t skip = 0;
    if (!readU32le(src, pos, &skip)) return cut("WAVE chunk header");
    // A chunk at 12 with a size of 10 puts the next one at 12 + 8 + 10 = 30. The sum is 64 bits
    // wide, so a size near 4 GB moves past the end of the file instead of wrapping round.
    pos += 4 + int64_t(skip);
  }

  // The format chunk. A 16-byte chunk (without the extra-size field) reads
  // as if that field were 0; a shorter one is no format at all.
  uint32_t formatBytes = 0;
  if (!readU32le(src, pos, &formatBytes)) return cut("WAVE format chunk");
  pos += 4;
  if (formatBytes < 16) {
    return ProbeReport::failure(F::BadFormatChunk, "WAVE format chunk of " +
                                                       std::to_string(formatBytes) +
                                                       " bytes is too small");
  }
  // Tested before the buffer is allocated, so that a false size in a small file doesn't ask for
  // gigabytes.
  if (formatBytes > size - pos) {
    return ProbeReport::failure(F::BadFormatChunk, "WAVE format chunk runs past the file");
  }
  out->sourceFormat.assign(formatBytes < kWaveFormatBytes ? kWaveFormatBytes : formatBytes, 0);
  if (!src.readAt(pos, out->sourceFormat.data(), formatBytes)) return cut("WAVE format chunk");
  pos += formatBytes;
  const WaveFormat source = parseWaveFormat(out->sourceFormat.data());
  if (source.blockAlign > 4096) {
    return ProbeReport::failure(F::BlockAlignTooLarge,
                                "WAVE block alignment " + std::to_string(source.blockAlign) +
                                    " is above 4096");
  }

  WaveFormat suggested;
  if (!suggestPcmFormat(out->sourceFormat.data(), out->sourceFormat.size(), &suggested)) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "0x%04X", source.formatTag);
    return ProbeReport::failure(F::NotDecodable, std::string("WAVE format ") + tag + " (" +
                                                     std::to_string(source.channels) +
                                                     " channels, " +
                                                     std::to_string(source.samplesPerSec) +
                                                     " Hz) does not decode to PCM");
  }

  bool haveFact = false;
  uint32_t factSamples = 0;
  // A fact chunk is recognised only directly behind the format chunk. Any other id read here stays
  // in `id` and becomes the first four bytes of the search for "data" below.
  if (!readId(src, pos, id)) {
    return ProbeReport::failure(F::NoDataChunk, "WAVE file without a data chunk");
  }
  pos += 4;
  if (std::memcmp(id, "fact", 4) == 0) {
    uint32_t factBytes = 0;
    if (!readU32le(src, pos, &factBytes)) return cut("WAVE fact chunk");
    if (factBytes != 4) {
      return ProbeReport::failure(F::BadFactChunk, "WAVE fact chunk of " +
                                                       std::to_string(factBytes) +
                                                       " bytes, not 4");
    }
    if (!readU32le(src, pos + 4, &factSamples)) return cut("WAVE fact chunk");
    haveFact = true;
    pos += 8;
    if (!readId(src, pos, id)) {
      return ProbeReport::failure(F::NoDataChunk, "WAVE file without a data chunk");
    }
    pos += 4;
  }

  // The "data" chunk, searched byte by byte; an empty one doesn't count.
  uint32_t dataBytes = 0;
  for (;;) {
    while (std::memcmp(id, "data", 4) != 0) {
      const int b = src.byteAt(pos);
      if (b < 0) return ProbeReport::failure(F::NoDataChunk, "WAVE file without a data chunk");
      std::memmove(id, id + 1, 3);
      id[3] = static_cast<char>(b);
      ++pos;
    }
    if (!readU32le(src, pos, &dataBytes)) return cut("WAVE data chunk");
    // Clears the four-byte window, which still holds "data" and would match again at once. After
    // an empty chunk the search thus starts afresh with the bytes behind its size field.
    std::memcpy(id, "\0\0\0\0", 4);
    pos += 4;
    if (dataBytes != 0) break;
  }
  out->dataStart = pos;
  // A header may claim more than the file holds: with 1,000 bytes left, a size of 0xFFFFFFFF
  // becomes 1,000, and the length follows from what is there.
  if (int64_t(dataBytes) > size - pos) dataBytes = static_cast<uint32_t>(size - pos);
  out->dataSize = dataBytes;

  if (isPcm(out->sourceFormat)) {
    // 16 bits in 2 channels make 4 bytes a sample frame, so 176,400 data bytes are 44,100 samples.
    // A result of 0 is refused because it is the divisor below.
    const uint32_t frameBytes = uint32_t(source.bitsPerSample) * source.channels / 8;
    if (frameBytes == 0) {
      return ProbeReport::failure(F::NoSampleSize, "WAVE PCM of 0 bytes per sample frame");
    }
    out->totalSamples = dataBytes / frameBytes;
    out->pcmFormat = source;
    // Extensible PCM is described as plain PCM from here on, so the tag and the extra size have to
    // change together.
    out->pcmFormat.formatTag = WAVE_FORMAT_PCM;
    out->pcmFormat.extraBytes = 0;
  } else {
    if (haveFact) {
      out->totalSamples = factSamples;
    } else {
      if (source.avgBytesPerSec == 0) {
        return ProbeReport::failure(F::NoByteRate,
                                    "WAVE without a fact chunk has an average byte rate of 0");
      }
      // Ordered so that nothing overflows: 32 × 32 bits in 64.
      const uint64_t samples =
          uint64_t(dataBytes) * source.samplesPerSec / source.avgBytesPerSec;
      // 160,000 bytes at 16,000 bytes a second and 44,100 Hz make 441,000 samples. A count beyond
      // 32 bits is held at the largest value instead of being cut to its low bits.
      out->totalSamples = samples > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(samples);
    }
    out->pcmFormat = suggested;
  }
  out->sampleRate = static_cast<int32_t>(out->pcmFormat.samplesPerSec);
  out->channels = out->pcmFormat.channels;
  // Opened last, once the source and PCM formats are both settled. A format that passed
  // suggestPcmFormat can still be refused here, with the other facts already written.
  out->conversion = openConversionStream(out->sourceFormat.data(), out->sourceFormat.size(),
                                         out->pcmFormat);
  if (!out->conversion) {
    return ProbeReport::failure(F::NotDecodable, "WAVE format has no conversion to PCM");
  }
  return ProbeReport::success();
}

platform::ContainerFormat sniffContainer(ProbeSource& src, const LeadingTag& lead) {
  // Without a leading tag this loads the block the MPEG type test reads.
  if (!lead.present) {
    const int64_t got = src.loadBlock(0);
    if (got <= 0) return platform::ContainerFormat::None;
    return platform::sniffContainerFormat(src.block(), static_cast<size_t>(got));
  }
  uint8_t head[platform::kContainerSniffBytes];
  // Read from where the tag ends, so a container file with an ID3v2 tag in front is still
  // recognised by its own first bytes.
  const int64_t got = src.readUpTo(lead.end, head, sizeof head);
  if (got <= 0) return platform::ContainerFormat::None;
  return platform::sniffContainerFormat(head, static_cast<size_t>(got));
}

ProbeReport probeMediaFile(ProbeSource& src, ProbedFile* out) {
  const LeadingTag lead = readLeadingTag(src);
  const platform::ContainerFormat container = sniffContainer(src, lead);
  // A recognised container settles the matter: if its contents can't be read, the file is refused
  // with BadContainer and not tried as MPEG or WAVE.
  if (container != platform::ContainerFormat::None) {
    out->containerFormat = container;
    ProbeSourceFile file(src);
    std::string error;
    if (!platform::containerTagReader().read(file, container, &out->container, &error)) {
      return ProbeReport::failure(ProbeFault::BadContainer, error);
    }
    // The numbers set here, 4, 1 and 3, are the values of MediaFileReader::Kind, which openFile
    // compares them with; the two have to change together.
    out->kind = 4;
    return ProbeReport::success();
  }
  ProbeReport mpeg;
  const bool triedMpeg = looksLikeMpeg(src, lead);
  if (triedMpeg) {
    mpeg = probeMpeg(src, lead, &out->mpeg);
    if (mpeg) {
      out->kind = 1;
      return mpeg;
    }
  }
  ProbeReport wave = probeWave(src, &out->wave);
  if (wave) {
    out->kind = 3;
    return wave;
  }
  // Drops whatever a failed probeWave had filled in, such as the format buffer and the data
  // position, so the caller doesn't receive half a result.
  out->wave = WaveFacts();
  // A file that looked like MPEG and is no RIFF file at all: the MPEG
  // fault says more.
  if (triedMpeg && wave.fault == ProbeFault::NotAudio) return mpeg;
  return wave;
}

}  // namespace lumo
