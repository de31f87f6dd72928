// The library's hot paths beside their floors:
//   BM_ScanTree      buildLibrary on a tree of 20,000 files in 2,000 folders
//                    (half of the files music), against
//   BM_ReaddirTree   the same tree walked with plain opendir/readdir.
//   BM_ProbeCbrMp3, BM_ProbeXingMp3
//                    openFile, durationMs, trackInfo, closeFile on a tagged
//                    file with a 100 KB cover, against
//   BM_ToolProbeCbrMp3, BM_ToolProbeXingMp3
//                    lumo-probe's read of the same file: one open, the
//                    probes and the tag reader on it, the picture in a
//                    reused buffer, against
//   BM_OpenReadClose opening the file, reading one 4096-byte block, closing.
//
// lumo-scan's work on a tree of 60,000 files in 5,000 album folders (the
// music of six kinds, .mp3 .flac .m4a .ogg .opus, beside .jpg files):
//   BM_FindPrint60k  the floor: what `find ROOT -printf '%p\n'` does, a
//                    readdir walk writing every path and a newline, out in
//                    64 KB pieces as a buffered output goes
//   BM_ScanTool60k   buildLibrary and the JSON of its lists, out in 64 KB
//                    pieces (lumo-scan)
// and its parts, to show where the time goes:
//   BM_ScanWalk60k   the folders listed through the platform's FolderEnum
//                    (open, getdents, each name converted to UTF-16)
//   BM_ScanTree60k   buildLibrary: the walk, the music test, a path made
//                    for every track, the folder identities, the sorts
//   BM_ScanJson60k   the JSON of the built lists alone
// and the sort of the 50,000 track paths (in a fixed shuffled order), to
// show what the case folding of the catalogue's order costs:
//   BM_SortFloor60k  std::stable_sort by memcmp of the texts' bytes (the
//                    least a comparison of them costs), against
//   BM_ScanSort60k   the same paths sorted stably by pathLess
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "core/settings.h"
#include "library/album_catalogue.h"
#include "library/json_text.h"
#include "library/paths.h"
#include "platform/files.h"
#include "library/media_file_reader.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "tools/file_probe.h"

namespace {

std::string gRoot;  // the scratch folder

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

std::string treeRoot() { return gRoot + "/tree"; }

// 40 folders of 50 album folders, each with 5 music files and 5 others.
void makeTree() {
  ::mkdir(treeRoot().c_str(), 0755);
  for (int a = 0; a < 40; ++a) {
    const std::string top = treeRoot() + "/Artist " + std::to_string(a);
    ::mkdir(top.c_str(), 0755);
    for (int b = 0; b < 50; ++b) {
      const std::string album = top + "/Album " + std::to_string(b);
      ::mkdir(album.c_str(), 0755);
      for (int t = 0; t < 10; ++t) {
        const char* ext = t % 2 == 0 ? ".mp3" : ".jpg";
        writeFile(album + "/" + std::to_string(t) + " Track" + ext, "");
      }
    }
  }
}

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string synchsafe(uint32_t v) {
  return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}
std::string frame(const std::string& id, const std::string& data) {
  return id + be32(static_cast<uint32_t>(data.size())) + std::string(2, '\0') + data;
}

// An ID3v2.3 tag with title, artist, album and a 100 KB JPEG; 2000 frames of
// 128 kbit/s (52 s), optionally with a Xing header; an ID3v1 tag.
std::string taggedMp3(bool withXing) {
  const std::string body = frame("TIT2", std::string(1, '\0') + "A Song") +
                           frame("TPE1", std::string(1, '\0') + "A Band") +
                           frame("TALB", std::string(1, '\0') + "A Record") +
                           frame("APIC", std::string(1, '\0') + "image/jpeg" + std::string(3, '\0') +
                                             "\xFF\xD8\xFF\xE0" + std::string(100000, '\x42')) +
                           std::string(512, '\0');
  std::string out = "ID3\x03" + std::string(2, '\0') + synchsafe(uint32_t(body.size())) + body;
  for (int i = 0; i < 2000; ++i) {
    std::string f = be32(0xFFFB9000) + std::string(413, '\0');
    if (i == 0 && withXing) f.replace(36, 12, "Xing" + be32(1) + be32(2000));
    out += f;
  }
  out += "TAG" + std::string(125, ' ');
  return out;
}

size_t walk(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 0;
  size_t n = 0;
  while (dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    ++n;
    if (e->d_type == DT_DIR) n += walk(folder + "/" + name);
  }
  ::closedir(d);
  return n;
}

void BM_ReaddirTree(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(walk(treeRoot()));
}
BENCHMARK(BM_ReaddirTree)->Unit(benchmark::kMillisecond);

void BM_ScanTree(benchmark::State& state) {
  lumo::settings.libraryRoot = lumo::platform::fromNativePath(treeRoot());
  for (auto _ : state) benchmark::DoNotOptimize(lumo::buildLibrary());
  if (lumo::albumCatalogue.trackCount != 10000) state.SkipWithError("wrong track count");
}
BENCHMARK(BM_ScanTree)->Unit(benchmark::kMillisecond);

// --- lumo-scan beside find ------------------------------------------------

std::string bigTreeRoot() { return gRoot + "/big"; }

void makeBigTree() {
  const char* const exts[] = {".mp3", ".flac", ".m4a", ".ogg", ".opus", ".jpg"};
  ::mkdir(bigTreeRoot().c_str(), 0755);
  for (int a = 0; a < 250; ++a) {
    const std::string artist = bigTreeRoot() + "/Artist " + std::to_string(a);
    ::mkdir(artist.c_str(), 0755);
    for (int b = 0; b < 20; ++b) {
      const std::string album = artist + "/Album " + std::to_string(b) + " \xE2\x80\x93 Title";
      ::mkdir(album.c_str(), 0755);
      for (int t = 0; t < 12; ++t) {
        writeFile(album + "/" + std::to_string(t) + " Some Track Name" + exts[(a + t) % 6], "");
      }
    }
  }
}

// Writes `out` to /dev/null, as the tools' output goes somewhere.
void discard(const std::string& out) {
  static const int fd = ::open("/dev/null", O_WRONLY);
  if (::write(fd, out.data(), out.size()) != ssize_t(out.size())) std::abort();
}

// Writes `out` to /dev/null once it holds 64 KB, as a tool's buffered
// output does, and empties it.
void flushFull(std::string& out) {
  if (out.size() < 65536) return;
  discard(out);
  out.clear();
}

void findPrint(const std::string& folder, std::string& out) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    const size_t at = out.size();
    out.append(folder).append("/").append(name);
    if (e->d_type == DT_DIR) {
      const std::string child = out.substr(at);
      out.push_back('\n');
      flushFull(out);
      findPrint(child, out);
    } else {
      out.push_back('\n');
      flushFull(out);
    }
  }
  ::closedir(d);
}

