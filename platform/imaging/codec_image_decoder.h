// The picture decoder on libpng, libjpeg-turbo and the program's own BMP
// reader, chosen by the data's leading bytes (platform/image_decoder.h).
// The composition root installs it; tests that decode real pictures
// install it themselves.
#pragma once

#include <memory>

#include "platform/image_decoder.h"

namespace lumo::platform {

std::unique_ptr<ImageDecoder> makeCodecImageDecoder();

}  // namespace lumo::platform
