// A private scratch folder for a fuzz target that hands its input to a
// reader as a file: made once, emptied and removed at exit.
//
// Header-only, for fuzz/; one thread (libFuzzer runs one input at a time).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lumo::fuzz {

class ScratchFolder {
 public:
  // "/tmp/lumo-fuzz-<tag>-XXXXXX"; ok() is false when it can't be made.
  explicit ScratchFolder(const char* tag) {
    std::string name = std::string("/tmp/lumo-fuzz-") + tag + "-XXXXXX";
    if (::mkdtemp(name.data())) folder_ = name;
  }
  ~ScratchFolder() {
    for (const std::string& f : files_) std::remove(f.c_str());
    ::rmdir(folder_.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !folder_.empty(); }
  // The path of `name` in the folder, removed at exit.
  std::string file(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    for (const std::string& f : files_) {
      if (f == path) return path;
    }
    files_.push_back(path);
    return path;
  }
  // Writes the input as the file `name`; false when it could not be.
  bool write(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(file(name).c_str(), "wb");
    if (!f) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
  }

 private:
  std::string folder_;
  std::vector<std::string> files_;
};

}  // namespace lumo::fuzz
