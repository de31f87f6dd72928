// Fuzzes the ID3 tag reader: the input is written as a file and read with
// picture extraction on.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_folder.h"
#include "library/tag_reader.h"
#include "platform/text_codec.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lumo::fuzz::ScratchFolder scratch("tags");
  if (!scratch.ok() || !scratch.write("in.mp3", data, size)) return 0;
  const std::string in = scratch.file("in.mp3");
  const std::string picture = scratch.file("pic.bmp");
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
