// PNG through libpng, reading from memory. libpng reports errors by
// longjmp; the one setjmp lives in runPng, whose frame holds no object with
// a destructor, and everything it allocates belongs to the PngJob of the
// caller, which frees it on every path.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/imaging/codecs.h"
#include "platform/imaging/resampler.h"

namespace lumo::platform::imaging {

namespace {

constexpr const char* kFormat = "PNG";
constexpr size_t kSignatureBytes = 8;

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct PngJob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  const ImageInfo* info = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* out = nullptr;
  DecodeReport* report = nullptr;
  RowResampler resampler;
  Buffer<uint8_t> rows;  // one row, or the whole picture when interlaced
  char message[160] = {0};
};

void readData(png_structp png, png_bytep out, size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (n > job->size - job->pos) png_error(png, "data ends inside the picture");
  std::memcpy(out, job->data + job->pos, n);
  job->pos += n;
}

void onError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::strncpy(job->message, message ? message : "decoding error", sizeof job->message - 1);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

bool runPng(png_structp png, png_infop pngInfo, PngJob& job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, static_cast<uint32_t>(kMaxImagePixels),
                      static_cast<uint32_t>(kMaxImagePixels));
  png_set_read_fn(png, &job, readData);
  png_read_info(png, pngInfo);
  const uint32_t w = png_get_image_width(png, pngInfo);
  const uint32_t h = png_get_image_height(png, pngInfo);
  if (w != static_cast<uint32_t>(job.info->width) || h != static_cast<uint32_t>(job.info->height)) {
    png_error(png, "header changed between reads");
  }
  // Palettes and low bit depths to 8 bits per channel. A tRNS chunk is not
  // expanded: transparency comes from an alpha channel only (see probePng).
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  const int channels = decodedChannels(*job.info);
  if (channels == 4) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_strip_alpha(png);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, pngInfo);
  const size_t rowBytes = png_get_rowbytes(png, pngInfo);
  if (rowBytes != static_cast<size_t>(w) * channels) png_error(png, "unexpected row layout");
  if (!job.resampler.init(static_cast<int32_t>(w), static_cast<int32_t>(h), job.width, job.height,
                          channels, job.out)) {
    png_error(png, "out of memory for scaling");
  }
  job.report->decodedWidth = static_cast<int32_t>(w);
  job.report->decodedHeight = static_cast<int32_t>(h);
  if (passes > 1) {
    // Interlaced: the passes fill the whole picture before any row is final.
    if (!job.rows.allocate(rowBytes * h)) png_error(png, "out of memory");
    for (int pass = 0; pass < passes; ++pass) {
      for (uint32_t y = 0; y < h; ++y) png_read_row(png, job.rows.data() + rowBytes * y, nullptr);
    }
    for (uint32_t y = 0; y < h; ++y) job.resampler.pushRow(job.rows.data() + rowBytes * y);
  } else {
    if (!job.rows.allocate(rowBytes)) png_error(png, "out of memory");
    for (uint32_t y = 0; y < h; ++y) {
      png_read_row(png, job.rows.data(), nullptr);
      job.resampler.pushRow(job.rows.data());
    }
  }
  return job.resampler.complete();
}

}  // namespace

bool probePng(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error) {
  // Signature, then IHDR: length 13, type, width, height, depth, colour type.
  if (size < kSignatureBytes + 8 + 13) return fail(error, kFormat, "header is truncated");
  const uint8_t* ihdr = bytes + kSignatureBytes;
  if (be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) {
    return fail(error, kFormat, "first chunk is not IHDR");
  }
  const uint32_t width = be32(ihdr + 8);
  const uint32_t height = be32(ihdr + 12);
  const uint8_t colourType = ihdr[17];
  if (!sizeAcceptable(width, height, kFormat, error)) return false;
  // Only an alpha channel (grey or RGB with alpha) gives the picture an
  // alpha plane. A tRNS chunk (a transparent palette entry or colour) does
  // not: such a picture is opaque, so that the drawing mode chosen for it
  // (keyed, mixed at a level) still applies; an alpha plane would override
  // it. The palette colours of transparent entries are kept as they are.
  info->width = static_cast<int32_t>(width);
  info->height = static_cast<int32_t>(height);
  info->hasAlpha = (colourType & 4) != 0;
  return true;
}

bool decodePng(const uint8_t* bytes, size_t size, const ImageInfo& info, int32_t width,
               int32_t height, uint8_t* out, DecodeReport* report, std::string* error) {
  PngJob job;
  job.data = bytes;
  job.size = size;
  job.info = &info;
  job.width = width;
  job.height = height;
  job.out = out;
  job.report = report;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (!png) return fail(error, kFormat, "decoder could not be created");
  png_infop pngInfo = png_create_info_struct(png);
  if (!pngInfo) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return fail(error, kFormat, "decoder could not be created");
  }
  const bool ok = runPng(png, pngInfo, job);
  png_destroy_read_struct(&png, &pngInfo, nullptr);
  if (!ok) return fail(error, kFormat, job.message[0] ? job.message : "data is damaged");
  return true;
}

}  // namespace lumo::platform::imaging
