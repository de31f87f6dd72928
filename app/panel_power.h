// The panel's side of power and backlight (device/power.h keeps the
// facts): whether the panel can be switched off at all, and the switch the
// power module uses, the display's blanking (graphics/display_output.h).
//
// UI thread only.
#pragma once

namespace lumo {

// Start-up step 18: the display power support (playerState.
// displayPowerControl) and power.panel = switchPanel.
void connectPanelPower();

// Blanks the panel (off) or lights it again.
void switchPanel(bool off);

}  // namespace lumo
