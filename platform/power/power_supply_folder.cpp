/*
 * Reduces a folder of small text files to one battery percentage and one charger state. The
 * supplies are listed and sorted, then each is read through attribute() and wholeNumber(), and
 * what they show is gathered in local flags. The status is written from those flags only at the
 * end, so it stays untouched when the folder cannot be opened.
 */
#include "platform/power/power_supply_folder.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace lumo::platform {

namespace {

// The first line of a small attribute file; false when it cannot be read.
bool attribute(const std::string& path, std::string* value) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  // An empty file fails here; a blank first line succeeds with an empty value.
  if (!std::getline(in, line) && line.empty()) return false;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  *value = line;
  return true;
}

bool wholeNumber(const std::string& text, long* out) {
  // strtol() would turn an empty text into 0 without complaint.
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Text after the number, as in "87%", is refused, and so is overflow, which strtol() shows only
  // through errno; hence the reset above.
  if (errno != 0 || *end != 0) return false;
  *out = v;
  return true;
}

}  // namespace

bool readPowerSupplyFolder(const std::string& root, PowerStatus* status, std::vector<std::string>* faults) {
  DIR* d = ::opendir(root.c_str());
  if (!d) return false;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // readdir() promises no order; sorting makes the choice of battery repeatable.
  std::sort(names.begin(), names.end());

  bool chargerOnline = false;
  bool haveBattery = false;
  bool batteryCharging = false;
  long percent = BATTERY_PERCENTAGE_UNKNOWN;
  for (const std::string& name : names) {
    const std::string dir = root + "/" + name + "/";
    std::string type, text;
    if (!attribute(dir + "type", &type)) {
      faults->push_back("power_supply: " + name + " has no readable type");
      continue;
    }
    // A missing "present" file counts as present.
    if (attribute(dir + "present", &text) && text == "0") continue;
    if (type == "Mains" || type == "USB" || type == "Wireless") {
      long online = 0;
      if (!attribute(dir + "online", &text) || !wholeNumber(text, &online)) {
        faults->push_back("power_supply: " + name + " has no readable online state");
        continue;
      }
      if (online != 0) chargerOnline = true;
    } else if (type == "Battery") {
      // Set only after a good capacity, so if BAT0 is unreadable and BAT1 says 80, the result is
      // 80.
      if (haveBattery) continue;  // the first battery speaks for all
      long capacity = 0;
      if (!attribute(dir + "capacity", &text) || !wholeNumber(text, &capacity) || capacity < 0 ||
          capacity > 100) {
        faults->push_back("power_supply: " + name + " has no readable capacity");
        continue;
      }
      haveBattery = true;
      percent = capacity;
      if (attribute(dir + "status", &text)) {
        batteryCharging = text == "Charging" || text == "Full" || text == "Not charging";
      }
    }
  }
  // Either 0..100 or the initial 255, so the cast loses nothing.
  status->batteryLifePercent = static_cast<uint8_t>(percent);
  status->acLineStatus = (!haveBattery || chargerOnline || batteryCharging) ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
  return true;
}

}  // namespace lumo::platform
