// The phone lines and the phone state of ModemManager, as the application
// installs them.
#pragma once

namespace lumo::platform {

// Makes ModemManager's modems the line devices of lineService().
void installModemManagerLines();

}  // namespace lumo::platform
