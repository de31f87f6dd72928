// FreeType glyphs for the font engine. Faces are sized so that a LOGFONT
// height becomes the same cell height as on the platform: the cell is the
// face's Windows ascent + descent (OS/2 usWinAscent/usWinDescent, else the
// face's ascender and descender).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fonts/freetype_font_engine.h"
#include "platform/fonts/font_lookup.h"

namespace lumo::platform {

namespace fonts {

namespace {

constexpr int32_t kMaxHeight = 1000;
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

struct CellSize {
  int32_t ascent = 0;
  int32_t height = 0;
};

// Sets the face's size for a LOGFONT height; false for a face that cannot
// be scaled.
bool sizeFace(FT_Face face, int32_t height, CellSize* cell) {
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return false;
  int64_t ascent = face->ascender;
  int64_t descent = -static_cast<int64_t>(face->descender);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  int64_t cellUnits = ascent + descent;
  if (cellUnits <= 0) {
    cellUnits = face->units_per_EM;
    ascent = cellUnits * 4 / 5;
  }
  const int64_t upem = face->units_per_EM;
  int64_t ppem26;  // pixels per em in 26.6 fixed point
  int64_t cellPx;
  if (height > 0) {
    cellPx = height;
    ppem26 = (static_cast<int64_t>(height) * upem * 64 + cellUnits / 2) / cellUnits;
  } else {
    ppem26 = static_cast<int64_t>(-height) * 64;
    cellPx = (static_cast<int64_t>(-height) * cellUnits + upem / 2) / upem;
  }
  if (ppem26 < 1) ppem26 = 1;
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(ppem26), 72, 72) != 0) return false;
  cell->height = static_cast<int32_t>(cellPx);
  cell->ascent = static_cast<int32_t>((cellPx * ascent + cellUnits / 2) / cellUnits);
  return true;
}

class FtFont : public Font {
 public:
  FtFont(FT_Library library, FontLookup* lookup, int32_t height, bool bold)
      : library_(library), lookup_(lookup), height_(height), bold_(bold) {}

  ~FtFont() override {
    for (Face& f : faces_) FT_Done_Face(f.face);
  }

  // Opens the main face; false when none can be opened.
  bool open() {
    FaceRef ref;
    if (!lookup_->mainFace(bold_, &ref)) return false;
    CellSize cell;
    if (openFace(ref, &cell) < 0) return false;
    metrics_.ascent = cell.ascent;
    metrics_.height = cell.height;
    metrics_.descent = cell.height - cell.ascent;
    family_ = ref.family;
    return true;
  }

  FontMetrics metrics() const override { return metrics_; }
  std::string familyName() const override { return family_; }

  int32_t advance(char32_t cp) override {
    if (auto it = advances_.find(cp); it != advances_.end()) return it->second;
    int32_t value = 0;
    const auto [face, glyphIndex] = faceFor(cp);
    if (face && load(*face, glyphIndex)) {
      value = static_cast<int32_t>((face->face->glyph->advance.x + 32) >> 6);
    }
    advances_.emplace(cp, value);
    return value;
  }

  // Rendered glyphs are kept (up to kMaxCachedGlyphs a font): FreeType
  // allocates while it loads and renders, and the same texts are drawn
  // again and again (the time, list rows scrolling back into view).
  bool glyph(char32_t cp, GlyphBitmap* out) override {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) {
      *out = it->second.bitmap;
      out->coverage = it->second.coverage.data();
      return it->second.drawn;
    }
    CachedGlyph rendered;
    rendered.drawn = render(cp, &rendered.bitmap);
    if (glyphs_.size() >= kMaxCachedGlyphs) {
      *out = rendered.bitmap;
      return rendered.drawn;
    }
    if (rendered.drawn) {
      const GlyphBitmap& b = rendered.bitmap;
      rendered.coverage.assign(b.coverage, b.coverage + static_cast<size_t>(b.rows) * b.pitch);
    }
    CachedGlyph& kept = glyphs_.emplace(cp, std::move(rendered)).first->second;
    *out = kept.bitmap;
    out->coverage = kept.coverage.data();
    return kept.drawn;
  }

  bool hasGlyph(char32_t cp) override { return faceFor(cp).second != 0; }

 private:
  struct Face {
    FaceRef ref;
    FT_Face face = nullptr;
  };

  int openFace(const FaceRef& ref, CellSize* cell) {
    FT_Face face = nullptr;
    if (FT_New_Face(library_, ref.file.c_str(), ref.index, &face) != 0) return -1;
    CellSize local;
    if (!sizeFace(face, height_, cell ? cell : &local)) {
      FT_Done_Face(face);
      return -1;
    }
    faces_.push_back(Face{ref, face});
    return static_cast<int>(faces_.size() - 1);
  }

