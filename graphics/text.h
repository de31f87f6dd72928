// Text rendered once into a Surface, then drawn like any picture (normally
// keyed, so that the background colour becomes transparent).
//
// UI thread only.
#pragma once

#include <cstdint>

#include "graphics/display.h"
#include "graphics/surface.h"

namespace lumo {

// Format flags (those of the platform's text-drawing call).
inline constexpr uint32_t kTextLeftTop = 0x00;
inline constexpr uint32_t kTextCentre = 0x01;
inline constexpr uint32_t kTextWordBreak = 0x10;
inline constexpr uint32_t kTextSingleLine = 0x20;
inline constexpr uint32_t kTextNoPrefix = 0x800;  // always added: '&' is drawn as '&'

// How renderText draws: the "Tahoma" face at `fontHeight` (positive: cell
// height in pixels) and `weight` (400, 500, 700), textColour on
// background (both 0x00BBGGRR), the format flags above, and the box:
// with wrapToScreen the width of userScreenSize() widened by extraWidth,
// otherwise the extent of the whole string.
struct TextStyle {
  int32_t fontHeight = 0;
  int32_t weight = 400;
  uint32_t textColour = 0xFFFFFF;
  uint32_t format = 0;
  bool wrapToScreen = false;
  int32_t extraWidth = 0;
  uint32_t background = 0;
};

// Renders the zero-terminated UTF-16 `text` in `style` into dst. The result
// is RGB565 without alpha. Its width is the box width (lines wrap inside it
// with kTextWordBreak); its height is the height of the drawn lines (line
// count × cell height). An empty string gives height 0 (and width 0 unless
// wrapToScreen). Returns 1, or 0 when no font could be opened or memory ran
// out.
int renderText(Surface& dst, Display& display, const char16_t* text, const TextStyle& style);

// The room a text may take on screen: at most maxLines lines (0: as many
// as it needs) in a box at most maxWidth pixels wide (0: as renderText
// makes it). With word breaks the lines wrap inside that box.
struct TextRoom {
  int32_t maxLines = 0;
  int32_t maxWidth = 0;
};

// renderText kept to `room`: a text that needs more lines, or a line wider
// than the box, is cut at a character and ends with "…" (three dots when
// no font has that mark) inside the box. A text rendered at its own extent
// (no wrapToScreen) that is cut is as wide as its widest line. Without
// limits it is renderText.
int renderTextInRoom(Surface& dst, Display& display, const char16_t* text, const TextStyle& style, TextRoom room);

// The height of one line of text in that font (its cell height), so that
// a caller can count the lines a band has room for; 0 when no font opens.
int32_t textLineHeight(int32_t fontHeight, int32_t weight);

}  // namespace lumo
