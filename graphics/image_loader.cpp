/*
 * Turns a picture file or the display's back buffer into RGB565 pixels in a Surface. A file passes
 * through three buffers: its raw bytes, the decoded 8-bit rows at the final size, and the
 * Surface's 16-bit pixels with an optional alpha plane. The target size is settled between probing
 * and decoding, so scaling is left to the decoder. The Surface is emptied before the first step
 * that can fail and gets its new size only after decoding has succeeded, so a failed load leaves
 * it 0 × 0.
 */
#include "graphics/image_loader.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/log.h"
#include "platform/files.h"
#include "platform/image_decoder.h"

namespace lumo {

namespace {

// a × b / c rounded to the nearest, in 64 bits; c > 0.
int64_t mulDiv(int64_t a, int64_t b, int64_t c) {
  // Integer division truncates toward zero, so a negative product is rounded by its magnitude and
  // negated again; halves go away from zero: -7 × 1 / 2 gives -4.
  const int64_t p = a * b;
  return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

// Reads the whole file; false with *why when it cannot be opened or read,
// is empty or larger than kMaxImageFileBytes.
bool readWholeFile(const char16_t* path, std::unique_ptr<uint8_t[]>* bytes, size_t* size, std::string* why) {
  std::unique_ptr<platform::File> file = platform::fileSystem().open(
      path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
  if (!file) {
    *why = "file cannot be opened";
    return false;
  }
  const int64_t length = file->size();
  if (length <= 0) {
    *why = "file is empty";
    return false;
  }
  if (length > kMaxImageFileBytes) {
    *why = "file is larger than " + std::to_string(kMaxImageFileBytes >> 20) + " MiB";
    return false;
  }
  bytes->reset(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
  if (!*bytes) {
    *why = "out of memory for the file";
    return false;
  }
  size_t have = 0;
  // One read may deliver fewer bytes than asked for, so reading goes on until length is reached.
  // The size limit above keeps the remaining count within the 32-bit argument.
  while (have < static_cast<size_t>(length)) {
    uint32_t got = 0;
    if (!file->read(bytes->get() + have, static_cast<uint32_t>(length - have), &got)) {
      *why = "file cannot be read";
      return false;
    }
    if (got == 0) break;  // the file shrank while we read it
    have += got;
  }
  *size = have;
  if (have == 0) *why = "file is empty";
  return have > 0;
}

// 8-bit R, G, B(, A) rows to RGB565 and the 5-bit alpha plane.
void convertRgb(const uint8_t* s, uint16_t* d, size_t count) {
  for (size_t i = 0; i < count; ++i, s += 3) {
    // The low bits are dropped, not rounded: R 255, G 128, B 8 become 31, 32, 1, packed as 0xFC01.
    d[i] = static_cast<uint16_t>((s[2] >> 3) | ((s[1] >> 2) << 5) | ((s[0] >> 3) << 11));
  }
}

void convertRgba(const uint8_t* s, uint16_t* d, uint8_t* a, size_t count) {
  for (size_t i = 0; i < count; ++i, s += 4) {
    d[i] = static_cast<uint16_t>((s[2] >> 3) | ((s[1] >> 2) << 5) | ((s[0] >> 3) << 11));
    // 255 becomes 31, the largest value the plane holds.
    a[i] = static_cast<uint8_t>(s[3] >> 3);
  }
}

// Empties only the size and the alpha flag; the pixel and alpha buffers stay attached to the
// Surface.
void clearSize(Surface& s) {
  s.width = 0;
  s.height = 0;
  s.hasAlpha = false;
}

}  // namespace

FitSize fitInside(int32_t boxW, int32_t boxH, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {};
  // Full box height is tried first. A 1000 × 500 picture in a 480 × 800 box would need width 1600,
  // so the width becomes 480 and the height 500 × 480 / 1000 = 240. The comparison is made in 64
  // bits, before narrowing. A 1 × 2000 picture in that box rounds to width 0, which loadImage
  // refuses.
  const int64_t cw = mulDiv(width, boxH, height);
  if (cw >= 0 && cw <= boxW) return {static_cast<int32_t>(cw), boxH};
  return {boxW, static_cast<int32_t>(mulDiv(height, boxW, width))};
}

FitSize userScreenSize(const Display& display) { return {display.memWidth, display.memHeight}; }

int loadImage(Surface& dst, Display& display, const char16_t* path, uint32_t fitMode,
              int32_t boxW, int32_t boxH) {
  std::string why;
  const int result = loadImage(dst, display, path, fitMode, boxW, boxH, &why);
  if (result == 0 && debugLog) logLine(u"loadImage %s: %hs", path ? path : u"(back buffer)", why.c_str());
  return result;
}

int loadImage(Surface& dst, Display& display, const char16_t* path, uint32_t fitMode,
              int32_t boxW, int32_t boxH, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  why->clear();
  if (!path) {
    if (captureBackBuffer(dst, display)) return 1;
    *why = "the back buffer cannot be copied";
    return 0;
  }
  clearSize(dst);

  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!readWholeFile(path, &bytes, &size, why)) return 0;

  platform::ImageDecoder& decoder = platform::imageDecoder();
  platform::ImageInfo info;
  if (!decoder.probe(bytes.get(), size, &info, why)) return 0;

  FitSize target{info.width, info.height};
  if (fitMode == kFitInside) {
    // Only a box with both sides 0 means the screen; with a single 0 side the fit has no pixels
    // and is refused below.
    if (boxW == 0 && boxH == 0) {
      const FitSize screen = userScreenSize(display);
      boxW = screen.width;
      boxH = screen.height;
    }
    target = fitInside(boxW, boxH, info.width, info.height);
  }
  // A fit that leaves no pixel (a sliver picture, an empty box) is refused.
  const char* format = platform::imageFormatName(info.format);
  // The sides are tested first, so no negative value reaches the unsigned product. This also
  // checks the natural size, and it bounds count for the allocation below.
  if (target.width < 1 || target.height < 1 ||
      static_cast<uint64_t>(target.width) * static_cast<uint64_t>(target.height) >
          platform::kMaxImagePixels) {
    *why = std::string(format) + ": fitted into " + std::to_string(boxW) + "x" + std::to_string(boxH) +
           " the picture has no usable size";
    return 0;
  }

  const int channels = platform::decodedChannels(info);
  const size_t count = static_cast<size_t>(target.width) * static_cast<size_t>(target.height);
  // The converters step 4 bytes per pixel with alpha and 3 without, so channels has to agree with
  // info.hasAlpha.
  std::unique_ptr<uint8_t[]> decoded(new (std::nothrow) uint8_t[count * channels]);
  if (!decoded) {
    *why = std::string(format) + ": out of memory for the decoded picture";
    return 0;
  }
  if (!decoder.decode(bytes.get(), size, info, target.width, target.height, decoded.get(), nullptr, why)) {
    return 0;
  }
  // The file's bytes are released before the Surface is reserved, which lowers the peak memory
  // use.
  bytes.reset();

  if (!reserveSurface(dst, target.width, target.height, info.hasAlpha)) {
    clearSize(dst);
    *why = std::string(format) + ": out of memory for the surface";
    return 0;
  }
  dst.imagingFactory = true;
  if (info.hasAlpha) {
    convertRgba(decoded.get(), dst.pixels, dst.alpha, count);
  } else {
    convertRgb(decoded.get(), dst.pixels, count);
  }
  dst.hasAlpha = info.hasAlpha;
  return 1;
}

int captureBackBuffer(Surface& dst, Display& display) {
  clearSize(dst);
  if (!display.backBuffer || display.memWidth <= 0 || display.memHeight <= 0) return 0;
  // The single copy below takes both pictures as rows of 2-byte pixels without padding between
  // them.
  if (!reserveSurface(dst, display.memWidth, display.memHeight, false)) {
    clearSize(dst);
    return 0;
  }
  dst.hasAlpha = false;
  // The back buffer is memWidth × memHeight pixels in the panel's memory
  // order; the copy keeps that order whatever the drawing orientation.
  std::memcpy(dst.pixels, display.backBuffer,
              static_cast<size_t>(display.memWidth) * static_cast<size_t>(display.memHeight) * 2);
  return 1;
}

}  // namespace lumo