  // The glyph rendered by FreeType; `out->coverage` lies in the glyph
  // slot, valid until the next load.
  bool render(char32_t cp, GlyphBitmap* out) {
    const auto [face, glyphIndex] = faceFor(cp);
    if (!face || !load(*face, glyphIndex)) return false;
    FT_GlyphSlot slot = face->face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return false;
    const FT_Bitmap& b = slot->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.pitch < 0 || !b.buffer) return false;
    out->coverage = b.buffer;
    out->width = static_cast<int32_t>(b.width);
    out->rows = static_cast<int32_t>(b.rows);
    out->pitch = b.pitch;
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    return out->width > 0 && out->rows > 0;
  }

  bool load(Face& face, FT_UInt glyphIndex) {
    if (FT_Load_Glyph(face.face, glyphIndex, kLoadFlags) != 0) return false;
    if (face.ref.embolden) FT_GlyphSlot_Embolden(face.face->glyph);
    return true;
  }

  // The face that draws the code point and its glyph index; the main face's
  // missing-glyph shape when no font has it.
  std::pair<Face*, FT_UInt> faceFor(char32_t cp) {
    if (faces_.empty()) return {nullptr, 0};
    if (auto it = faceOf_.find(cp); it != faceOf_.end()) {
      Face& f = faces_[static_cast<size_t>(it->second)];
      return {&f, FT_Get_Char_Index(f.face, cp)};
    }
    int chosen = 0;
    FT_UInt index = FT_Get_Char_Index(faces_[0].face, cp);
    for (size_t i = 1; index == 0 && i < faces_.size(); ++i) {
      if (FT_UInt k = FT_Get_Char_Index(faces_[i].face, cp)) {
        chosen = static_cast<int>(i);
        index = k;
      }
    }
    if (index == 0) {
      if (const FaceRef* ref = lookup_->fallbackFor(cp, bold_)) {
        int at = -1;
        for (size_t i = 0; i < faces_.size() && at < 0; ++i) {
          if (faces_[i].ref.file == ref->file && faces_[i].ref.index == ref->index) {
            at = static_cast<int>(i);
          }
        }
        if (at < 0) at = openFace(*ref, nullptr);
        if (at >= 0) {
          if (FT_UInt k = FT_Get_Char_Index(faces_[static_cast<size_t>(at)].face, cp)) {
            chosen = at;
            index = k;
          }
        }
      }
    }
    faceOf_.emplace(cp, chosen);
    return {&faces_[static_cast<size_t>(chosen)], index};
  }

  FT_Library library_;
  FontLookup* lookup_;
  int32_t height_;
  bool bold_;
  std::vector<Face> faces_;  // [0] is the main face
  std::unordered_map<char32_t, int> faceOf_;
  std::unordered_map<char32_t, int32_t> advances_;
  struct CachedGlyph {
    GlyphBitmap bitmap;             // coverage points into `coverage`
    std::vector<uint8_t> coverage;  // rows × pitch bytes
    bool drawn = false;             // what glyph() answers for it
  };
  static constexpr size_t kMaxCachedGlyphs = 1024;  // about 0.5 MiB at list-row size
  std::unordered_map<char32_t, CachedGlyph> glyphs_;
  FontMetrics metrics_;
  std::string family_;
};

class FreeTypeFontEngine : public FontEngine {
 public:
  ~FreeTypeFontEngine() override {
    fonts_.clear();
    if (library_) FT_Done_FreeType(library_);
  }

  Font* openFont(int32_t height, int32_t weight) override {
    if (height == 0 || height > kMaxHeight || height < -kMaxHeight) return nullptr;
    const bool bold = weight > 500;
    const auto key = std::make_pair(height, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
    if (!library_ && FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return nullptr;
    }
    if (!lookup_.init()) return nullptr;
    auto font = std::make_unique<FtFont>(library_, &lookup_, height, bold);
    if (!font->open()) return nullptr;
    Font* result = font.get();
    fonts_.emplace(key, std::move(font));
    return result;
  }

 private:
  FT_Library library_ = nullptr;
  FontLookup lookup_;
  std::map<std::pair<int32_t, bool>, std::unique_ptr<FtFont>> fonts_;
};

}  // namespace
}  // namespace fonts

std::unique_ptr<FontEngine> makeFreeTypeFontEngine() { return std::make_unique<fonts::FreeTypeFontEngine>(); }

}  // namespace lumo::platform
