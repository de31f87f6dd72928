// fontconfig queries: the main face ("Tahoma", else "DejaVu Sans") and, per
// code point, a scalable fallback font that has the glyph. Results of the
// fallback search are remembered per code point and weight.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace lumo::platform::fonts {

// Where Debian's fonts-wine puts Wine's Tahoma; fontconfig does not search it.
inline constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";

struct FaceRef {
  std::string file;
  int index = 0;
  bool embolden = false;  // the font has no bold face: thicken the outlines
  std::string family;
};

class FontLookup {
 public:
  FontLookup() = default;
  ~FontLookup();
  FontLookup(const FontLookup&) = delete;
  FontLookup& operator=(const FontLookup&) = delete;

  // Loads the configuration and adds the Wine font folder; false when
  // fontconfig cannot be set up.
  bool init();

  // The main face for the weight (regular up to 500, else bold).
  bool mainFace(bool bold, FaceRef* out);

  // A fallback font holding the code point, or null when none has it. The
  // result stays valid for the lookup's lifetime.
  const FaceRef* fallbackFor(char32_t codePoint, bool bold);

 private:
  bool refOf(FcPattern* pattern, FcPattern* font, FaceRef* out);

  FcConfig* config_ = nullptr;
  std::vector<FaceRef> fallbacks_;
  std::unordered_map<uint64_t, int> fallbackOf_;  // (code point, bold) → index or -1
};

}  // namespace lumo::platform::fonts
