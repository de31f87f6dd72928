// Fuzzes the media file reader's probes (file-type test, MPEG and WAVE):
// the input is written as a file and opened, measured and closed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/media_file_reader.h"
#include "platform/text_codec.h"

namespace {

struct Scratch {
  std::string folder;
  Scratch() {
    char name[] = "/tmp/lumo-fuzz-probe-XXXXXX";
    if (::mkdtemp(name)) folder = name;
  }
  ~Scratch() {
    std::remove((folder + "/in.bin").c_str());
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
