// The diagnostic log as a person reads it (lumo --log).
//
// The log file "lumo.log" is UTF-16LE with "\r\n" line ends, and the paths
// in it are program paths with '\' (core/log.h). logText() turns those bytes
// into valid UTF-8 text with '/' paths and "\n" line ends:
//   - '\' becomes '/', and the escaped separator U+DC5C (a '\' that is part
//     of a file name) becomes a literal '\', as at the file system boundary;
//   - a surrogate pair becomes its code point;
//   - any other lone surrogate, including the U+DC80..U+DCFF escape of a
//     name byte that is not UTF-8, becomes U+FFFD, so that the output is
//     valid UTF-8 whatever the file holds;
//   - "\r\n" becomes "\n"; a lone '\r' stays as it is;
//   - an odd last byte (a torn write) becomes U+FFFD.
//
// printLogFile() reads the file with a plain read-only open that takes no
// share lock: the running program holds the log without sharing (an
// exclusive flock), which only keeps a second writer out, so the log can be
// read while the program runs. Pure functions; any thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lumo::platform {

std::string logText(std::string_view utf16leBytes);

// Writes the log file at `nativePath` to `out` as logText(). Returns the
// exit code: 0 when it was written, 1 with one line on `err` when there is
// no log, it cannot be read, or `out` cannot be written.
int printLogFile(const std::string& nativePath, std::FILE* out, std::FILE* err);

}  // namespace lumo::platform
