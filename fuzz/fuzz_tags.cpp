// Fuzzes the ID3 tag reader: the input is written as a file and read with
// picture extraction on.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/tag_reader.h"
#include "platform/text_codec.h"

namespace {

struct Scratch {
  std::string folder;
  Scratch() {
    char name[] = "/tmp/lumo-fuzz-tags-XXXXXX";
    if (::mkdtemp(name)) folder = name;
  }
  ~Scratch() {
    std::remove((folder + "/in.mp3").c_str());
    std::remove((folder + "/pic.bmp").c_str());
    ::rmdir(folder.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  if (scratch.folder.empty()) return 0;
  const std::string in = scratch.folder + "/in.mp3";
  FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  const std::string picture = scratch.folder + "/pic.bmp";
  std::remove(picture.c_str());
  lumo::TrackTags tags;
  const lumo::TagReport report = lumo::readId3Tags(lumo::platform::fromNativePath(in), tags,
                                                   lumo::platform::fromNativePath(picture));
  // A fault always carries its text, and a refusal always names a fault.
  if ((report.fault == lumo::TagFault::None) != report.faultText.empty()) std::abort();
  if (!report.found && report.fault == lumo::TagFault::None) std::abort();
  if (tags.title.size() > lumo::kTagTextUnits || tags.artist.size() > lumo::kTagTextUnits ||
      tags.album.size() > lumo::kTagTextUnits) {
    std::abort();
  }
  return 0;
}
