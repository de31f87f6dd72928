// The FreeType and fontconfig font engine (see platform/font_engine.h for
// what it finds and how it sizes faces). The composition root installs it;
// tests that draw real text install it themselves.
#pragma once

#include <memory>

#include "platform/font_engine.h"

namespace lumo::platform {

std::unique_ptr<FontEngine> makeFreeTypeFontEngine();

}  // namespace lumo::platform
