// ModemManager's modems as the telephony line service (platform/telephony.h).
// Its phone state values are started through platform/status_providers.h.
#pragma once

#include <memory>

#include "platform/telephony.h"

namespace lumo::platform {

// ModemManager's modems as line devices; the composition root installs it
// as lineService().
std::unique_ptr<LineService> makeModemManagerLines();

}  // namespace lumo::platform
