/*
 * Widens an RGB565 frame to 8-bit RGB and saves it as a PNG through libpng. The frame is checked
 * first, then converted into one buffer with a table of row pointers into it, so the vectors are
 * filled before libpng starts. The rows go to a temporary file beside the target, which takes over
 * the target's name only after both writing and closing succeeded. A failure before that leaves an
 * earlier snapshot as it was.
 */
#include "platform/headless/png_snapshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumo::platform {

namespace {

// libpng reports errors by longjmp; the writer keeps no C++ objects with
// destructors alive across the png calls that can jump.
bool writeRows(FILE* f, const ViewFrame& frame, const std::vector<png_bytep>& rows,
               std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    *error = "PNG: cannot create the writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Reached twice when libpng fails: setjmp first returns 0, then the jump from a png call lands
  // here with a nonzero value.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "PNG: writing the image failed";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePngSnapshot(const std::string& path, const ViewFrame& frame, std::string* error) {
  // A frame with more pixels than width × height would make the conversion below write past rgb.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    *error = "PNG snapshot: no frame to write";
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(frame.width) * 3;
  std::vector<uint8_t> rgb(rowBytes * static_cast<size_t>(frame.height));
  for (size_t i = 0; i < frame.pixels.size(); ++i) rgb565ToRgb8(frame.pixels[i], &rgb[i * 3]);
  std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
  // With a width of 2, rowBytes is 6, so row 1 starts at byte 6, where pixel 2 was stored.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * rowBytes;

  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wbe");
  if (!f) {
    *error = "PNG snapshot " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = writeRows(f, frame, rows, error);
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    // After a failed writeRows() the error text is already set and is kept.
    if (ok) *error = "PNG snapshot " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace lumo::platform
