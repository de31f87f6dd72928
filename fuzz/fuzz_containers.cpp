// Fuzzes the container path of the media file reader: FLAC, Ogg Vorbis,
// Opus, MP4 and ASF files read through the TagLib back end. The input is
// written as a file, opened, measured, its tags and picture read, closed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "library/media_file_reader.h"
#include "platform/container_tags.h"
#include "platform/taglib/taglib_container_reader.h"
#include "platform/text_codec.h"

namespace {

struct Scratch {
  std::string folder;
  std::unique_ptr<lumo::platform::ContainerTagReader> reader =
      lumo::platform::makeTagLibContainerReader();
  Scratch() {
    char name[] = "/tmp/lumo-fuzz-containers-XXXXXX";
    if (::mkdtemp(name)) folder = name;
    lumo::platform::Service<lumo::platform::ContainerTagReader>::install(reader.get());
  }
  ~Scratch() {
    lumo::platform::Service<lumo::platform::ContainerTagReader>::install(nullptr);
    std::remove((folder + "/in.bin").c_str());
    std::remove((folder + "/picture.bin").c_str());
    ::rmdir(folder.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  static lumo::MediaFileReader reader;
  if (scratch.folder.empty()) return 0;
  const std::string in = scratch.folder + "/in.bin";
  FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  const bool recognised = reader.openFile(lumo::platform::fromNativePath(in));
  if (!recognised && reader.durationMs() != 0) std::abort();
  if (!recognised && reader.probeReport().faultText.empty()) std::abort();
  if (recognised && reader.kind() == lumo::MediaFileReader::KindContainer &&
      reader.durationMs() == 0) {
    std::abort();  // a container without audio is refused
  }
  lumo::TrackTags tags;
  static_cast<void>(reader.readTags(tags, lumo::platform::fromNativePath(scratch.folder + "/picture.bin")));
  if (tags.title.size() > lumo::kTagTextUnits || tags.artist.size() > lumo::kTagTextUnits ||
      tags.album.size() > lumo::kTagTextUnits) {
    std::abort();
  }
  reader.closeFile();
  if (reader.durationMs() != 0) std::abort();
  return 0;
}