void BM_FindPrint60k(benchmark::State& state) {
  for (auto _ : state) {
    std::string out = bigTreeRoot() + "\n";
    findPrint(bigTreeRoot(), out);
    discard(out);
  }
}
BENCHMARK(BM_FindPrint60k)->Unit(benchmark::kMillisecond);

void scanJson(std::string& out) {
  for (const lumo::PathList* list : {&lumo::albumCatalogue.musicFolders, &lumo::albumCatalogue.allTracks}) {
    for (const std::u16string& p : *list) {
      out.append(",\n    ");
      lumo::appendJsonPosixPath(out, p);
      flushFull(out);
    }
  }
}

void BM_ScanTool60k(benchmark::State& state) {
  lumo::settings.libraryRoot = lumo::platform::fromNativePath(bigTreeRoot());
  for (auto _ : state) {
    // lumo-scan never frees the lists of a catalogue it built: neither
    // does this case (the next build's clearing is left out of the time).
    state.PauseTiming();
    lumo::resetAlbumCatalogue();
    state.ResumeTiming();
    lumo::buildLibrary();
    std::string out;
    scanJson(out);
    discard(out);
  }
  if (lumo::albumCatalogue.trackCount != 50000) state.SkipWithError("wrong track count");
}
BENCHMARK(BM_ScanTool60k)->Unit(benchmark::kMillisecond);

size_t walkEnum(const std::u16string& folder) {
  std::unique_ptr<lumo::platform::FolderEnum> e =
      lumo::platform::fileSystem().findFirst(lumo::folderPattern(folder));
  if (!e) return 0;
  size_t n = 0;
  lumo::platform::FindData entry;
  while (e->next(&entry)) {
    ++n;
    if (entry.attributes & lumo::platform::FILE_ATTRIBUTE_DIRECTORY) {
      n += walkEnum(lumo::joinPath(folder, entry.name));
    }
  }
  return n;
}

void BM_ScanWalk60k(benchmark::State& state) {
  const std::u16string root = lumo::platform::fromNativePath(bigTreeRoot());
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = walkEnum(root));
  if (n != 65250) state.SkipWithError("wrong entry count");
}
BENCHMARK(BM_ScanWalk60k)->Unit(benchmark::kMillisecond);

void BM_ScanTree60k(benchmark::State& state) {
  lumo::settings.libraryRoot = lumo::platform::fromNativePath(bigTreeRoot());
  for (auto _ : state) {
    state.PauseTiming();
    lumo::resetAlbumCatalogue();
    state.ResumeTiming();
    benchmark::DoNotOptimize(lumo::buildLibrary());
  }
  if (lumo::albumCatalogue.trackCount != 50000) state.SkipWithError("wrong track count");
}
BENCHMARK(BM_ScanTree60k)->Unit(benchmark::kMillisecond);

void BM_ScanJson60k(benchmark::State& state) {
  lumo::settings.libraryRoot = lumo::platform::fromNativePath(bigTreeRoot());
  lumo::buildLibrary();
  for (auto _ : state) {
    std::string out;
    scanJson(out);
    discard(out);
  }
}
BENCHMARK(BM_ScanJson60k)->Unit(benchmark::kMillisecond);

