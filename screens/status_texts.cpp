/*
 * Renders operator name and clock through one shared helper when the phone status calls its hooks,
 * so drawStatusStrip blits ready surfaces each frame.
 */
#include "screens/status_texts.h"

#include <string>

#include "core/player_state.h"
#include "device/phone_status.h"
#include "graphics/display.h"
#include "graphics/text.h"

namespace lumo {

StatusTexts statusTexts;

namespace {

// Strip text: normal weight, white on black, one line.
void renderStatusText(Surface& dst, const std::u16string& text) {
  // The height is read at each render; after the metrics change, a surface keeps its old size
  // until rendered again.
  renderText(dst, display, text.c_str(),
             {.fontHeight = screenMetrics().textHeight, .format = kTextSingleLine});
}

}  // namespace

void connectStatusTexts() {
  phoneStatus.operatorRead = renderOperatorText;
  phoneStatus.clockChanged = renderClockText;
}

void renderOperatorText() { renderStatusText(statusTexts.operatorText, phoneStatus.operatorString); }

void renderClockText() { renderStatusText(statusTexts.clockText, phoneStatus.clockString); }

}  // namespace lumo
