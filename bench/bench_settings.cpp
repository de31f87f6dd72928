// Reading the settings file beside its floor:
//   BM_ParseLongHexList  parseRegFile on a 1.4 MB file whose one value is a
//                        hex list continued over 200,000 lines, against
//   BM_ScanLongHexList   one pass over the same bytes that finds every line
//                        and copies them (what any parser must do at least);
//   BM_ParseManyValues   one key of 40,000 values, against BM_ScanManyValues;
//   BM_ParseSmallFile    the usual file of 17 values, against BM_ScanSmallFile.
// A linear parser keeps each ratio to its floor the same whatever the size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "platform/linux/reg_file.h"

namespace {

using namespace lumo::platform;

const std::string kHead = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n";

std::string longHexList(int lines) {
  std::string text = kHead + "\"Big\"=hex:01,\\\n";
  for (int i = 0; i < lines; ++i) text += "  02,\\\n";
  return text + "  03\n";
}

std::string manyValues(int count) {
  std::string text = kHead;
  for (int i = 0; i < count; ++i) text += "\"Value" + std::to_string(i) + "\"=dword:0000002a\n";
  return text;
}

std::string smallFile() {
  return kHead +
         "\"DebugOn\"=hex(4):00\n\"LastFolder\"=\"\\\\home\\\\ann\\\\Music\"\n\"LastMusic\"=\"\"\n"
         "\"MusicVolume\"=dword:00000050\n\"OffLCD\"=hex(4):19\n\"ACOffLCD\"=hex(4):00\n"
         "\"RepeatAlbum\"=hex(4):00\n\"PlayShuffle\"=hex(4):00\n\"AlwaysLoadAlbumPic\"=hex(4):01\n"
         "\"SaveLastMusic\"=hex(4):01\n\"LastPaused\"=hex(4):00\n\"LastDuration\"=dword:00000000\n"
         "\"SafeMode\"=hex(4):00\n\"ResumeAfterCall\"=hex(4):01\n\"FullScreenAlbum\"=hex(4):01\n"
         "\"NoSoftKey\"=hex(4):00\n";
}

void parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    RegKeyNode roots[3];
    RegKeyNode* ptrs[3] = {&roots[0], &roots[1], &roots[2]};
    std::string error;
    if (!parseRegFile(text, ptrs, 2, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(roots[1].children().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void scanLines(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    size_t lines = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
      ++lines;
      ++p;
    }
    std::string copy(text);  // a parser keeps what it read
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ParseLongHexList(benchmark::State& state) { parse(state, longHexList(200000)); }
void BM_ScanLongHexList(benchmark::State& state) { scanLines(state, longHexList(200000)); }
void BM_ParseManyValues(benchmark::State& state) { parse(state, manyValues(40000)); }
void BM_ScanManyValues(benchmark::State& state) { scanLines(state, manyValues(40000)); }
void BM_ParseSmallFile(benchmark::State& state) { parse(state, smallFile()); }
void BM_ScanSmallFile(benchmark::State& state) { scanLines(state, smallFile()); }

BENCHMARK(BM_ParseLongHexList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLongHexList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseManyValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanManyValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSmallFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanSmallFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
