/*
 * Picks the picture file that stands for an album folder and passes its path to a decode callback
 * or into the facts of an album tile. Each lookup scans the folder once, sorts its file names into
 * four ranked candidates and takes the first usable one, or else the fallback path the caller
 * supplied. The now-playing route decodes that path, publishes it as CurrentAlbum and keeps the
 * outcome in the shared albumPictures.shown. The tile route first has the tags of one track read,
 * offering the reader a path for a picture, and then uses that same path as its fallback.
 */
#include "library/album_art.h"

#include <array>

#include "core/log.h"
#include "core/settings.h"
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

// Only s is folded, so lowerPrefix must already be lower case: a capital letter in it could never
// match.
bool startsWithFolded(std::u16string_view s, std::u16string_view lowerPrefix) {
  if (s.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (lowerAscii(s[i]) != lowerPrefix[i]) return false;
  }
  return true;
}

bool endsWithFolded(std::u16string_view s, std::u16string_view lowerSuffix) {
  // Without this test the unsigned subtraction below would wrap and substr would throw.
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
    // The suffix has 10 characters and the prefix 9, so a match needs at least 19.
    // "AlbumArt__Large.jpg" just fits, while "AlbumArt_Large.jpg" has 18 and is refused, since its
    // single underscore would have to serve both prefix and suffix.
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
    // Keeping the smallest name makes the choice independent of the order in which the folder is
    // listed.
    if (found[c].empty() || fd.name < found[c]) found[c] = fd.name;
  }
  return found;
}

void publishCurrentAlbum(std::u16string_view path) { saveText(u"CurrentAlbum", path); }

}  // namespace

std::u16string findAlbumPicture(std::u16string_view folder, std::u16string_view fallback) {
  const std::array<std::u16string, CandidateCount> found = listCandidates(folder);
  // cover.jpg and folder.jpg are logged with their presence, each tested by
  // opening and closing it.
  constexpr std::u16string_view plain[2] = {u"cover.jpg", u"folder.jpg"};
  for (int c = Cover; c <= FolderPic; ++c) {
    // With no such file listed, the plain name serves only the log line; present is then false
    // without a file being opened.
    const std::u16string path = joinPath(folder, found[c].empty() ? plain[c] : found[c]);
    const bool present = !found[c].empty() && fileExists(fileSystem(), path);
    logLine(u"%s %d", path.c_str(), present ? 1 : 0);
    if (present) return path;
  }
  // These two are taken from the listing alone, the large one first.
  for (int c = LargeArt; c <= SmallArt; ++c) {
    if (!found[c].empty()) return joinPath(folder, found[c]);
  }
  // The fallback is returned untested, so the path may name no file.
  return std::u16string(fallback);
}

bool showAlbumPicture(std::u16string_view folder) {
  const std::u16string fallback = nowPlayingPicturePath();
  const std::u16string path = findAlbumPicture(folder, fallback);
  logLine(u"Album Pic: %s", path.c_str());
  const AlbumPictureDecoded decoded =
      albumPictures.decode ? albumPictures.decode(path, path == fallback) : AlbumPictureDecoded{};
  if (decoded.loaded) {
    // The fallback path can be the same for successive albums; passing through the empty text
    // makes the value change even then.
    if (path == fallback) publishCurrentAlbum(u"");
    publishCurrentAlbum(path);
    // False here can also mean a picture that loaded but whose small flag is unset.
    return decoded.small;
  }
  publishCurrentAlbum(u"");
  return false;
}

void showTrackAlbumPicture(std::u16string_view trackPath) {
  albumPictures.shown = showAlbumPicture(folderOf(trackPath));
}

AlbumTileFacts lookUpAlbumTile(std::u16string_view folder) {
  const std::u16string picture = albumFlowPicturePath();
  TrackTags tags;
  const std::u16string name = firstMusicFile(folder);
  if (!name.empty()) {
    const std::u16string track = joinPath(folder, name);
    if (debugLog) logLine(u"GetAFInfo: %s", track.c_str());
    // Every folder shares this path, so the old file goes first; otherwise a track that yields no
    // picture could show the previous album's.
    fileSystem().deleteFile(picture);
    if (MediaFileReader* reader = sharedMediaFileReader()) {
      reader->openFile(track);
      // Without a tag the names come from the folder; the fault, if any,
      // is logged by readTags.
      static_cast<void>(reader->readTags(tags, picture));
      reader->closeFile();
    }
  }
  AlbumTileFacts facts;
  facts.albumName = tags.album.empty() ? folderName(folder) : tags.album;
  facts.artistName = tags.artist;
  facts.picturePath = findAlbumPicture(folder, picture);
  logLine(u"AF Pic: %s", facts.picturePath.c_str());
  return facts;
}

std::u16string firstMusicFile(std::u16string_view folder) {
  std::unique_ptr<FolderEnum> e = fileSystem().findFirst(folderPattern(folder));
  if (!e) return {};
  FindData fd;
  while (e->next(&fd)) {
    // First means first in listing order; nothing is sorted.
    if (isMusicFile(fd.name)) return fd.name;
  }
  return {};
}

std::u16string folderName(std::u16string_view folder) {
  const size_t slash = folder.rfind(u'\\');
  if (slash == std::u16string_view::npos) return std::u16string(folder);
  // A path ending in a backslash gives an empty name.
  return std::u16string(folder.substr(slash + 1));
}

std::u16string albumFlowPicturePath() {
  std::u16string p = folders().write;
  p.append(u"\\lumoaf.bmp");
  return p;
}

void resetAlbumPictures() { albumPictures.shown = false; }

}  // namespace lumo