// The track paths of the big tree, shuffled with a fixed seed.
std::vector<std::u16string_view> shuffledTracks() {
  lumo::settings.libraryRoot = lumo::platform::fromNativePath(bigTreeRoot());
  lumo::buildLibrary();
  std::vector<std::u16string_view> paths;
  for (const std::u16string& p : lumo::albumCatalogue.allTracks) paths.push_back(p);
  std::shuffle(paths.begin(), paths.end(), std::mt19937(60000));
  return paths;
}

// Each iteration sorts a fresh copy of the shuffled paths with `sort`
// (the copy is not timed); returns the last sort's result.
template <typename Sort>
std::vector<std::u16string_view> timeSorts(benchmark::State& state, Sort sort) {
  const std::vector<std::u16string_view> shuffled = shuffledTracks();
  std::vector<std::u16string_view> paths;
  for (auto _ : state) {
    state.PauseTiming();
    paths = shuffled;
    state.ResumeTiming();
    sort(paths);
    benchmark::DoNotOptimize(paths.data());
  }
  return paths;
}

void BM_SortFloor60k(benchmark::State& state) {
  timeSorts(state, [](std::vector<std::u16string_view>& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](std::u16string_view a, std::u16string_view b) {
      const int c = std::memcmp(a.data(), b.data(), 2 * std::min(a.size(), b.size()));
      return c != 0 ? c < 0 : a.size() < b.size();
    });
  });
}
BENCHMARK(BM_SortFloor60k)->Unit(benchmark::kMillisecond);

void BM_ScanSort60k(benchmark::State& state) {
  const std::vector<std::u16string_view> paths = timeSorts(state, [](std::vector<std::u16string_view>& p) {
    lumo::stableSortByPath(p.data(), p.data() + p.size(), [](std::u16string_view v) { return v; });
  });
  for (size_t i = 1; i < paths.size(); ++i) {
    if (lumo::pathLess(paths[i], paths[i - 1])) state.SkipWithError("not in order");
  }
}
BENCHMARK(BM_ScanSort60k)->Unit(benchmark::kMillisecond);

void BM_OpenReadClose(benchmark::State& state) {
  const std::string path = gRoot + "/cbr.mp3";
  char block[4096];
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(fd, block, sizeof block));
    ::close(fd);
  }
}
BENCHMARK(BM_OpenReadClose)->Unit(benchmark::kMicrosecond);

void probe(benchmark::State& state, const char* name, uint32_t wantMs) {
  const std::u16string path = lumo::platform::fromNativePath(gRoot + "/" + name);
  lumo::MediaFileReader reader;
  uint32_t ms = 0;
  for (auto _ : state) {
    reader.openFile(path);
    ms = reader.durationMs();
    lumo::TrackTags tags;
    benchmark::DoNotOptimize(reader.trackInfo(path, tags));
    reader.closeFile();
  }
  if (ms != wantMs) state.SkipWithError("wrong length");
}

// 2000 frames × 1152 / 44100 Hz.
void BM_ProbeCbrMp3(benchmark::State& state) { probe(state, "cbr.mp3", 52244); }
BENCHMARK(BM_ProbeCbrMp3)->Unit(benchmark::kMicrosecond);

void BM_ProbeXingMp3(benchmark::State& state) { probe(state, "xing.mp3", 52244); }
BENCHMARK(BM_ProbeXingMp3)->Unit(benchmark::kMicrosecond);

void toolProbe(benchmark::State& state, const char* name, uint32_t wantMs) {
  const std::string path = gRoot + "/" + name;
  lumo::tools::PictureBuffer picture;
  uint32_t ms = 0;
  for (auto _ : state) {
    lumo::tools::FileFacts facts;
    benchmark::DoNotOptimize(lumo::tools::probeFile(path.c_str(), picture, &facts));
    ms = facts.durationMs;
  }
  if (ms != wantMs || picture.bytes.size() != 100004) state.SkipWithError("wrong facts");
}

void BM_ToolProbeCbrMp3(benchmark::State& state) { toolProbe(state, "cbr.mp3", 52244); }
BENCHMARK(BM_ToolProbeCbrMp3)->Unit(benchmark::kMicrosecond);

void BM_ToolProbeXingMp3(benchmark::State& state) { toolProbe(state, "xing.mp3", 52244); }
BENCHMARK(BM_ToolProbeXingMp3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The picture file of trackInfo goes to a private write folder.
  gRoot = lumo::bench::makeScratchRoot("library");
  if (gRoot.empty()) return 1;
  makeTree();
  makeBigTree();
  writeFile(gRoot + "/cbr.mp3", taggedMp3(false));
  writeFile(gRoot + "/xing.mp3", taggedMp3(true));

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return lumo::bench::removeScratchRoot(gRoot) ? 0 : 1;
}
