// Byte builders for the library tests: ID3 tags, MPEG frames and WAVE
// files, written by the test itself.
#pragma once

#include <cstdint>
#include <string>

namespace lumo::test {

using Bytes = std::string;

inline Bytes be32(uint32_t v) {
  return Bytes{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline Bytes le32(uint32_t v) {
  return Bytes{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline Bytes le16(uint16_t v) { return Bytes{char(v), char(v >> 8)}; }
inline Bytes synchsafe(uint32_t v) {
  return Bytes{char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F),
               char(v & 0x7F)};
}

// One frame of an ID3v2 tag of major version 2, 3 or 4; `id` has 3 or 4
// characters to match.
inline Bytes id3Frame(int version, const std::string& id, const Bytes& data) {
  const uint32_t n = static_cast<uint32_t>(data.size());
  if (version == 2) return id + Bytes{char(n >> 16), char(n >> 8), char(n)} + data;
  return id + (version == 4 ? synchsafe(n) : be32(n & 0x7FFFFFFF)) + Bytes(2, '\0') + data;
}

// A whole ID3v2 tag holding `frames`, with `padding` zero bytes after them.
inline Bytes id3Tag(int version, const Bytes& frames, size_t padding = 0, uint8_t flags = 0) {
  const Bytes body = frames + Bytes(padding, '\0');
  return Bytes("ID3") + char(version) + '\0' + char(flags) +
         synchsafe(static_cast<uint32_t>(body.size())) + body;
}

// The 128-byte ID3v1 tag.
inline Bytes id3v1(const std::string& title, const std::string& artist, const std::string& album,
                   int track = -1) {
  auto field = [](const std::string& s) { return (s + Bytes(30, ' ')).substr(0, 30); };
  Bytes t = "TAG" + field(title) + field(artist) + field(album) + "2001" + Bytes(28, ' ');
  if (track >= 0) {
    t.push_back('\0');  // byte 125: a track number follows
    t.push_back(static_cast<char>(track));
  } else {
    t += "  ";  // the end of a 30-byte comment
  }
  t.push_back('\x0C');  // genre
  return t;
}

// `count` MPEG frames of `frameBytes` bytes with the header `header`; the
// first frame optionally carries `vbr` (a Xing/Info/VBRI header) at
// `vbrOffset` bytes after its header.
inline Bytes mpegFrames(uint32_t header, size_t frameBytes, int count, const Bytes& vbr = Bytes(),
                        size_t vbrOffset = 0) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    Bytes f = be32(header) + Bytes(frameBytes - 4, '\0');
    if (i == 0 && !vbr.empty()) f.replace(4 + vbrOffset, vbr.size(), vbr);
    out += f;
  }
  return out;
}

// MPEG-1 layer 3, 128 kbit/s, 44100 Hz, stereo: 417-byte frames.
inline constexpr uint32_t kMpeg1L3 = 0xFFFB9000;
// The same with the padding bit: 418-byte frames.
inline constexpr uint32_t kMpeg1L3Padded = 0xFFFB9200;
// MPEG-2 layer 3, 64 kbit/s, 22050 Hz, single channel: 208-byte frames.
inline constexpr uint32_t kMpeg2L3Mono = 0xFFF380C0;

inline Bytes xing(const char* id, uint32_t frames) { return Bytes(id, 4) + be32(1) + be32(frames); }
inline Bytes vbri(uint32_t frames) {
  return Bytes("VBRI") + Bytes(2, '\x01') + Bytes(2, '\0') + Bytes(2, '\x4B') + be32(0) +
         be32(frames);
}

// A WAVE format chunk body (18 bytes, or `size` bytes when given, cut or
// zero-padded).
inline Bytes waveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avg,
                        uint16_t align, uint16_t bits, const Bytes& extra = Bytes()) {
  return le16(tag) + le16(channels) + le32(rate) + le32(avg) + le16(align) + le16(bits) +
         le16(static_cast<uint16_t>(extra.size())) + extra;
}

inline Bytes chunk(const std::string& id, const Bytes& body) {
  return id + le32(static_cast<uint32_t>(body.size())) + body;
}

inline Bytes riffWave(const Bytes& chunks) {
  return "RIFF" + le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

}  // namespace lumo::test
