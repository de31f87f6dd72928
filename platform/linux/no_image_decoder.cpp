// The picture decoder that answers while none is installed: every picture
// is refused with an error that names the reason.
#include "platform/image_decoder.h"

namespace lumo::platform {

namespace {

class NoImageDecoder : public ImageDecoder {
 public:
  bool probe(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error) override {
    *info = ImageInfo{};
    return refuse(sniffImageFormat(bytes, size), error);
  }
  bool decode(const uint8_t*, size_t, const ImageInfo& info, int32_t, int32_t, uint8_t*,
              DecodeReport*, std::string* error) override {
    return refuse(info.format, error);
  }

 private:
  static bool refuse(ImageFormat format, std::string* error) {
    if (error) *error = std::string(imageFormatName(format)) + ": no image decoder is installed";
    return false;
  }
};

}  // namespace

template <>
ImageDecoder& fallbackService<ImageDecoder>() {
  static ImageDecoder* const fallback = new NoImageDecoder;
  return *fallback;
}

}  // namespace lumo::platform
