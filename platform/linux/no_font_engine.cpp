// The font engine that answers while none is installed: it opens no font,
// so text is not drawn (the text renderer's "nothing to draw from").
#include "platform/font_engine.h"

namespace lumo::platform {

namespace {

class NoFontEngine : public FontEngine {
 public:
  Font* openFont(int32_t, int32_t) override { return nullptr; }
};

}  // namespace

template <>
FontEngine& fallbackService<FontEngine>() {
  static FontEngine* const fallback = new NoFontEngine;
  return *fallback;
}

}  // namespace lumo::platform
