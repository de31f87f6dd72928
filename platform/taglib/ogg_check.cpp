/*
 * Walks an Ogg file page by page from offset 0 and compares the checksum stored in each header
 * page with one computed over the page's bytes. Each step reads the fixed 27-byte header, then the
 * segment table, then the body, since each part gives the size of the next. The walk ends at the
 * first audio page, the page limit or the end of the file, and the first bad page fails the whole
 * check.
 */
#include "platform/taglib/ogg_check.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumo::platform {

namespace {

// The Ogg checksum: CRC-32 with the polynomial 0x04C11DB7, most significant
// bit first, initial value 0, no final inversion.
constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    t[i] = r;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrc = makeCrcTable();

uint32_t crcOf(uint32_t crc, const uint8_t* p, size_t n) {
  // The result can be passed back in as `crc`, so header and body are summed as one run without
  // being joined.
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ kCrc[((crc >> 24) ^ p[i]) & 0xFF];
  return crc;
}

bool readAt(File& f, int64_t at, void* out, uint32_t n) {
  uint32_t got = 0;
  // A short read counts as failure, which callers report as a page cut short.
  return f.seek(at, SeekOrigin::Begin) == at && f.read(out, n, &got) && got == n;
}

uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

bool checkOggHeaderPages(File& file, int maxPages, std::string* error) {
  const int64_t size = file.size();
  int64_t at = 0;
  std::vector<uint8_t> body;
  for (int page = 1; page <= maxPages && at < size; ++page) {
    uint8_t h[27 + 255];
    if (!readAt(file, at, h, 27)) {
      *error = "page " + std::to_string(page) + " is cut short";
      return false;
    }
    if (std::memcmp(h, "OggS", 4) != 0) {
      *error = "no Ogg page at byte " + std::to_string(at);
      return false;
    }
    // The header packets end on a page of their own; the first page of
    // audio has a real granule position, and the check ends before it.
    const uint64_t granule = le64(h + 6);
    // UINT64_MAX is -1, the mark of a page on which no packet ends, as inside a long comment
    // packet.
    if (page > 1 && granule != 0 && granule != UINT64_MAX) break;
    const uint8_t segments = h[26];
    if (!readAt(file, at + 27, h + 27, segments)) {
      *error = "page " + std::to_string(page) + " is cut short";
      return false;
    }
    size_t bodyBytes = 0;
    // Table entries 255, 255, 10 make a body of 520 bytes; the largest possible is 255 * 255 =
    // 65025.
    for (uint8_t i = 0; i < segments; ++i) bodyBytes += h[27 + i];
    body.resize(bodyBytes);
    if (bodyBytes && !readAt(file, at + 27 + segments, body.data(), uint32_t(bodyBytes))) {
      *error = "page " + std::to_string(page) + " is cut short";
      return false;
    }
    uint32_t stored = uint32_t(h[22]) | uint32_t(h[23]) << 8 | uint32_t(h[24]) << 16 |
                      uint32_t(h[25]) << 24;
    // The checksum is defined with its own field zeroed, so the stored value must be taken out
    // first.
    std::memset(h + 22, 0, 4);
    const uint32_t crc = crcOf(crcOf(0, h, 27 + size_t(segments)), body.data(), bodyBytes);
    if (crc != stored) {
      *error = "page " + std::to_string(page) + " fails its CRC";
      return false;
    }
    at += 27 + int64_t(segments) + int64_t(bodyBytes);
  }
  return true;
}

}  // namespace lumo::platform
