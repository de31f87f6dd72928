// ModemManager's modems as the telephony line service (platform/telephony.h).
// Its phone state values are started through platform/status_providers.h.
#pragma once

namespace lumo::platform {

// Makes ModemManager's modems the line devices of lineService().
void installModemManagerLines();

}  // namespace lumo::platform
