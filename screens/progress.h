// The seek panel's progress display: the time texts ("1:05" elapsed at the
// left of the bar, "-3:25" remaining at its right) and the bar with its
// knob, following the play position or a seek in progress.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/surface.h"

namespace lumo {

struct ProgressDisplay {
  Surface elapsedText;    // textHeight, regular, white on black; drawn keyed
  Surface remainingText;  // the same
  // Knob x as last placed, in logical units (half-resolution at scale 2).
  int32_t progressKnobX = 0;
  // y of both time texts, px; set when a track starts (placeTimeTexts).
  int32_t timeTextY = 0;
  // The "%d of %d" position label of the current album, drawn with the bar
  // centred on the screen (shifted by a) at its y; owned by the album
  // lists. Null: none.
  const Surface* albumPositionLabel = nullptr;
  int32_t albumPositionLabelY = 0;
};

extern ProgressDisplay progress;

// "m:ss", "-m:ss": minutes and seconds of |seconds|, the seconds always two
// digits, a minus sign for negative values (0 → "0:00", -125 → "-2:05").
std::u16string formatTime(int32_t seconds);

// Renders elapsedText = formatTime(seconds) and remainingText =
// formatTime(r), r = (seconds − trackLengthSec) − 0.9 truncated toward 0:
// the remaining time, one second less beyond the end of the track.
void showTime(int32_t seconds);

// The time texts' anchors as a track start sets them (after its first
// showTime): s × (BX − 5) − elapsed width, s × (BX + BW + 4), and the y
// (T − elapsed height) / 2 + 16·s + T.
void placeTimeTexts();

// The bar, its filled part, the knob, the album position label and the two
// times, at horizontal offset a (px) and the given level (the panel's fade).
// One variant per scale. Returns the result of the last draw.
int drawProgressBar(int32_t a, uint32_t level);

void freeProgressDisplay();

}  // namespace lumo
