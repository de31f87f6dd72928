// The two texts of the status strip, rendered from the phone status
// (device/phone_status.h): the operator text and the clock. The phone
// status keeps the strings and calls renderOperatorText and renderClockText
// through its hooks, which connectStatusTexts installs, each time a string
// is read anew; the strip draws the surfaces.
//
// UI thread only.
#pragma once

#include "graphics/surface.h"

namespace lumo {

struct StatusTexts {
  Surface operatorText;  // phoneStatus.operatorString
  Surface clockText;     // phoneStatus.clockString
};

extern StatusTexts statusTexts;

// Installs the two renderers as the phone status's hooks.
void connectStatusTexts();

// Strip text: normal weight, white on black, one line, at the screen's
// text height.
void renderOperatorText();
void renderClockText();

}  // namespace lumo
