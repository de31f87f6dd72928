// Small pictures made in memory for tests, benchmarks and fuzz seeds: PNG
// and JPEG written with libpng and libjpeg, BMP bytes laid out by hand.
#pragma once

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumo::test {

// Builds PNG, JPEG and BMP files in memory and returns each one as a std::string of file bytes. A
// picture is described by a function from x and y to an Rgba, so a test can encode with a function
// and then ask the same function what a decoded pixel should be. The encoders walk the rows and
// columns, put the channels in the order their format wants, and either hand the rows to the
// library or append the bytes themselves. They share no state, but a pixel function has to give
// the same answer twice for such comparisons to hold.
struct Rgba {
  uint8_t r, g, b, a;
};
using PixelFn = std::function<Rgba(int x, int y)>;

// libpng calls this with successive pieces of the file. The io pointer is the string that was
// passed to png_set_write_fn, so that string has to outlive the write.
inline void appendPng(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}

// A PNG of w × h pixels, 8 bits per channel, RGBA or RGB.
inline std::string encodePng(int w, int h, bool alpha, const PixelFn& pixel,
                             bool interlaced = false) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const int ch = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * ch);
  // png_set_rows keeps these pointers and does not copy the pixels, so both vectors must live
  // until png_write_png returns. The whole picture is held at once because Adam7 goes over the
  // rows in several passes.
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    rows[y] = pixels.data() + static_cast<size_t>(y) * w * ch;
    for (int x = 0; x < w; ++x) {
      const Rgba p = pixel(x, y);
      uint8_t* d = rows[y] + x * ch;
      d[0] = p.r;
      d[1] = p.g;
      d[2] = p.b;
      if (alpha) d[3] = p.a;
    }
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A palette PNG of w × h pixels, 8 bits per index; `palette` gives each
// entry's colour and its tRNS opacity (a tRNS chunk is written when any
// entry is not opaque).
inline std::string encodePalettePng(int w, int h, const std::vector<Rgba>& palette,
                                    const std::function<uint8_t(int x, int y)>& index) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  std::vector<png_byte> opacity;
  bool translucent = false;
  for (const Rgba& p : palette) {
    colours.push_back(png_color{p.r, p.g, p.b});
    opacity.push_back(p.a);
    translucent = translucent || p.a != 255;
  }
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  // Once one entry is below 255, the opacity of every entry is written, opaque ones included, so
  // positions in tRNS match positions in the palette.
  if (translucent) png_set_tRNS(png, info, opacity.data(), static_cast<int>(opacity.size()), nullptr);
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    rows[y] = pixels.data() + static_cast<size_t>(y) * w;
    // The callback gives a position in the palette, not a colour, so each result must be below
    // palette.size().
    for (int x = 0; x < w; ++x) rows[y][x] = index(x, y);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A baseline (or progressive) YCbCr JPEG of w × h pixels.
inline std::string encodeJpeg(int w, int h, const PixelFn& pixel, int quality = 90,
                              bool progressive = false) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // Given a null buffer, jpeg_mem_dest allocates one and may replace it as the file grows. The
  // pointer and size are final only after jpeg_finish_compress, and the memory stays ours to free
  // after jpeg_destroy_compress.
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults, YCbCr output among them, are chosen from the input colour space, so that must be
  // set first. Quality and progression alter these defaults and therefore come after.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop. Alpha is dropped.
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < w; ++x) {
      const Rgba p = pixel(x, y);
      row[x * 3] = p.r;
      row[x * 3 + 1] = p.g;
      row[x * 3 + 2] = p.b;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), memSize);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

inline void putLe16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void putLe32(std::string& s, uint32_t v) {
  // The low half goes first, so 0x00FF0000 is written as the bytes 00 00 FF 00.
  putLe16(s, v & 0xFFFF);
  putLe16(s, v >> 16);
}

// An uncompressed BMP with a 40-byte header: 16-bit 5-5-5 and 24-bit as
// BI_RGB, 32-bit as BI_BITFIELDS with masks R 0x00FF0000, G 0x0000FF00,
// B 0x000000FF and, when alphaMask, A 0xFF000000. Rows bottom-up unless
// topDown (negative height).
inline std::string encodeBmp(int w, int h, int bits, const PixelFn& pixel, bool topDown = false,
                             bool alphaMask = false) {
  // Rows are rounded up to whole 4-byte units: 7 pixels of 24 bits are 168 bits, (168 + 31) / 32 =
  // 6 units, so 24 bytes for 21 bytes of colour.
  const uint32_t stride = ((static_cast<uint32_t>(w) * bits + 31) / 32) * 4;
  const bool fields = bits == 32;
  // The pixels start at 54, or at 70 for 32-bit files, where the fourth mask is written even if it
  // is zero.
  const uint32_t headerEnd = 14 + 40 + (fields ? 16 : 0);
  std::string s = "BM";
  putLe32(s, headerEnd + stride * static_cast<uint32_t>(h));
  putLe32(s, 0);
  putLe32(s, headerEnd);
  putLe32(s, 40);
  putLe32(s, static_cast<uint32_t>(w));
  // A top-down height is stored in two's complement: 5 rows become 0xFFFFFFFB.
  putLe32(s, static_cast<uint32_t>(topDown ? -h : h));
  putLe16(s, 1);
  putLe16(s, static_cast<uint32_t>(bits));
  putLe32(s, fields ? 6 : 0);  // BI_ALPHABITFIELDS carries four masks
  putLe32(s, stride * static_cast<uint32_t>(h));
  putLe32(s, 2835);
  putLe32(s, 2835);
  putLe32(s, 0);
  putLe32(s, 0);
  if (fields) {
    putLe32(s, 0x00FF0000);
    putLe32(s, 0x0000FF00);
    putLe32(s, 0x000000FF);
    putLe32(s, alphaMask ? 0xFF000000u : 0);
  }
  for (int row = 0; row < h; ++row) {
    // Bottom-up files store the last picture row first: with h = 5, file row 0 holds y = 4.
    const int y = topDown ? row : h - 1 - row;
    std::string line;
    for (int x = 0; x < w; ++x) {
      const Rgba p = pixel(x, y);
      if (bits == 16) {
        // The low three bits of each channel are lost: {248, 0, 0} gives 31 << 10 = 0x7C00.
        putLe16(line, ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3));
      } else {
        line.push_back(static_cast<char>(p.b));
        line.push_back(static_cast<char>(p.g));
        line.push_back(static_cast<char>(p.r));
        if (bits == 32) line.push_back(static_cast<char>(p.a));
      }
    }
    // Pads the row with zeros up to the stride, so the next row starts where a reader expects it.
    line.resize(stride, '\0');
    s += line;
  }
  return s;
}

// Patterns.
inline Rgba gradient(int x, int y) {
  // The casts wrap modulo 256, which keeps neighbouring pixels distinct: at x = 7 red is 259 - 256
  // = 3. Alpha falls by 7 per column from 255 and wraps after x = 36.
  return {static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 53),
          static_cast<uint8_t>((x + y) * 11), static_cast<uint8_t>(255 - x * 7)};
}
inline PixelFn solid(Rgba c) {
  return [c](int, int) { return c; };
}

}  // namespace lumo::test
