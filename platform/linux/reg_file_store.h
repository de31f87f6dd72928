// A HiveStore that keeps one hive in a registry-editor text file.
//
// Saving is atomic and exclusive: the text goes to a temporary file in the
// same folder, is fsync()ed and renamed over the old file, and the folder is
// synced; the whole save runs under flock() on "<file>.lock", so that two
// processes never tear or interleave the file. A process killed at any
// moment leaves either the old file or the new one.
//
// Loading a file that cannot be parsed reports the fault (file, line and
// what is wrong), renames the file aside to "<file>.broken" (or
// "<file>.broken-N" when that exists already) and leaves the hive empty, so
// that the program runs with its defaults and the next save cannot destroy
// what a person wrote.
#pragma once

#include <string>

#include "platform/registry.h"

namespace lumo::platform {

class RegFileStore : public HiveStore {
 public:
  explicit RegFileStore(std::string nativePath) : path_(std::move(nativePath)) {}
  bool load(Hive hive, RegKeyNode& root) override;
  bool save(Hive hive, const RegKeyNode& root) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Reads a read-only file (machine.reg) into the HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT hives of `reg`. A missing file is not an error; a file
// that cannot be parsed is reported and ignored as a whole.
bool mergeMachineFile(Registry& reg, const std::string& nativePath);

// Reads a whole file; false when it cannot be read (errno kept).
bool readWholeFile(const std::string& nativePath, std::string* out);

// Writes a file atomically as described above (temporary, fsync, rename,
// folder sync), under flock() on "<file>.lock".
bool writeFileAtomically(const std::string& nativePath, const std::string& data);

}  // namespace lumo::platform
