// The battery and charger as the kernel shows them in
// /sys/class/power_supply: each supply's "type" ("Mains", "USB",
// "Wireless", "Battery"), "online" for chargers, "capacity" (0..100) and
// "status" for batteries, "present" when it may be absent. The first
// battery in name order gives the percentage; the external power is on
// when a charger is online or that battery is charging, full or not
// charging while plugged in. Without any battery the machine runs on
// external power. Pure file reading; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/power_service.h"

namespace lumo::platform {

// False when the folder cannot be read at all. *faults gets one sentence
// for each supply whose files are missing or odd ("power_supply: BAT0 has
// no readable capacity"); such a supply is left out.
bool readPowerSupplyFolder(const std::string& root, PowerStatus* status, std::vector<std::string>* faults);

}  // namespace lumo::platform
