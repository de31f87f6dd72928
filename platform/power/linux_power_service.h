// The power manager on Linux: logind for the inhibitors, UPower (else the
// power_supply folder) for the battery and charger. See
// platform/power_service.h for what each request means here.
#pragma once

#include <memory>
#include <string>

#include "platform/power_service.h"

namespace lumo::platform {

struct LinuxPowerOptions {
  std::string powerSupplyRoot = "/sys/class/power_supply";
  int powerSupplyRereadMs = 5000;  // how often the folder is read again
};

// The Linux power service; the composition root installs it as
// powerService().
std::unique_ptr<PowerService> makeLinuxPowerService(const LinuxPowerOptions& options = {});

}  // namespace lumo::platform
