/*
 * Renames the player's database files to their aside names and back, first the device's file, then
 * the storage card's. Each rename runs only when its source is found, so either call passes over a
 * file that isn't there.
 */
#include "library/media_library_file.h"

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "platform/files.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// Tests `from` by opening it, logs the test, and renames it to `to` when it
// is there.
void moveWhenPresent(const std::u16string& from, const std::u16string& to) {
  const bool present = fileExists(fileSystem(), from);
  if (debugLog) logLine(u"%s %d", from.c_str(), present ? 1 : 0);
  if (present) fileSystem().moveFile(from, to);
}

}  // namespace

std::u16string cardMediaLibrary(const std::u16string& card) {
  std::u16string p = card;
  p.append(u"\\MSMETADATA\\XMEMediaLibrary.mlb");
  return p;
}

std::u16string cardMediaLibraryAside(const std::u16string& card) {
  std::u16string p = card;
  p.append(u"\\MSMETADATA\\XMEMediaLibrary.bak");
  return p;
}

void setAsideMediaLibrary() {
  moveWhenPresent(kDeviceMediaLibrary, kDeviceMediaLibraryAside);
  const std::u16string card = defaultLibraryRoot();
  moveWhenPresent(cardMediaLibrary(card), cardMediaLibraryAside(card));
}

void restoreMediaLibrary() {
  moveWhenPresent(kDeviceMediaLibraryAside, kDeviceMediaLibrary);
  // The card folder is looked up afresh here; it must be the same one setAsideMediaLibrary used,
  // or the renamed file isn't found again.
  const std::u16string card = defaultLibraryRoot();
  moveWhenPresent(cardMediaLibraryAside(card), cardMediaLibrary(card));
}

}  // namespace lumo
