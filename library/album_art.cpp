#include "library/album_art.h"

#include <array>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "graphics/display.h"
#include "graphics/image_loader.h"
#include "graphics/transforms.h"
#include "library/paths.h"
#include "library/shared_media_file_reader.h"
#include "library/tag_reader.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text_codec.h"

namespace lumo {

using namespace lumo::platform;

AlbumPictures albumPictures;

namespace {

// The candidate names of an album folder, in the order they are tried.
enum Candidate { Cover, FolderPic, LargeArt, SmallArt, CandidateCount };

// Folds ASCII letters only: the candidate names are ASCII.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool startsWithFolded(std::u16string_view s, std::u16string_view lowerPrefix) {
  if (s.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (lowerAscii(s[i]) != lowerPrefix[i]) return false;
  }
  return true;
}

bool endsWithFolded(std::u16string_view s, std::u16string_view lowerSuffix) {
  if (s.size() < lowerSuffix.size()) return false;
  return startsWithFolded(s.substr(s.size() - lowerSuffix.size()), lowerSuffix);
}

bool equalsFolded(std::u16string_view s, std::u16string_view lower) {
  return s.size() == lower.size() && startsWithFolded(s, lower);
}

// Which candidate a name is, or CandidateCount. The pattern
// "AlbumArt_*_Large.jpg" lets '*' stand for any text, the empty one too.
Candidate classify(std::u16string_view name) {
  if (equalsFolded(name, u"cover.jpg")) return Cover;
  if (equalsFolded(name, u"folder.jpg")) return FolderPic;
  constexpr std::u16string_view prefix = u"albumart_";
  if (startsWithFolded(name, prefix)) {
    if (name.size() >= prefix.size() + 10 && endsWithFolded(name, u"_large.jpg")) return LargeArt;
    if (name.size() >= prefix.size() + 10 && endsWithFolded(name, u"_small.jpg")) return SmallArt;
  }
  return CandidateCount;
}

// The candidate files of a folder: for each candidate the name that sorts
// first by code unit among its spellings, empty when none is there.
std::array<std::u16string, CandidateCount> listCandidates(std::u16string_view folder) {
  std::array<std::u16string, CandidateCount> found;
  std::unique_ptr<FolderEnum> e = fileSystem().findFirst(folderPattern(folder));
  if (!e) return found;
  FindData fd;
  while (e->next(&fd)) {
    if (fd.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const Candidate c = classify(fd.name);
    if (c == CandidateCount) continue;
    if (found[c].empty() || fd.name < found[c]) found[c] = fd.name;
  }
  return found;
}

void publishCurrentAlbum(std::u16string_view path) { saveText(u"CurrentAlbum", path); }

const Surface& orEmpty(const Surface* s) {
  static const Surface empty;
  return s ? *s : empty;
}

void place(const Surface& art) {
  if (albumPictures.place) albumPictures.place(art);
}

// The file the now-playing pictures were last decoded from, for the boxes
// they were fitted into. A track of the same album that finds the same
// picture file unchanged needs no new decode: a large cover costs a long
// stop of the UI thread at every track change otherwise. The picture
// embedded in a track is never taken from here: its file is written anew
// for every track, and a quick rewrite could keep its stamp.
struct DecodedSource {
  bool valid = false;
  std::u16string path;
  FileStamp stamp;
  int32_t box = 0;
  int32_t smallBox = 0;
  bool loaded = false;  // the large picture decoded
  bool small = false;   // the small one too
};
DecodedSource decodedSource;

// Whether the now-playing pictures already hold `path` as it is now.
bool alreadyDecoded(const DecodedSource& now) {
  const DecodedSource& was = decodedSource;
  return now.valid && was.valid && was.path == now.path && was.stamp == now.stamp && was.box == now.box &&
         was.smallBox == now.smallBox;
}

}  // namespace

std::u16string findAlbumPicture(std::u16string_view folder, std::u16string_view fallback) {
  const std::array<std::u16string, CandidateCount> found = listCandidates(folder);
  // cover.jpg and folder.jpg are logged with their presence, each tested by
  // opening and closing it.
  constexpr std::u16string_view plain[2] = {u"cover.jpg", u"folder.jpg"};
  for (int c = Cover; c <= FolderPic; ++c) {
    const std::u16string path = joinPath(folder, found[c].empty() ? plain[c] : found[c]);
    const bool present = !found[c].empty() && fileExists(fileSystem(), path);
    logLine(u"%s %d", path.c_str(), present ? 1 : 0);
    if (present) return path;
  }
  for (int c = LargeArt; c <= SmallArt; ++c) {
    if (!found[c].empty()) return joinPath(folder, found[c]);
  }
  return std::u16string(fallback);
}

bool showAlbumPicture(std::u16string_view folder) {
  const ScreenMetrics& m = screenMetrics();
  const std::u16string fallback = nowPlayingPicturePath();
  const std::u16string path = findAlbumPicture(folder, fallback);
  logLine(u"Album Pic: %s", path.c_str());
  AlbumPictures& p = albumPictures;
  DecodedSource source{false, path, {}, m.albumArtSize, m.thumbSize};
  source.valid = path != fallback && fileSystem().stamp(path, &source.stamp);
  if (alreadyDecoded(source)) {
    source.loaded = decodedSource.loaded;
    source.small = decodedSource.small;
  } else {
    decodedSource.valid = false;
    source.loaded = loadImage(p.albumArt, display, path.c_str(), kFitInside, m.albumArtSize, m.albumArtSize) == 1;
    if (source.loaded) {
      source.small = loadImage(p.albumArtSmall, display, path.c_str(), kFitInside, m.thumbSize, m.thumbSize) == 1;
      makeReflection(p.albumArtReflection, p.albumArt, 0);
    }
    decodedSource = source;
  }
  if (source.loaded) {
    place(p.albumArt);
    if (path == fallback) publishCurrentAlbum(u"");
    publishCurrentAlbum(path);
    return source.small;
  }
  const Surface& def = orEmpty(p.defaultArt);
  place(def);
  if (def.pixels) makeReflection(p.albumArtReflection, def, 0);
  else resetSurface(p.albumArtReflection, true);
  publishCurrentAlbum(u"");
  return false;
}

void showTrackAlbumPicture(std::u16string_view trackPath) {
  albumPictures.shown = showAlbumPicture(folderOf(trackPath));
}

void fillAlbumFlowEntry(std::u16string_view folder, AlbumFlowEntry& entry) {
  const std::u16string picture = albumFlowPicturePath();
  TrackTags tags;
  const std::u16string name = firstMusicFile(folder);
  if (!name.empty()) {
    const std::u16string track = joinPath(folder, name);
    if (debugLog) logLine(u"GetAFInfo: %s", track.c_str());
    fileSystem().deleteFile(picture);
    if (MediaFileReader* reader = sharedMediaFileReader()) {
      reader->openFile(track);
      // Without a tag the names come from the folder; the fault, if any,
      // is logged by readTags.
      static_cast<void>(reader->readTags(tags, picture));
      reader->closeFile();
    }
  }
  entry.albumName = tags.album.empty() ? folderName(folder) : tags.album;
  entry.artistName = tags.artist;
  const std::u16string path = findAlbumPicture(folder, picture);
  logLine(u"AF Pic: %s", path.c_str());
  const int32_t size = screenMetrics().artTextWidth;
  if (loadImage(entry.cover, display, path.c_str(), kFitInside, size, size) != 1) {
    const Surface& def = orEmpty(albumPictures.defaultArt);
    if (def.pixels) copySurface(entry.cover, def, size, size, (def.width - size) / 2, (def.height - size) / 2, 0);
  }
  entry.folderPath = std::u16string(folder);
}

std::u16string firstMusicFile(std::u16string_view folder) {
  std::unique_ptr<FolderEnum> e = fileSystem().findFirst(folderPattern(folder));
  if (!e) return {};
  FindData fd;
  while (e->next(&fd)) {
    if (isMusicFile(fd.name)) return fd.name;
  }
  return {};
}

std::u16string folderName(std::u16string_view folder) {
  const size_t slash = folder.rfind(u'\\');
  if (slash == std::u16string_view::npos) return std::u16string(folder);
  return std::u16string(folder.substr(slash + 1));
}

std::u16string albumFlowPicturePath() {
  std::u16string p = folders().write;
  p.append(u"\\lumoaf.bmp");
  return p;
}

void resetAlbumPictures() {
  AlbumPictures& p = albumPictures;
  resetSurface(p.albumArt, true);
  resetSurface(p.albumArtSmall, true);
  resetSurface(p.albumArtReflection, true);
  p.shown = false;
  decodedSource = DecodedSource{};
}

}  // namespace lumo
