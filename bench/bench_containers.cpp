// Reading a FLAC or M4A file's tags, front cover and length beside a plain
// TagLib program's read of the same facts (bench/taglib_floor.h):
//   BM_TagLibFloor/flac, /m4a    TagLib's own classes on the file's path
//   BM_ToolProbe/flac, /m4a      lumo-probe's read (tools/file_probe.h): one
//                                open, the leading bytes, the container
//                                reader, the picture in a reused buffer
//   BM_ReaderTrackInfo/flac, /m4a
//                                the player's: openFile, durationMs,
//                                trackInfo (which also writes the picture
//                                file), closeFile
// over 200 files of each kind with 30 KB covers (scripts/make-tag-fixtures),
// one file per iteration, in turn.
//
//   bench_containers --taglib-facts FILE...
// prints each file's facts as the floor reads them: the TagLib program that
// lumo-probe is timed against in docs/performance.md.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/taglib_floor.h"
#include "library/media_file_reader.h"
#include "platform/container_tags.h"
#include "platform/folders.h"
#include "platform/taglib/taglib_container_reader.h"
#include "platform/text_codec.h"
#include "tools/file_probe.h"

namespace {

constexpr int kFilesPerKind = 200;
constexpr size_t kCoverBytes = 30000;

std::string gRoot;
const char* const kKinds[] = {"flac", "m4a"};

std::string fileOf(int kind, int i) {
  return gRoot + "/files/" + std::to_string(i) + "." + kKinds[kind];
}

void makeFiles() {
  const std::string fixtures = gRoot + "/fixtures";
  const std::string cmd = std::string(LUMO_SOURCE_DIR) + "/scripts/make-tag-fixtures '" +
                          fixtures + "' 3 " + std::to_string(kCoverBytes);
  if (std::system(cmd.c_str()) != 0) std::abort();
  ::mkdir((gRoot + "/files").c_str(), 0755);
  const char* sources[] = {"flac.flac", "aac.m4a"};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < kFilesPerKind; ++i) {
      const std::string copy = "cp '" + fixtures + "/" + sources[k] + "' '" + fileOf(k, i) + "'";
      if (std::system(copy.c_str()) != 0) std::abort();
    }
  }
}

void BM_TagLibFloor(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  int i = 0;
  size_t picture = 0;
  for (auto _ : state) {
    lumo::bench::PlainFacts facts;
    benchmark::DoNotOptimize(lumo::bench::plainTagLibFacts(fileOf(kind, i).c_str(), &facts));
    picture = facts.picture.size();
    i = (i + 1) % kFilesPerKind;
  }
  if (picture != kCoverBytes) state.SkipWithError("no cover");
}
BENCHMARK(BM_TagLibFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ToolProbe(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  lumo::tools::PictureBuffer picture;
  int i = 0;
  uint32_t ms = 0;
  for (auto _ : state) {
    lumo::tools::FileFacts facts;
    benchmark::DoNotOptimize(lumo::tools::probeFile(fileOf(kind, i).c_str(), picture, &facts));
    ms = facts.durationMs;
    i = (i + 1) % kFilesPerKind;
  }
  if (ms != 3000 || picture.bytes.size() != kCoverBytes) state.SkipWithError("wrong facts");
}
BENCHMARK(BM_ToolProbe)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReaderTrackInfo(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  lumo::MediaFileReader reader;
  int i = 0;
  uint32_t ms = 0;
  for (auto _ : state) {
    const std::u16string path = lumo::platform::fromNativePath(fileOf(kind, i));
    reader.openFile(path);
    ms = reader.durationMs();
    lumo::TrackTags tags;
    benchmark::DoNotOptimize(reader.trackInfo(path, tags));
    reader.closeFile();
    i = (i + 1) % kFilesPerKind;
  }
  if (ms != 3000) state.SkipWithError("wrong length");
}
BENCHMARK(BM_ReaderTrackInfo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int taglibFacts(int argc, char** argv) {
  bool all = true;
  for (int i = 2; i < argc; ++i) {
    lumo::bench::PlainFacts f;
    if (!lumo::bench::plainTagLibFacts(argv[i], &f)) {
      std::printf("%s: not read\n", argv[i]);
      all = false;
      continue;
    }
    std::printf("%s: %ls / %ls / %ls / %u, %d ms, picture %zu bytes\n", argv[i], f.title.c_str(),
                f.artist.c_str(), f.album.c_str(), f.track, f.lengthMs, f.picture.size());
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--taglib-facts") == 0) return taglibFacts(argc, argv);
  gRoot = lumo::bench::makeScratchRoot("containers");
  if (gRoot.empty()) return 1;
  makeFiles();
  const std::unique_ptr<lumo::platform::ContainerTagReader> reader =
      lumo::platform::makeTagLibContainerReader();
  const lumo::platform::Service<lumo::platform::ContainerTagReader>::Override useTagLib(*reader);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return lumo::bench::removeScratchRoot(gRoot) ? 0 : 1;
}
