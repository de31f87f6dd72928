// The codec decoder: one table of the codecs, keyed by the format that
// sniffImageFormat() (platform/linux/image_format.cpp, the contract's own
// table of leading bytes) recognises.
#include "platform/imaging/codec_image_decoder.h"

#include "platform/imaging/codecs.h"

namespace lumo::platform {

namespace imaging {

bool fail(std::string* error, const char* format, const char* fault) {
  if (error) {
    error->assign(format);
    error->append(": ");
    error->append(fault);
  }
  // The constant result lets a caller report a fault and leave in one statement.
  return false;
}

bool sizeAcceptable(uint64_t width, uint64_t height, const char* format, std::string* error) {
  if (width == 0 || height == 0) return fail(error, format, "picture has no pixels");
  // Testing each side first keeps the product from wrapping: 2^32 × 2^32 would come out as 0 in 64
  // bits and pass. 4096 × 4096 is exactly the limit and is accepted.
  if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels) {
    return fail(error, format, "picture is too large");
  }
  return true;
}

namespace {

struct Codec {
  ImageFormat format;
  ProbeFn probe;
  DecodeFn decode;
};

constexpr Codec kCodecs[] = {
    {ImageFormat::Png, probePng, decodePng},
    {ImageFormat::Jpeg, probeJpeg, decodeJpeg},
    {ImageFormat::Bmp, probeBmp, decodeBmp},
};

// Unknown has no table entry and so gives null, which probe() and decode() turn into an error.
const Codec* codecFor(ImageFormat format) {
  for (const Codec& c : kCodecs) {
    if (c.format == format) return &c;
  }
  return nullptr;
}

// Holds no state between calls: what decode() needs to know from probe() travels in the ImageInfo.
class CodecImageDecoder : public ImageDecoder {
 public:
  bool probe(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error) override {
    *info = ImageInfo{};
    const Codec* codec = codecFor(sniffImageFormat(bytes, size));
    if (!codec) return fail(error, "image", "format not recognised");
    if (!codec->probe(bytes, size, info, error)) return false;
    // Set only once the codec has accepted the header, since decode() picks its codec by this
    // field.
    info->format = codec->format;
    return true;
  }

  bool decode(const uint8_t* bytes, size_t size, const ImageInfo& info, int32_t width,
              int32_t height, uint8_t* out, DecodeReport* report, std::string* error) override {
    DecodeReport local;
    // The codecs write to the report without a null check, so a local one stands in when the
    // caller gives none.
    DecodeReport* r = report ? report : &local;
    *r = DecodeReport{};
    const Codec* codec = codecFor(info.format);
    if (!codec) return fail(error, "image", "format not recognised");
    // Sides below 1 are ruled out before the casts, which would turn a negative value into a huge
    // one. Two positive 32-bit sides cannot overflow the 64-bit product.
    if (width < 1 || height < 1 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxImagePixels) {
      return fail(error, imageFormatName(info.format), "target size is not usable");
    }
    return codec->decode(bytes, size, info, width, height, out, r, error);
  }
};

}  // namespace
}  // namespace imaging

std::unique_ptr<ImageDecoder> makeCodecImageDecoder() {
  return std::make_unique<imaging::CodecImageDecoder>();
}

}  // namespace lumo::platform
