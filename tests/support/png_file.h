// Reads a PNG file that a test made (a snapshot, a rendered screen) as
// 8-bit RGB, for pixel checks. Header-only: it needs libpng, which only the
// test binaries that read PNG files link.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

struct Rgb8Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width × height × 3 bytes, rows top to bottom
};

// False when the file is missing or is not a PNG libpng can read.
inline bool readPng(const std::string& path, Rgb8Image* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = image.width;
  out->height = image.height;
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

}  // namespace lumo::test
