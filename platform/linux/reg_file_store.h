// A HiveStore that keeps one hive in a registry-editor text file.
//
// Saving is atomic and exclusive: the text goes to a temporary file beside
// the file, is fsync()ed and renamed over the old file, and the folder is
// synced; the whole save runs under flock() on "<file>.lock", so that two
// processes never tear or interleave the file. A process killed at any
// moment leaves either the old file or the new one; the temporary file it
// may leave behind is removed by the next load, under the same lock. A file
// that is a symbolic link is written through to its target (the temporary
// file goes beside the target and is renamed over it), and a rewritten
// file keeps the mode it had (0600 for a new one).
//
// Loading opens the file without blocking and reads it only when it is a
// regular file of at most kMaxRegFileBytes:
//   - a missing file: an empty hive;
//   - a file that cannot be parsed or is too large: the fault is reported
//     (file, line and what is wrong), the file is renamed aside to
//     "<file>.broken" (or "<file>.broken-N" when that exists already) and
//     the hive is left empty, so that the program runs with its defaults
//     and the next save cannot destroy what a person wrote;
//   - a file that cannot be read (no permission, a folder, a FIFO, a
//     device) or cannot be kept aside: the fault is reported, the file is
//     left exactly as it is and no save of this store writes anything
//     during the run; the hive runs with its defaults in memory.
// A save that fails is reported with its reason.
//
// Threads: the Registry calls the store with its mutex held.
#pragma once

#include <string>

#include "platform/registry.h"

namespace lumo::platform {

// Larger settings files count as broken; a save that would write more is
// refused.
inline constexpr size_t kMaxRegFileBytes = 4u << 20;

class RegFileStore : public HiveStore {
 public:
  explicit RegFileStore(std::string nativePath) : path_(std::move(nativePath)) {}
  bool load(Hive hive, RegKeyNode& root) override;
  bool save(Hive hive, const RegKeyNode& root) override;
  const std::string& path() const { return path_; }
  // True after a load that left an unreadable file alone: saves then write
  // nothing.
  bool holdsBack() const { return holdBack_; }

 private:
  std::string path_;
  bool holdBack_ = false;
  bool lockWasBusy_ = false;
};

// Reads a read-only file (machine.reg) into the HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT hives of `reg`. A missing file is not an error; a file
// that cannot be read or parsed is reported and ignored as a whole.
bool mergeMachineFile(Registry& reg, const std::string& nativePath);

enum class ReadResult { Ok, Missing, Unreadable, TooLarge };

// Reads a whole regular file of at most maxBytes. The open never blocks (a
// FIFO or a device is refused, not waited on). *why says what went wrong.
ReadResult readRegularFile(const std::string& nativePath, size_t maxBytes, std::string* out,
                           std::string* why = nullptr);

// readRegularFile() with kMaxRegFileBytes; false when the file is missing
// (errno ENOENT) or cannot be read.
bool readWholeFile(const std::string& nativePath, std::string* out);

// Writes a file atomically as described above (temporary file beside the
// link's target, fsync, rename, folder sync), under flock() on
// "<file>.lock". On failure *why says what went wrong.
// The wait for the lock is bounded by lockWaitMs and ends early when a
// termination signal is pending; *lockBusy then tells that the lock was held
// by someone else all along.
inline constexpr int kLockWaitMs = 5000;
bool writeFileAtomically(const std::string& nativePath, const std::string& data,
                         std::string* why = nullptr, bool* lockBusy = nullptr,
                         int lockWaitMs = kLockWaitMs);

// Removes the temporary files that killed saves of `nativePath` left
// behind ("<file>.tmp-PID" beside the file and beside a link's target),
// under the file's lock, so that no save is running meanwhile. Returns how
// many were removed.
int removeStaleTemporaries(const std::string& nativePath);

}  // namespace lumo::platform
