// JPEG through libjpeg-turbo, reading from memory. The error manager
// longjmps back to the one setjmp in runJpeg, whose frame holds no object
// with a destructor; the caller destroys the decompressor on every path.
//
// Large pictures are reduced by the codec's DCT scaling (M/8, M = 1..8) to
// the smallest scale that still covers the target, then resampled.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "platform/imaging/codecs.h"
#include "platform/imaging/resampler.h"

namespace lumo::platform::imaging {

namespace {

constexpr const char* kFormat = "JPEG";
// Progressive files with absurd numbers of scans cost time without end.
constexpr int kMaxScans = 1000;
constexpr long kMaxCodecMemory = 256L << 20;

struct JpegJob {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  jmp_buf jump;
  bool dataEnded = false;  // the codec ran out of bytes and made up an end marker
  bool inHeader = false;   // jpeg_read_header is running
  bool tooManyScans = false;
  char message[JMSG_LENGTH_MAX] = {0};
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Decoding only.
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* out = nullptr;
  DecodeReport* report = nullptr;
  RowResampler resampler;
  Buffer<uint8_t> row;
  Buffer<uint8_t> rgb;
};

JpegJob* jobOf(j_common_ptr c) { return static_cast<JpegJob*>(c->client_data); }

void onError(j_common_ptr c) {
  JpegJob* job = jobOf(c);
  if (job->tooManyScans) {
    std::strncpy(job->message, "has too many scans", sizeof job->message - 1);
  } else if (job->dataEnded) {
    // The codec's own complaint comes from the end marker it made up; the
    // fault is the missing data.
    std::strncpy(job->message, job->inHeader ? "header is truncated" : "data ends inside the picture",
                 sizeof job->message - 1);
  } else {
    (*c->err->format_message)(c, job->message);
  }
  longjmp(job->jump, 1);
}

void onMessage(j_common_ptr c, int level) {
  if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) jobOf(c)->dataEnded = true;
}

void onProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kMaxScans) {
    jobOf(c)->tooManyScans = true;
    (*c->err->error_exit)(c);
  }
}

// Sets up the decompressor and reads the header. Called inside runJpeg's
// setjmp.
void openJpeg(JpegJob& job) {
  jpeg_create_decompress(&job.cinfo);
  job.cinfo.client_data = &job;
  job.cinfo.mem->max_memory_to_use = kMaxCodecMemory;
  job.cinfo.progress = &job.progress;
  jpeg_mem_src(&job.cinfo, job.data, static_cast<unsigned long>(job.size));
  job.inHeader = true;
  jpeg_read_header(&job.cinfo, TRUE);
  job.inHeader = false;
  if (job.dataEnded) {
    std::strncpy(job.message, "header is truncated", sizeof job.message - 1);
    longjmp(job.jump, 1);
  }
}

void prepare(JpegJob& job) {
  job.cinfo.err = jpeg_std_error(&job.errors);
  job.errors.error_exit = onError;
  job.errors.emit_message = onMessage;
  job.progress.progress_monitor = onProgress;
  job.cinfo.client_data = &job;
}

// Adobe files store CMYK inverted; the others as plain ink amounts.
inline uint8_t inkToRgb(uint8_t c, uint8_t k, bool inverted) {
  if (inverted) return static_cast<uint8_t>((c * k + 127) / 255);
  return static_cast<uint8_t>(((255 - c) * (255 - k) + 127) / 255);
}

bool runProbe(JpegJob& job) {
  if (setjmp(job.jump)) return false;
  openJpeg(job);
  return true;
}

