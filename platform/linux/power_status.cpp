/*
 * Routes battery reads through one replaceable function pointer; while none is installed, the
 * result is a value-initialised BatteryReading.
 */
#include "platform/power_status.h"

namespace lumo::platform {

namespace {
BatteryReader installedReader = nullptr;
}

BatteryReading readBatteryStatus() { return installedReader ? installedReader() : BatteryReading{}; }

BatteryReader setBatteryReader(BatteryReader reader) {
  BatteryReader previous = installedReader;
  installedReader = reader;
  return previous;
}

}  // namespace lumo::platform
