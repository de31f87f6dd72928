// What the catalogue costs a track in memory. The library is 100,000
// synthetic tracks served by an in-memory file system (artist / album /
// twelve tracks), so that nothing but the catalogue is measured. The heap
// in use (mallinfo2) and the resident set (/proc/self/statm) are read
// before and after each stage, and divided by the tracks:
//   BM_CatalogueMemory/0  buildLibrary: the albums and allTracks;
//   BM_CatalogueMemory/1  + refreshMusicListRows (the music list's copy);
//   BM_CatalogueMemory/2  + loadQueue (the play queue's and the flow's copy),
//                         as after the first pick in the music list.
// Counters: heap_per_track (bytes), beyond_paths (heap_per_track less the
// track's path in UTF-16, counted once: goal < 300), path_bytes (the mean
// path), rss_per_track and rss_mb (the whole process after the stage).
// The time of an iteration is the build itself (with the in-memory file
// system) and is not a goal.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "library/album_catalogue.h"
#include "platform/files.h"
#include "platform/service.h"

namespace {

using namespace lumo;
using namespace lumo::platform;

constexpr int kTracks = 100000;
constexpr int kPerAlbum = 12;
constexpr int kAlbumsPerArtist = 4;
const std::u16string kRoot = u"\\home\\ann\\Music";

std::u16string number(int n, int width) {
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  return s;
}

// The library's tree, made up on demand from the folder's depth below the
// root: artists, their albums, and each album's tracks.
class SyntheticLibrary final : public FileSystem {
 public:
  std::unique_ptr<File> open(std::u16string_view, DWORD, DWORD, Disposition, LONG* error) override {
    if (error) *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  std::unique_ptr<FolderEnum> findFirst(std::u16string_view pattern, LONG* error) override {
    std::u16string_view folder = pattern.substr(0, pattern.rfind(u'\\'));
    if (folder.substr(0, kRoot.size()) != kRoot) {
      if (error) *error = ERROR_PATH_NOT_FOUND;
      return nullptr;
    }
    folder.remove_prefix(kRoot.size());
    auto list = std::make_unique<Listing>();
    const int albums = (kTracks + kPerAlbum - 1) / kPerAlbum;
    const int artists = (albums + kAlbumsPerArtist - 1) / kAlbumsPerArtist;
    if (folder.empty()) {
      for (int a = 0; a < artists; ++a) list->add(u"Artist " + number(a, 3), FILE_ATTRIBUTE_DIRECTORY);
      return list;
    }
    // "\Artist NNN" or "\Artist NNN\Album NN".
    const size_t second = folder.find(u'\\', 1);
    const int artist = std::stoi(std::string(folder.begin() + 8, second == std::u16string_view::npos
                                                                      ? folder.end()
                                                                      : folder.begin() + second));
    if (second == std::u16string_view::npos) {
      for (int b = 0; b < kAlbumsPerArtist && artist * kAlbumsPerArtist + b < albums; ++b) {
        list->add(u"Album " + number(b + 1, 2), FILE_ATTRIBUTE_DIRECTORY);
      }
      return list;
    }
    const int album = artist * kAlbumsPerArtist + std::stoi(std::string(folder.begin() + second + 7, folder.end())) - 1;
    for (int t = 0; t < kPerAlbum && album * kPerAlbum + t < kTracks; ++t) {
      list->add(number(t + 1, 2) + u" Title number " + number(album * kPerAlbum + t, 1) + u".mp3",
                FILE_ATTRIBUTE_NORMAL);
    }
    return list;
  }
  bool moveFile(std::u16string_view, std::u16string_view) override { return false; }
  bool deleteFile(std::u16string_view) override { return false; }
  bool createDirectory(std::u16string_view) override { return false; }
  bool attributes(std::u16string_view, DWORD*) override { return false; }

 private:
  class Listing final : public FolderEnum {
   public:
    void add(std::u16string name, DWORD attributes) { entries_.push_back({attributes, std::move(name), 1000}); }
    bool next(FindData* out) override {
      if (at_ >= entries_.size()) return false;
      *out = entries_[at_++];
      return true;
    }

   private:
    std::vector<FindData> entries_;
    size_t at_ = 0;
  };
};

size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

size_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

void BM_CatalogueMemory(benchmark::State& state) {
  SyntheticLibrary library;
  const Service<FileSystem>::Override installed(library);
  settings.libraryRoot = kRoot;
  const int stage = static_cast<int>(state.range(0));
  double heap = 0, beyond = 0, pathBytes = 0, rss = 0, rssTotal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resetAlbumCatalogue();
    malloc_trim(0);
    const size_t heapBefore = heapInUse();
    const size_t rssBefore = residentBytes();
    state.ResumeTiming();
    buildLibrary();
    if (stage >= 1) refreshMusicListRows();
    if (stage >= 2) loadQueue(0);
    state.PauseTiming();
    const size_t heapAfter = heapInUse();
    const size_t rssAfter = residentBytes();
    size_t units = 0;
    for (const std::u16string& p : albumCatalogue.allTracks) units += p.size();
    const double n = albumCatalogue.trackCount;
    heap = (static_cast<double>(heapAfter) - static_cast<double>(heapBefore)) / n;
    pathBytes = 2.0 * static_cast<double>(units) / n;
    beyond = heap - pathBytes;
    rss = (static_cast<double>(rssAfter) - static_cast<double>(rssBefore)) / n;
    rssTotal = static_cast<double>(rssAfter) / 1e6;
    state.ResumeTiming();
  }
  if (albumCatalogue.trackCount != kTracks) state.SkipWithError("the library did not come out whole");
  state.counters["heap_per_track"] = heap;
  state.counters["beyond_paths"] = beyond;
  state.counters["path_bytes"] = pathBytes;
  state.counters["rss_per_track"] = rss;
  state.counters["rss_mb"] = rssTotal;
  resetAlbumCatalogue();
}
BENCHMARK(BM_CatalogueMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
