// Text layout and composition. The font engine gives advances and coverage
// bitmaps; lines are broken here the way the platform's DrawText breaks them
// (at newlines, and with word breaks at the last space that fits, or inside
// a word that alone is too wide), and the coverage is mixed over the
// background in 8 bits per channel, reduced to 5-5-5 and turned into RGB565
// by the 5-5-5 rule (blue kept, green and red moved up one bit).
#include "graphics/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/image_loader.h"
#include "platform/font_engine.h"

namespace lumo {

namespace {

struct Line {
  size_t begin = 0;
  size_t end = 0;
  int32_t width = 0;  // without trailing spaces, with the ellipsis
  bool ellipsis = false;  // the line ends with the ellipsis mark
};

// UTF-16 to code points into `out` (cleared first); a lone surrogate
// becomes U+FFFD.
void decodeUtf16(const char16_t* text, std::vector<char32_t>& out) {
  out.clear();
  for (size_t i = 0; text[i]; ++i) {
    const char32_t u = text[i];
    if (u >= 0xD800 && u < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(u);
    }
  }
}

inline bool isLineBreak(char32_t c) { return c == U'\n' || c == U'\r'; }

int32_t trimmedWidth(const std::vector<char32_t>& cps, const std::vector<int32_t>& adv,
                     size_t begin, size_t end) {
  while (end > begin && cps[end - 1] == U' ') --end;
  int32_t w = 0;
  for (size_t i = begin; i < end; ++i) w += adv[i];
  return w;
}

// The lines of the text into `lines` (cleared first).
void layoutLines(const std::vector<char32_t>& cps, const std::vector<int32_t>& adv, uint32_t format,
                 int32_t boxW, std::vector<Line>& lines) {
  lines.clear();
  const bool singleLine = (format & kTextSingleLine) != 0;
  const bool wordBreak = (format & kTextWordBreak) != 0 && !singleLine;
  const size_t n = cps.size();
  size_t i = 0;
  auto skipSpaces = [&](size_t k) {
    while (k < n && cps[k] == U' ') ++k;
    return k;
  };
  while (i < n) {
    const size_t start = i;
    size_t end = n;
    size_t next = n;
    size_t breakAt = 0;  // a space after the line's first character, 0 = none
    int32_t width = 0;
    for (size_t j = start; j < n; ++j) {
      const char32_t c = cps[j];
      if (!singleLine && isLineBreak(c)) {
        end = j;
        next = j + 1;
        if (c == U'\r' && next < n && cps[next] == U'\n') ++next;
        break;
      }
      if (wordBreak && j > start && width + adv[j] > boxW) {
        if (c == U' ') {
          end = j;
          next = skipSpaces(j);
        } else if (breakAt > start) {
          end = breakAt;
          next = skipSpaces(breakAt);
        } else {
          end = j;  // one word wider than the box: break inside it
          next = j;
        }
        break;
      }
      if (wordBreak && c == U' ' && j > start) breakAt = j;
      width += adv[j];
    }
    lines.push_back({start, end, trimmedWidth(cps, adv, start, end)});
    i = next;
  }
}

// The mark that ends a cut line: "…", or "..." when no font has it.
struct Ellipsis {
  char32_t mark = U'.';
  int count = 3;
  int32_t width = 0;
};

Ellipsis ellipsisOf(platform::Font& font) {
  Ellipsis e;
  if (font.hasGlyph(U'\u2026')) {
    e.mark = U'\u2026';
    e.count = 1;
  }
  e.width = e.count * font.advance(e.mark);
  return e;
}

// Cuts `line` so that it ends with the ellipsis inside boxW: it takes the
// text from the line's start up to the next line break, as much of it as
// fits beside the mark, without trailing spaces.
void cutWithEllipsis(Line& line, const std::vector<char32_t>& cps, const std::vector<int32_t>& adv,
                     int32_t boxW, const Ellipsis& e) {
  size_t end = line.begin;
  int32_t width = 0;
  while (end < cps.size() && !isLineBreak(cps[end]) && width + adv[end] + e.width <= boxW) {
    width += adv[end];
    ++end;
  }
  line.end = end;
  line.width = trimmedWidth(cps, adv, line.begin, end) + e.width;
  while (line.end > line.begin && cps[line.end - 1] == U' ') --line.end;
  line.ellipsis = true;
}

// Keeps the lines to the room given: at most room.maxLines (the last one
// kept then ends with the ellipsis, as the text goes on), and every line
// wider than the box cut with it too.
void fitLines(std::vector<Line>& lines, const std::vector<char32_t>& cps, const std::vector<int32_t>& adv,
              int32_t boxW, TextRoom room, const Ellipsis& e) {
  const bool cutByLines = room.maxLines > 0 && lines.size() > static_cast<size_t>(room.maxLines);
  if (cutByLines) lines.resize(static_cast<size_t>(room.maxLines));
  for (size_t i = 0; i < lines.size(); ++i) {
    if ((cutByLines && i + 1 == lines.size()) || lines[i].width > boxW) cutWithEllipsis(lines[i], cps, adv, boxW, e);
  }
}

// Lays one glyph's coverage into the canvas, keeping the larger value where
// glyphs overlap; clipped to the canvas.
void blitCoverage(const platform::GlyphBitmap& g, int32_t x0, int32_t y0, uint8_t* canvas,
                  int32_t w, int32_t h) {
  const int32_t left = x0 < 0 ? -x0 : 0;
  const int32_t top = y0 < 0 ? -y0 : 0;
  const int32_t right = x0 + g.width > w ? w - x0 : g.width;
  const int32_t bottom = y0 + g.rows > h ? h - y0 : g.rows;
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* s = g.coverage + static_cast<size_t>(y) * g.pitch;
    uint8_t* d = canvas + static_cast<size_t>(y0 + y) * w + x0;
    for (int32_t x = left; x < right; ++x) {
      if (s[x] > d[x]) d[x] = s[x];
    }
  }
}

// Pixel for each coverage value: text over background per channel in 8 bits,
// then 5-5-5, then RGB565.
void buildPalette(uint32_t text, uint32_t background, uint16_t* palette) {
  const int fg[3] = {static_cast<int>(text & 0xFF), static_cast<int>((text >> 8) & 0xFF),
                     static_cast<int>((text >> 16) & 0xFF)};
  const int bg[3] = {static_cast<int>(background & 0xFF),
                     static_cast<int>((background >> 8) & 0xFF),
                     static_cast<int>((background >> 16) & 0xFF)};
  for (int cov = 0; cov < 256; ++cov) {
    int c[3];
    for (int k = 0; k < 3; ++k) {
      const int diff = (fg[k] - bg[k]) * cov;
      c[k] = bg[k] + (diff >= 0 ? (diff + 127) / 255 : -((-diff + 127) / 255));
    }
    const uint32_t p555 = (static_cast<uint32_t>(c[0] >> 3) << 10) |
                          (static_cast<uint32_t>(c[1] >> 3) << 5) |
                          static_cast<uint32_t>(c[2] >> 3);
    palette[cov] = static_cast<uint16_t>((p555 & 0x1F) | ((p555 >> 5) << 6));
  }
}

// The working buffers of one text, kept from call to call: they only grow,
// so that drawing the same texts again (the time, the list rows) allocates
// nothing. Text is rendered on the UI thread only, so one set serves; it is
// a plain static, not thread_local, because registering a thread_local's
// destructor takes the dynamic loader's lock, which the player's start
// holds for a long while as it opens libmpv on its own thread.
struct TextScratch {
  std::vector<char32_t> cps;
  std::vector<int32_t> adv;
  std::vector<Line> lines;
  std::vector<uint8_t> canvas;
};

}  // namespace

