// The diagnostic log "lumo.log" in the program's folder for writing.
//
// UTF-16LE without a byte-order mark; one line per call:
//   "%02d:%02d:%02d \t%llu \t%s\r\n"  (local time, free physical memory in
//   bytes, message)
// The formatted message is cut to 255 units and the whole line to 259 units
// plus its terminator, always keeping the closing "\r\n". The file is
// created anew (create-always) without sharing: a second instance cannot
// open it and writes nothing. Lines are written with one write() each and
// are not fsync()ed one by one; closeLog() writes "quit", flushes, closes.
//
// Which lines are diagnostic is decided by the callers, who test
// debugLog before formatting.
//
// Threads: the UI thread and the power watcher both log. Each line is
// formatted in the caller's own buffer and written with a single call; no
// lock is taken, so lines of two threads may come in either order.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace lumo {

inline constexpr size_t kLogLineUnits = 260;     // terminator included
inline constexpr size_t kLogMessageUnits = 256;  // terminator included

class DiagnosticLog {
 public:
  // Opens the log: a name shorter than 4 characters, with ':' as its second
  // character, or starting with '\' (absolute), is a path of its own; any other name goes into the
  // program's folder for writing. Returns true when the file is open;
  // otherwise *error (when given) receives the platform error code, which
  // is ERROR_SHARING_VIOLATION when another instance holds the log. The
  // file is created through the file services, so a symbolic link, a
  // folder or a FIFO in its place is refused, never followed or waited on.
  bool openLog(std::u16string_view name, platform::LONG* error = nullptr);
  // The file the last openLog() tried.
  const std::u16string& path() const { return path_; }
  void writeLine(std::u16string_view text);
  void closeLog();
  bool isOpen() const { return file_ != nullptr; }
  // The line as writeLine() would write it, for a given time and memory.
  static std::u16string formatLine(int hour, int minute, int second, unsigned long long freeBytes,
                                   std::u16string_view message);

 private:
  std::unique_ptr<platform::File> file_;  // written by any thread, see above
  std::u16string path_;
};

extern DiagnosticLog diagnosticLog;

// Whether the diagnostic lines are written ("DebugOn"). Set by the settings
// loader on the UI thread before any other thread starts; read by every
// thread that logs.
extern std::atomic<bool> debugLog;

// Formats with the wide C format (core/wide_format.h) and writes the line.
void logLine(const char16_t* format, ...);

}  // namespace lumo
