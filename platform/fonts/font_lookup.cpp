/*
 * Asks fontconfig which font file to load, either as the main face for a weight or as a substitute
 * for a single code point. Both searches build a pattern, let fontconfig rank the fonts against it
 * and pass the chosen one to refOf(), which copies the answer into a FaceRef. They share config_,
 * which init() loads on first need and the destructor destroys.
 */
#include "platform/fonts/font_lookup.h"

namespace lumo::platform::fonts {

namespace {

// The family names, first choice first.
const char* const kFamilies[] = {"Tahoma", "DejaVu Sans"};

int fcWeight(bool bold) { return bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR; }

}  // namespace

FontLookup::~FontLookup() {
  if (config_) FcConfigDestroy(config_);
}

bool FontLookup::init() {
  if (config_) return true;
  // This configuration is separate from fontconfig's current one, so each later call has to be
  // given config_ to see the folder added below.
  config_ = FcInitLoadConfigAndFonts();
  if (!config_) return false;
  // A missing folder simply adds nothing; DejaVu Sans stands in then.
  FcConfigAppFontAddDir(config_, reinterpret_cast<const FcChar8*>(kWineFontFolder));
  return true;
}

bool FontLookup::refOf(FcPattern* pattern, FcPattern* font, FaceRef* out) {
  // Merges the request with the font found and applies the configuration's font rules, which can
  // set FC_EMBOLDEN when bold was asked for and the font has only a regular face.
  FcPattern* prepared = FcFontRenderPrepare(config_, pattern, font);
  if (!prepared) return false;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  FcBool embolden = FcFalse;
  bool ok = FcPatternGetString(prepared, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    FcPatternGetInteger(prepared, FC_INDEX, 0, &index);
    FcPatternGetBool(prepared, FC_EMBOLDEN, 0, &embolden);
    // The strings belong to prepared, so they are copied before it is destroyed.
    out->file = reinterpret_cast<const char*>(file);
    out->index = index;
    out->embolden = embolden == FcTrue;
    out->family = FcPatternGetString(prepared, FC_FAMILY, 0, &family) == FcResultMatch && family
                      ? reinterpret_cast<const char*>(family)
                      : "";
  }
  FcPatternDestroy(prepared);
  return ok;
}

bool FontLookup::mainFace(bool bold, FaceRef* out) {
  if (!init()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  for (const char* family : kFamilies) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight(bold));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions have to run before the match: they apply the configuration's rules and fill
  // in the defaults that matching relies on.
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The match yields the closest font even when neither family is installed, so success does not
  // mean that a listed family was found; out->family tells which one was.
  FcPattern* font = FcFontMatch(config_, pattern, &result);
  bool ok = false;
  if (font) {
    ok = refOf(pattern, font, out);
    FcPatternDestroy(font);
  }
  FcPatternDestroy(pattern);
  return ok;
}

const FaceRef* FontLookup::fallbackFor(char32_t codePoint, bool bold) {
  // The lowest bit holds the weight, so regular and bold are remembered apart: 'A' (65) gives 130
  // for regular and 131 for bold.
  const uint64_t key = (static_cast<uint64_t>(codePoint) << 1) | (bold ? 1 : 0);
  if (auto it = fallbackOf_.find(key); it != fallbackOf_.end()) {
    // A negative index is a remembered miss, which spares another sort of the installed fonts.
    return it->second < 0 ? nullptr : &fallbacks_[static_cast<size_t>(it->second)];
  }
  int found = -1;
  FcPattern* pattern = init() ? FcPatternCreate() : nullptr;
  FcCharSet* wanted = pattern ? FcCharSetCreate() : nullptr;
  if (wanted) {
    FcCharSetAddChar(wanted, codePoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight(bold));
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The set is ordered by closeness to the pattern, so the first font that passes the tests
    // below is the nearest usable one.
    FcFontSet* set = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
    for (int i = 0; set && i < set->nfont && found < 0; ++i) {
      FcPattern* font = set->fonts[i];
      FcBool scalable = FcFalse;
      FcCharSet* has = nullptr;
      if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
      // Sorting only prefers fonts that cover the character, so coverage is checked for each. The
      // set in has belongs to the font and is not destroyed here.
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
          !FcCharSetHasChar(has, codePoint)) {
        continue;
      }
      FaceRef ref;
      if (!refOf(pattern, font, &ref)) continue;
      // Many code points lead to the same font; sharing its entry keeps one FaceRef for each
      // combination of file, index and embolden.
      for (size_t k = 0; k < fallbacks_.size(); ++k) {
        if (fallbacks_[k].file == ref.file && fallbacks_[k].index == ref.index &&
            fallbacks_[k].embolden == ref.embolden) {
          found = static_cast<int>(k);
        }
      }
      if (found < 0) {
        fallbacks_.push_back(ref);
        found = static_cast<int>(fallbacks_.size() - 1);
      }
    }
    if (set) FcFontSetDestroy(set);
    FcCharSetDestroy(wanted);
  }
  if (pattern) FcPatternDestroy(pattern);
  fallbackOf_[key] = found;
  return found < 0 ? nullptr : &fallbacks_[static_cast<size_t>(found)];
}

}  // namespace lumo::platform::fonts