int renderText(Surface& dst, Display& display, const char16_t* text, const TextStyle& style) {
  return renderTextInRoom(dst, display, text, style, TextRoom{});
}

int32_t textLineHeight(int32_t fontHeight, int32_t weight) {
  platform::Font* font = platform::fontEngine().openFont(fontHeight, weight);
  return font ? font->metrics().height : 0;
}

int renderTextInRoom(Surface& dst, Display& display, const char16_t* text, const TextStyle& style, TextRoom room) {
  const auto [fontHeight, weight, textColour, styleFormat, wrapToScreen, extraWidth, background] = style;
  uint32_t format = styleFormat;
  platform::Font* font = platform::fontEngine().openFont(fontHeight, weight);
  if (!font) return 0;
  format |= kTextNoPrefix;
  static TextScratch scratch;
  std::vector<char32_t>& cps = scratch.cps;
  decodeUtf16(text ? text : u"", cps);
  std::vector<int32_t>& adv = scratch.adv;
  adv.resize(cps.size());
  int32_t extent = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    adv[i] = cps[i] < 0x20 ? 0 : font->advance(cps[i]);
    extent += adv[i];
  }

  int32_t boxW = extent;
  if (wrapToScreen) boxW = userScreenSize(display).width + extraWidth;
  const bool narrowed = room.maxWidth > 0 && boxW > room.maxWidth;
  if (narrowed) boxW = room.maxWidth;
  if (boxW < 0) boxW = 0;

  std::vector<Line>& lines = scratch.lines;
  lines.clear();
  if (boxW > 0) layoutLines(cps, adv, format, boxW, lines);
  const bool fitted = room.maxLines > 0 || room.maxWidth > 0;
  const Ellipsis ellipsis = fitted ? ellipsisOf(*font) : Ellipsis{};
  if (fitted) fitLines(lines, cps, adv, boxW, room, ellipsis);
  if (narrowed && !wrapToScreen) {
    // A text of its own extent keeps it: as wide as its widest line.
    int32_t widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    boxW = widest;
  }
  const platform::FontMetrics m = font->metrics();
  const int64_t height64 = static_cast<int64_t>(lines.size()) * m.height;
  if (height64 > 0x7FFFFFFF ||
      static_cast<uint64_t>(boxW) * static_cast<uint64_t>(height64) > (uint64_t{1} << 28)) {
    return 0;
  }
  const int32_t height = static_cast<int32_t>(height64);
  dst.width = boxW;
  const size_t count = static_cast<size_t>(boxW) * static_cast<size_t>(height);

  std::vector<uint8_t>& canvas = scratch.canvas;
  canvas.assign(count, 0);
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    int32_t x = 0;
    if (format & kTextCentre) x = (boxW - line.width) / 2;
    const int32_t baseline = static_cast<int32_t>(li) * m.height + m.ascent;
    for (size_t i = line.begin; i < line.end; ++i) {
      platform::GlyphBitmap g;
      if (cps[i] >= 0x20 && font->glyph(cps[i], &g)) {
        blitCoverage(g, x + g.left, baseline - g.top, canvas.data(), boxW, height);
      }
      x += adv[i];
    }
    for (int k = 0; line.ellipsis && k < ellipsis.count; ++k) {
      platform::GlyphBitmap g;
      if (font->glyph(ellipsis.mark, &g)) blitCoverage(g, x + g.left, baseline - g.top, canvas.data(), boxW, height);
      x += ellipsis.width / ellipsis.count;
    }
  }

  if (!reserveSurface(dst, boxW, height, false)) return 0;
  dst.hasAlpha = false;
  uint16_t palette[256];
  buildPalette(textColour, background, palette);
  for (size_t i = 0; i < count; ++i) dst.pixels[i] = palette[canvas[i]];
  return 1;
}

}  // namespace lumo
