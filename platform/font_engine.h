// Fonts: the one typeface "Tahoma" at a cell height and weight, with
// glyph metrics and 8-bit coverage bitmaps for the text renderer.
//
// The back end (FreeType + fontconfig) finds "Tahoma" (Wine's, from its font
// folder), else DejaVu Sans. Weights up to 500 use the regular face, heavier
// ones the bold face. A code point the face lacks is taken from a fallback
// font that has it (looked up once per code point and remembered), so
// Cyrillic, Greek and CJK text shows.
//
// Sizes follow a LOGFONT height: positive = cell height in pixels (ascent +
// descent of the face), negative = character (em) height in pixels.
//
// Ownership: fonts belong to the engine and stay valid until it is
// destroyed; a GlyphBitmap stays valid until the next call on its Font.
// Thread safety: UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/service.h"

namespace lumo::platform {

struct FontMetrics {
  int32_t ascent = 0;   // pixels above the baseline
  int32_t descent = 0;  // pixels below it
  int32_t height = 0;   // ascent + descent: the line height
};

// A rendered glyph: rows of 8-bit coverage (0 = background, 255 = full).
struct GlyphBitmap {
  const uint8_t* coverage = nullptr;
  int32_t width = 0;
  int32_t rows = 0;
  int32_t pitch = 0;  // bytes between rows
  int32_t left = 0;   // from the pen position to the bitmap's left edge
  int32_t top = 0;    // from the baseline up to the bitmap's top row
};

class Font {
 public:
  virtual ~Font() = default;
  virtual FontMetrics metrics() const = 0;
  // Family name of the main face ("Tahoma", or the fallback's).
  virtual std::string familyName() const = 0;
  // Pen advance of the code point in whole pixels (the face that draws it).
  virtual int32_t advance(char32_t codePoint) = 0;
  // Renders the code point; false when there is nothing to draw (a space).
  // The coverage stays valid until the next call on this font.
  virtual bool glyph(char32_t codePoint, GlyphBitmap* out) = 0;
  // True when the main face or a fallback font has the code point.
  virtual bool hasGlyph(char32_t codePoint) = 0;
};

class FontEngine {
 public:
  virtual ~FontEngine() = default;
  // The typeface at `height` (LOGFONT sense, see above) and `weight`
  // (400..700). Null when no font can be opened or the height is 0 or
  // beyond 1000 pixels.
  [[nodiscard]] virtual Font* openFont(int32_t height, int32_t weight) = 0;
};

// The process-wide engine. The program installs the FreeType engine
// (platform/fonts/); while none is installed, the fallback opens no font.
template <>
FontEngine& fallbackService<FontEngine>();
inline FontEngine& fontEngine() { return Service<FontEngine>::get(); }

}  // namespace lumo::platform
