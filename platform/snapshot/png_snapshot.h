// Writing an RGB565 frame as an 8-bit RGB PNG file, and the conversion it
// uses. UI thread (or any thread with its own frame).
//
// A snapshot only ever creates a file or replaces a regular one. Whatever
// else stands at the path (a symbolic link, a FIFO, a device node, a
// folder, a socket) is left alone and the write is refused: the picture is
// written to a new temporary file beside the path (created exclusively,
// never through a link) and renamed over the path only while the path is
// still absent or a regular file.
#pragma once

#include <cstdint>
#include <string>

namespace lumo::platform {

// A frame in view order: width × height pixels, row after row.
struct ViewFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::basic_string<uint16_t> pixels;
};

// One RGB565 pixel as 8-bit red, green and blue, each component widened by
// repeating its top bits (so 0x1F becomes 0xFF and 0 stays 0).
inline void rgb565ToRgb8(uint16_t p, uint8_t* rgb) {
  const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
  rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
  rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
  rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

// Whether a snapshot may stand at `path` (native path): true when nothing
// is there or a regular file is (a link is not followed); otherwise false
// with *reason saying what is there ("it is a FIFO, not a regular file"),
// or why the path cannot be looked at.
[[nodiscard]] bool snapshotTargetUsable(const std::string& path, std::string* reason);

// Writes the frame to `path` (native path) as described above. False with
// *error giving the reason, without the path (callers name it).
[[nodiscard]] bool writePngSnapshot(const std::string& path, const ViewFrame& frame, std::string* error);

}  // namespace lumo::platform
