// Running the real binary as another user (uid and gid 65534, through
// setpriv) from any checkout, also from one in a folder other users cannot
// enter (a clone in a home of mode 0700). While the object lives:
//
// - binary() is a copy of the program in a folder everyone can read;
// - the sanitizer options in this process's environment (ASAN_OPTIONS,
//   LSAN_OPTIONS, TSAN_OPTIONS, UBSAN_OPTIONS) name copies of their
//   suppressions files in that folder, so that a child started now, under
//   any uid, can read them. The test process itself read its own at start
//   and is not affected; the old values come back at the end.
//
// Needs root, to switch users: tests skip without it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace lumo::test {

class OtherUser {
 public:
  OtherUser();
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  // The copy of the program.
  const std::string& binary() const { return binary_; }
  // The command that runs the copy as the other user: setpriv's words, then
  // the copy (behind the emulator in a cross build).
  std::vector<std::string> command() const;
  // The same for a shell.
  std::string shellCommand() const { return "setpriv --reuid=65534 --regid=65534 --clear-groups " + targetCommand(binary_); }

 private:
  TempDir dir_;
  std::string binary_;
  std::vector<std::pair<std::string, std::string>> saved_;  // name, old value
};

}  // namespace lumo::test