bool runJpeg(JpegJob& job) {
  if (setjmp(job.jump)) return false;
  openJpeg(job);
  jpeg_decompress_struct& ci = job.cinfo;
  const bool cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
  ci.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // The smallest DCT scale whose output still covers the target.
  int m = 1;
  for (; m <= 8; ++m) {
    ci.scale_num = static_cast<unsigned>(m);
    ci.scale_denom = 8;
    jpeg_calc_output_dimensions(&ci);
    if (ci.output_width >= static_cast<JDIMENSION>(job.width) &&
        ci.output_height >= static_cast<JDIMENSION>(job.height)) {
      break;
    }
  }
  if (m > 8) {
    m = 8;
    ci.scale_num = 8;
    jpeg_calc_output_dimensions(&ci);
  }
  int denom = 8;
  while (m % 2 == 0 && denom > 1) {
    m /= 2;
    denom /= 2;
  }
  job.report->scaleNum = m;
  job.report->scaleDenom = denom;
  jpeg_start_decompress(&ci);
  const int32_t w = static_cast<int32_t>(ci.output_width);
  const int32_t h = static_cast<int32_t>(ci.output_height);
  job.report->decodedWidth = w;
  job.report->decodedHeight = h;
  const int components = ci.output_components;
  if ((components != 3 && components != 4) || (components == 4) != cmyk) {
    std::strncpy(job.message, "has an unexpected colour layout", sizeof job.message - 1);
    return false;
  }
  if (!job.resampler.init(w, h, job.width, job.height, 3, job.out) ||
      !job.row.allocate(static_cast<size_t>(w) * components) ||
      !job.rgb.allocate(static_cast<size_t>(w) * 3)) {
    std::strncpy(job.message, "out of memory", sizeof job.message - 1);
    return false;
  }
  const bool inverted = ci.saw_Adobe_marker;
  while (ci.output_scanline < ci.output_height) {
    JSAMPROW rowPtr = job.row.data();
    if (jpeg_read_scanlines(&ci, &rowPtr, 1) != 1 || job.dataEnded) {
      std::strncpy(job.message, "data ends inside the picture", sizeof job.message - 1);
      return false;
    }
    if (cmyk) {
      const uint8_t* s = job.row.data();
      uint8_t* d = job.rgb.data();
      for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
        d[0] = inkToRgb(s[0], s[3], inverted);
        d[1] = inkToRgb(s[1], s[3], inverted);
        d[2] = inkToRgb(s[2], s[3], inverted);
      }
      job.resampler.pushRow(job.rgb.data());
    } else {
      job.resampler.pushRow(job.row.data());
    }
  }
  return job.resampler.complete();
}

}  // namespace

bool probeJpeg(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error) {
  JpegJob job;
  job.data = bytes;
  job.size = size;
  prepare(job);
  const bool ok = runProbe(job);
  const uint64_t w = job.cinfo.image_width;
  const uint64_t h = job.cinfo.image_height;
  jpeg_destroy_decompress(&job.cinfo);
  if (!ok) return fail(error, kFormat, job.message[0] ? job.message : "header is damaged");
  if (!sizeAcceptable(w, h, kFormat, error)) return false;
  info->width = static_cast<int32_t>(w);
  info->height = static_cast<int32_t>(h);
  info->hasAlpha = false;
  return true;
}

bool decodeJpeg(const uint8_t* bytes, size_t size, const ImageInfo& info, int32_t width,
                int32_t height, uint8_t* out, DecodeReport* report, std::string* error) {
  JpegJob job;
  job.data = bytes;
  job.size = size;
  job.width = width;
  job.height = height;
  job.out = out;
  job.report = report;
  prepare(job);
  bool ok = runJpeg(job);
  if (ok && (static_cast<int32_t>(job.cinfo.image_width) != info.width ||
             static_cast<int32_t>(job.cinfo.image_height) != info.height)) {
    ok = false;
    std::strncpy(job.message, "header changed between reads", sizeof job.message - 1);
  }
  jpeg_destroy_decompress(&job.cinfo);
  if (!ok) return fail(error, kFormat, job.message[0] ? job.message : "data is damaged");
  return true;
}

}  // namespace lumo::platform::imaging
