// Picture loading on arbitrary file contents: the bytes are written to a
// file and loaded at their own size and fitted into a box, as covers and
// tag pictures are. A load either fails with an empty surface or gives a
// surface of the promised size.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/image_loader.h"
#include "platform/imaging/codec_image_decoder.h"
#include "platform/text_codec.h"

namespace {

// The real decoder, installed for the whole run.
const auto gDecoder = lumo::platform::makeCodecImageDecoder();
const lumo::platform::Service<lumo::platform::ImageDecoder>::Override gDecoderInstalled(*gDecoder);

const std::string& tempPath() {
  static const std::string path = [] {
    std::string p = "/tmp/lumo_fuzz_image_" + std::to_string(getpid());
    std::atexit([] { std::remove(tempPath().c_str()); });
    return p;
  }();
  return path;
}

void check(int ok, const lumo::Surface& s) {
  if (!ok) {
    if (s.width != 0 || s.height != 0 || s.hasAlpha) std::abort();
    return;
  }
  if (s.width <= 0 || s.height <= 0 || !s.pixels) std::abort();
  if (s.hasAlpha && !s.alpha) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(tempPath().c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  static const std::u16string path = lumo::platform::fromNativePath(tempPath());
  static lumo::Display display;
  display.memWidth = 64;
  display.memHeight = 48;

  lumo::Surface s;
  check(lumo::loadImage(s, display, path.c_str(), lumo::kFitNatural, 0, 0), s);
  check(lumo::loadImage(s, display, path.c_str(), lumo::kFitInside, 40, 30), s);
  check(lumo::loadImage(s, display, path.c_str(), lumo::kFitInside, 0, 0), s);
  return 0;
}
