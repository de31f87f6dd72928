// Uncompressed 16-, 24- and 32-bit BMP (BI_RGB, BI_BITFIELDS and
// BI_ALPHABITFIELDS; BITMAPCOREHEADER and BITMAPINFOHEADER through V5).
// Every offset and size read from the file is checked against the bytes
// there are before it is used.
#include <cstring>

#include "platform/imaging/codecs.h"
#include "platform/imaging/resampler.h"

namespace lumo::platform::imaging {

namespace {

constexpr const char* kFormat = "BMP";
constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// One component given by a bit mask. Colour components are widened to 8
// bits by shifting, so that a 5-5-5 or 5-6-5 pixel becomes exactly the RGB565
// value of the program's 5-5-5 rule (blue kept, green and red moved up, the
// lowest green bit 0); wider components keep their top 8 bits. Alpha is
// scaled to the full 0..255, so that a 1-bit alpha means opaque.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  uint32_t max = 0;  // mask >> shift

  void set(uint32_t m) {
    mask = m;
    shift = 0;
    bits = 0;
    if (m) {
      while (!((m >> shift) & 1)) ++shift;
    }
    max = m >> shift;
    for (uint32_t v = max; v; v >>= 1) ++bits;
  }
  uint8_t colour(uint32_t pixel) const {
    if (!max) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
  }
  uint8_t opacity(uint32_t pixel) const {
    if (!max) return 255;
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

struct BmpLayout {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  int bitsPerPixel = 0;
  bool masked = false;  // 16/32-bit: components by mask
  Channel red, green, blue, alpha;
  size_t pixelOffset = 0;
  size_t stride = 0;
};

bool parse(const uint8_t* bytes, size_t size, BmpLayout* l, std::string* error) {
  if (size < kFileHeaderBytes + 4) return fail(error, kFormat, "header is truncated");
  const uint32_t pixelOffset = le32(bytes + 10);
  const uint32_t headerBytes = le32(bytes + 14);
  const uint8_t* h = bytes + kFileHeaderBytes;
  if (headerBytes > size - kFileHeaderBytes) return fail(error, kFormat, "header is truncated");
  int64_t width = 0;
  int64_t height = 0;
  uint32_t compression = kBiRgb;
  if (headerBytes == kCoreHeaderBytes) {
    width = le16(h + 4);
    height = le16(h + 6);
    l->bitsPerPixel = le16(h + 10);
  } else if (headerBytes >= kInfoHeaderBytes) {
    width = static_cast<int32_t>(le32(h + 4));
    height = static_cast<int32_t>(le32(h + 8));
    l->bitsPerPixel = le16(h + 14);
    compression = le32(h + 16);
  } else {
    return fail(error, kFormat, "header has an unknown size");
  }
  if (l->bitsPerPixel != 16 && l->bitsPerPixel != 24 && l->bitsPerPixel != 32) {
    return fail(error, kFormat, "bit depth is not 16, 24 or 32");
  }
  l->topDown = height < 0;
  if (height < 0) height = -height;
  if (width < 0) return fail(error, kFormat, "width is negative");
  if (!sizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height), kFormat, error)) {
    return false;
  }
  l->width = static_cast<int32_t>(width);
  l->height = static_cast<int32_t>(height);

  // Component masks.
  l->masked = l->bitsPerPixel != 24;
  if (compression == kBiRgb) {
    if (l->bitsPerPixel == 16) {
      l->red.set(0x7C00);
      l->green.set(0x03E0);
      l->blue.set(0x001F);
    } else {
      l->red.set(0x00FF0000);
      l->green.set(0x0000FF00);
      l->blue.set(0x000000FF);
    }
  } else if ((compression == kBiBitfields || compression == kBiAlphaBitfields) &&
             l->bitsPerPixel != 24) {
    // Masks lie inside the larger headers, or right after a 40-byte one.
    const size_t count = compression == kBiAlphaBitfields || headerBytes >= 56 ? 4 : 3;
    const size_t at = kFileHeaderBytes + kInfoHeaderBytes;
    if (size - at < count * 4) return fail(error, kFormat, "colour masks are truncated");
    l->red.set(le32(bytes + at));
    l->green.set(le32(bytes + at + 4));
    l->blue.set(le32(bytes + at + 8));
    if (count == 4) l->alpha.set(le32(bytes + at + 12));
  } else {
    return fail(error, kFormat, "compression is not supported");
  }
  if (l->bitsPerPixel == 16) l->alpha.set(l->alpha.mask & 0xFFFF);

  // Pixel rows: each padded to 4 bytes; all of them must be in the file.
  l->stride = ((static_cast<size_t>(l->width) * l->bitsPerPixel + 31) / 32) * 4;
  if (pixelOffset > size) return fail(error, kFormat, "pixel data lies outside the file");
  if (static_cast<uint64_t>(l->stride) * static_cast<uint64_t>(l->height) > size - pixelOffset) {
    return fail(error, kFormat, "pixel data is truncated");
  }
  l->pixelOffset = pixelOffset;
  return true;
}

void convertRow(const BmpLayout& l, const uint8_t* s, uint8_t* d, int channels) {
  if (!l.masked) {
    for (int32_t x = 0; x < l.width; ++x, s += 3, d += channels) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (channels == 4) d[3] = 255;
    }
    return;
  }
  const int bytes = l.bitsPerPixel / 8;
  for (int32_t x = 0; x < l.width; ++x, s += bytes, d += channels) {
    const uint32_t p = bytes == 2 ? le16(s) : le32(s);
    d[0] = l.red.colour(p);
    d[1] = l.green.colour(p);
    d[2] = l.blue.colour(p);
    if (channels == 4) d[3] = l.alpha.opacity(p);
  }
}

}  // namespace

bool probeBmp(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error) {
  BmpLayout l;
  if (!parse(bytes, size, &l, error)) return false;
  info->width = l.width;
  info->height = l.height;
  info->hasAlpha = l.alpha.max != 0;
  return true;
}

bool decodeBmp(const uint8_t* bytes, size_t size, const ImageInfo& info, int32_t width,
               int32_t height, uint8_t* out, DecodeReport* report, std::string* error) {
  BmpLayout l;
  if (!parse(bytes, size, &l, error)) return false;
  if (l.width != info.width || l.height != info.height) {
    return fail(error, kFormat, "header changed between reads");
  }
  const int channels = decodedChannels(info);
  RowResampler resampler;
  Buffer<uint8_t> row;
  if (!resampler.init(l.width, l.height, width, height, channels, out) ||
      !row.allocate(static_cast<size_t>(l.width) * channels)) {
    return fail(error, kFormat, "out of memory");
  }
  report->decodedWidth = l.width;
  report->decodedHeight = l.height;
  for (int32_t y = 0; y < l.height; ++y) {
    const int32_t stored = l.topDown ? y : l.height - 1 - y;
    convertRow(l, bytes + l.pixelOffset + l.stride * static_cast<size_t>(stored), row.data(),
               channels);
    resampler.pushRow(row.data());
  }
  return resampler.complete();
}

}  // namespace lumo::platform::imaging
