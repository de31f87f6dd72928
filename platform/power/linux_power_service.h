// The power manager on Linux: logind for the inhibitors, UPower (else the
// power_supply folder) for the battery and charger. See
// platform/power_service.h for what each request means here.
#pragma once

#include <string>

namespace lumo::platform {

struct LinuxPowerOptions {
  std::string powerSupplyRoot = "/sys/class/power_supply";
  int powerSupplyRereadMs = 5000;  // how often the folder is read again
};

// Installs the Linux power service as powerService().
void installLinuxPowerService(const LinuxPowerOptions& options = {});

}  // namespace lumo::platform
