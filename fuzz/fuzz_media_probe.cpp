// Fuzzes the media file reader's probes (file-type test, MPEG and WAVE):
// the input is written as a file and opened, measured and closed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_folder.h"
#include "library/media_file_reader.h"
#include "platform/text_codec.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lumo::fuzz::ScratchFolder scratch("probe");
  static lumo::MediaFileReader reader;
  if (!scratch.ok() || !scratch.write("in.bin", data, size)) return 0;
  const std::string in = scratch.file("in.bin");
  const bool recognised = reader.openFile(lumo::platform::fromNativePath(in));
  const uint32_t ms = reader.durationMs();
  if (!recognised && ms != 0) std::abort();
  // A refusal always names its fault; a recognised file has none.
  if (recognised != (reader.probeReport().fault == lumo::ProbeFault::None)) std::abort();
  if (!recognised && reader.probeReport().faultText.empty()) std::abort();
  if (reader.lockDepth() != 0) std::abort();
  reader.closeFile();
  if (reader.durationMs() != 0) std::abort();
  return 0;
}
