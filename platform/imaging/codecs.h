// The codecs behind the default ImageDecoder. Each reads only the bytes it
// is given and follows the contract of ImageDecoder::probe and decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image_decoder.h"

namespace lumo::platform::imaging {

using ProbeFn = bool (*)(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error);
using DecodeFn = bool (*)(const uint8_t* bytes, size_t size, const ImageInfo& info, int32_t width,
                          int32_t height, uint8_t* out, DecodeReport* report, std::string* error);

bool probePng(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error);
bool decodePng(const uint8_t* bytes, size_t size, const ImageInfo& info, int32_t width,
               int32_t height, uint8_t* out, DecodeReport* report, std::string* error);
bool probeJpeg(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error);
bool decodeJpeg(const uint8_t* bytes, size_t size, const ImageInfo& info, int32_t width,
                int32_t height, uint8_t* out, DecodeReport* report, std::string* error);
bool probeBmp(const uint8_t* bytes, size_t size, ImageInfo* info, std::string* error);
bool decodeBmp(const uint8_t* bytes, size_t size, const ImageInfo& info, int32_t width,
               int32_t height, uint8_t* out, DecodeReport* report, std::string* error);

// Shared checks. Each sets *error (when given) to "<format>: <fault>" and
// returns false.
bool fail(std::string* error, const char* format, const char* fault);
// The stated size is usable: both sides ≥ 1 and the product ≤ kMaxImagePixels.
bool sizeAcceptable(uint64_t width, uint64_t height, const char* format, std::string* error);

}  // namespace lumo::platform::imaging
