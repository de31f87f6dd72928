// Fuzzes the container path of the media file reader: FLAC, Ogg Vorbis,
// Opus, MP4 and ASF files read through the TagLib back end. The input is
// written as a file, opened, measured, its tags and picture read, closed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/scratch_folder.h"
#include "library/media_file_reader.h"
#include "platform/container_tags.h"
#include "platform/taglib/taglib_container_reader.h"
#include "platform/text_codec.h"

namespace {

// The TagLib reader, installed for the whole run.
struct TagLibInstalled {
  std::unique_ptr<lumo::platform::ContainerTagReader> reader =
      lumo::platform::makeTagLibContainerReader();
  TagLibInstalled() { lumo::platform::Service<lumo::platform::ContainerTagReader>::install(reader.get()); }
  ~TagLibInstalled() { lumo::platform::Service<lumo::platform::ContainerTagReader>::install(nullptr); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TagLibInstalled tagLib;
  static lumo::fuzz::ScratchFolder scratch("containers");
  static lumo::MediaFileReader reader;
  if (!scratch.ok() || !scratch.write("in.bin", data, size)) return 0;
  const std::string in = scratch.file("in.bin");
  const bool recognised = reader.openFile(lumo::platform::fromNativePath(in));
  if (!recognised && reader.durationMs() != 0) std::abort();
  if (!recognised && reader.probeReport().faultText.empty()) std::abort();
  if (recognised && reader.kind() == lumo::MediaFileReader::KindContainer &&
      reader.durationMs() == 0) {
    std::abort();  // a container without audio is refused
  }
  lumo::TrackTags tags;
  static_cast<void>(reader.readTags(tags, lumo::platform::fromNativePath(scratch.file("picture.bin"))));
  if (tags.title.size() > lumo::kTagTextUnits || tags.artist.size() > lumo::kTagTextUnits ||
      tags.album.size() > lumo::kTagTextUnits) {
    std::abort();
  }
  reader.closeFile();
  if (reader.durationMs() != 0) std::abort();
  return 0;
}
