// Decoding of PNG, JPEG and BMP pictures into a neutral 8-bit buffer.
//
// The format is recognised by the leading bytes of the data, never by the
// file name: a ".bmp" file that holds JPEG data decodes as JPEG.
//
// The decoder works on bytes in memory that the caller owns and never reads
// outside them. Scaling to the requested size happens inside the decoder
// (area average when shrinking, bilinear when enlarging); JPEG pictures are
// first reduced by the codec's DCT scaling to the smallest scale that is
// still at least the requested size, so a large cover never costs a
// full-size decode.
//
// Pictures whose stated size exceeds kMaxImagePixels are refused by probe()
// before anything is allocated.
//
// Thread safety: one decoder object may be used by one thread at a time; the
// program uses it from the UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/service.h"

namespace lumo::platform {

enum class ImageFormat : uint8_t { Unknown, Png, Jpeg, Bmp };

// The format of the data by its magic bytes; Unknown when none matches.
ImageFormat sniffImageFormat(const uint8_t* data, size_t size);
const char* imageFormatName(ImageFormat format);

// Largest picture accepted, by stated width × height (source and target).
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 24;

struct ImageInfo {
  ImageFormat format = ImageFormat::Unknown;
  int32_t width = 0;
  int32_t height = 0;
  bool hasAlpha = false;  // PNG with an alpha channel, BMP with an alpha mask
};

// What a decode did, for callers that care (tests, diagnostics).
struct DecodeReport {
  int32_t decodedWidth = 0;   // size the codec produced before resampling
  int32_t decodedHeight = 0;
  int32_t scaleNum = 1;       // JPEG DCT scale used (scaleNum / scaleDenom)
  int32_t scaleDenom = 1;
};

// Bytes per pixel of a decoded picture: 4 (R, G, B, A) with alpha, else 3
// (R, G, B).
inline int decodedChannels(const ImageInfo& info) { return info.hasAlpha ? 4 : 3; }

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;

  // Reads the header of the picture in bytes[0, size). Returns false when the
  // format is unknown, the header is damaged or truncated, or the stated size
  // is zero or larger than kMaxImagePixels; *error (when given) then names
  // the format and the fault ("PNG: first chunk is not IHDR").
  [[nodiscard]] virtual bool probe(const uint8_t* bytes, size_t size, ImageInfo* info,
                                   std::string* error) = 0;

  // Decodes the picture that probe() described into `out`, scaled to
  // width × height (both ≥ 1, product ≤ kMaxImagePixels). `out` must hold
  // width × height × decodedChannels(info) bytes; rows run top to bottom,
  // tightly packed. At the picture's own size the pixels are exact. Returns
  // false for damaged or truncated data (out's contents are then undefined).
  [[nodiscard]] virtual bool decode(const uint8_t* bytes, size_t size, const ImageInfo& info,
                                    int32_t width, int32_t height, uint8_t* out, DecodeReport* report,
                                    std::string* error) = 0;
};

// The process-wide decoder. The program installs the codec decoder
// (libpng, libjpeg-turbo and the BMP reader, platform/imaging/); while
// none is installed, the fallback recognises the formats but decodes
// nothing, and says so in its error.
template <>
ImageDecoder& fallbackService<ImageDecoder>();
inline ImageDecoder& imageDecoder() { return Service<ImageDecoder>::get(); }

}  // namespace lumo::platform
