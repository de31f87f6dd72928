/*
 * Copies the program and the suppressions files into one temporary folder and points the sanitizer
 * variables at the copies. The constructor does all the copying and records each old value; the
 * destructor writes those values back. The environment is shared by the whole process, so every
 * child started in between inherits the rewritten options.
 */
#include "tests/support/other_user.h"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

namespace lumo::test {

namespace {

constexpr const char* kSanitizerOptions[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"};

void copyReadable(const std::string& from, const std::string& to, mode_t mode) {
  writeFile(to, readFile(from));
  if (::chmod(to.c_str(), mode) != 0) throw std::runtime_error("cannot open up " + to);
}

}  // namespace

OtherUser::OtherUser() : binary_(dir_.file("lumo")) {
  ::chmod(dir_.path().c_str(), 0755);
  copyReadable(LUMO_BINARY, binary_, 0755);
  // The options are key=value pairs parted by ':'; each suppressions file
  // is replaced by a copy beside the binary.
  int copies = 0;
  for (const char* name : kSanitizerOptions) {
    const char* value = std::getenv(name);
    if (!value) continue;
    const std::string options = value;
    std::string rewritten;
    // With <= an empty value still makes one pass, and the last entry ends the loop by setting
    // start to size + 1. "a=1:suppressions=/x" keeps "a=1" and gets a new path in its second
    // entry.
    for (size_t start = 0; start <= options.size();) {
      size_t end = options.find(':', start);
      if (end == std::string::npos) end = options.size();
      std::string entry = options.substr(start, end - start);
      const std::string key = "suppressions=";
      if (entry.compare(0, key.size(), key) == 0) {
        // The counter runs on across the variables, so no copy overwrites another.
        const std::string copy = dir_.file("suppressions-" + std::to_string(++copies));
        copyReadable(entry.substr(key.size()), copy, 0644);
        entry = key + copy;
      }
      rewritten += (rewritten.empty() ? "" : ":") + entry;
      start = end + 1;
    }
    saved_.emplace_back(name, options);
    ::setenv(name, rewritten.c_str(), 1);
  }
}

std::vector<std::string> OtherUser::command() const {
  std::vector<std::string> words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  for (const std::string& word : targetRunner()) words.push_back(word);
  words.push_back(binary_);
  return words;
}

OtherUser::~OtherUser() {
  for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace lumo::test
