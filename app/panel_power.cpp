/*
 * Links the power module to the display; switchPanel is installed as power.panel even when
 * panelCanBlank answers false.
 */
#include "app/panel_power.h"

#include "core/player_state.h"
#include "device/power.h"
#include "graphics/display.h"
#include "graphics/display_output.h"

namespace lumo {

void connectPanelPower() {
  playerState.displayPowerControl = panelCanBlank(display);
  power.panel = switchPanel;
}

void switchPanel(bool off) { setPanelBlank(display, off); }

}  // namespace lumo
