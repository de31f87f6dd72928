// Recognising a picture's format by its leading bytes.
#include <cstring>

#include "platform/image_decoder.h"

namespace lumo::platform {

namespace {

// The length is stored because signatures are compared as raw bytes, not as terminated strings.
struct Magic {
  const char* bytes;
  size_t length;
  ImageFormat format;
  const char* name;
};

constexpr Magic kMagics[] = {
    {"\x89PNG\r\n\x1a\n", 8, ImageFormat::Png, "PNG"},
    {"\xFF\xD8\xFF", 3, ImageFormat::Jpeg, "JPEG"},
    {"BM", 2, ImageFormat::Bmp, "BMP"},
};

}  // namespace

ImageFormat sniffImageFormat(const uint8_t* data, size_t size) {
  for (const Magic& m : kMagics) {
    // The size test comes first, so short or empty data is never read past its end. A match proves
    // only the signature, not a complete picture.
    if (size >= m.length && std::memcmp(data, m.bytes, m.length) == 0) return m.format;
  }
  return ImageFormat::Unknown;
}

const char* imageFormatName(ImageFormat format) {
  for (const Magic& m : kMagics) {
    if (m.format == format) return m.name;
  }
  return "image";
}

}  // namespace lumo::platform
