#include "library/album_catalogue.h"

#include <algorithm>
#include <memory>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "core/wide_format.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace lumo {

using namespace lumo::platform;

AlbumCatalogue albumCatalogue;

namespace {

CatalogueHooks defaultHooks;
CatalogueHooks* gHooks = &defaultHooks;

CatalogueHooks& hooks() { return *gHooks; }

bool diagnostics() { return debugLog; }

// A path fits when it and its terminator take at most 260 units; a folder
// fits when its enumeration pattern does.
bool pathFits(const std::u16string& path) { return path.size() + 1 <= kMaxPathUnits; }
bool folderFits(const std::u16string& folder) { return folder.size() + 3 <= kMaxPathUnits; }

void logTooLong(const std::u16string& path) {
  logLine(u"path too long, skipped: %s", path.c_str());
}

constexpr size_t kNoMusic = SIZE_MAX;

struct Subfolder {
  std::u16string name;
  bool link;
};

// A folder's identity for the visited set: a hash of its path with links
// resolved and a separator at the end ("\" for the root, "\a\b\" below it),
// so that a folder reached through a link hashes as when reached directly.
// The path below a followed link is the link's resolved path plus the rest
// of the program path, so only a link costs a resolution.
class FolderKey {
 public:
  static constexpr uint64_t kBasis = 1469598103934665603ull;  // FNV-1a
  static uint64_t add(uint64_t h, std::u16string_view text) {
    for (char16_t c : text) h = (h ^ c) * 1099511628211ull;
    return h;
  }
  static uint64_t ofCanonical(std::u16string_view canonical) {
    uint64_t h = add(kBasis, canonical);
    return canonical == u"\\" ? h : add(h, u"\\");
  }
};

// One folder on the walk's own stack.
struct Frame {
  std::u16string path;
  // The resolved base this path hangs from: the key state of the base and
  // the length of the program path that it stands for (with its separator).
  uint64_t baseKey = 0;
  size_t baseLength = 0;
  std::vector<Subfolder> subfolders;
  size_t next = 0;            // the subfolder to scan next
  size_t albumAt = kNoMusic;  // the album is recorded before this subfolder
  bool albumRecorded = false;
  PathList tracks;

  uint64_t key() const {
    if (path.size() < baseLength) return baseKey;
    return FolderKey::add(FolderKey::add(baseKey, std::u16string_view(path).substr(baseLength)),
                          u"\\");
  }
};

void setBase(Frame& f, std::u16string_view canonical) {
  f.baseKey = FolderKey::ofCanonical(canonical);
  f.baseLength = f.path.size() == 1 ? 1 : f.path.size() + 1;
}

// Reads one folder: its music entries and the subfolders to descend, in
// enumeration order. False when the folder can't be enumerated.
bool readFolder(Frame& frame) {
  const std::u16string pattern = folderPattern(frame.path);
  if (diagnostics()) logLine(u"ds:%s", pattern.c_str());
  std::unique_ptr<FolderEnum> e = fileSystem().findFirst(pattern);
  if (!e) return false;
  FindData entry;
  while (e->next(&entry)) {
    const bool music = isMusicFile(entry.name);
    const bool firstMusic = music && frame.albumAt == kNoMusic;
    if (music) {
      std::u16string track = joinPath(frame.path, entry.name);
      if (!pathFits(track)) {
        logTooLong(track);
        continue;
      }
      if (firstMusic) frame.albumAt = frame.subfolders.size();
      frame.tracks.append(std::move(track));
      // The entry that makes the folder an album is looked at no further.
      if (firstMusic) continue;
    }
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(entry.attributes & FILE_ATTRIBUTE_HIDDEN)) {
      frame.subfolders.push_back(
          {std::move(entry.name), (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    }
  }
  return true;
}

void recordAlbum(Frame& frame, std::vector<ScannedAlbum>& albums) {
  if (diagnostics()) logLine(u"sf:%s", frame.path.c_str());
  albums.push_back({frame.path, std::move(frame.tracks)});
  frame.albumRecorded = true;
}

// The folder's first music file comes before the subfolder to scan next.
bool albumDue(const Frame& f) {
  return !f.albumRecorded && f.albumAt != kNoMusic && f.albumAt <= f.next;
}

std::u16string title(const std::u16string& root, int32_t count) {
  return formatWide(u"%s (%d)", root.c_str(), count);
}

}  // namespace

void resetAlbumCatalogue() {
  AlbumCatalogue& c = albumCatalogue;
  c.browseFolder.clear();
  c.loadedRoot.clear();
  for (PathList* l : {&c.musicFolders, &c.allTracks, &c.musicListRows, &c.playQueue,
                      &c.albumFlowFolders, &c.currentAlbumTracks, &c.pickedAlbumTracks,
                      &c.browserEntries}) {
    l->clear();
  }
  c.folderCount = c.trackCount = c.albumFlowCount = 0;
  c.currentTrack = c.playQueue.end();
  c.currentIndex = -1;
  c.albumTrackIndex = -1;
}

CatalogueHooks* setCatalogueHooks(CatalogueHooks* h) {
  CatalogueHooks* old = gHooks == &defaultHooks ? nullptr : gHooks;
  gHooks = h ? h : &defaultHooks;
  return old;
}

std::vector<ScannedAlbum> scanTree(std::u16string_view root) {
  std::vector<ScannedAlbum> albums;
  FileSystem& fs = fileSystem();
  // The keys of the folders entered so far. Only a link is looked up here
  // (a walk without links can't meet a folder twice), so a plain list will
  // do; a hash collision could at worst leave one link unfollowed.
  std::vector<uint64_t> entered;

  std::vector<Frame> stack;
  {
    Frame first;
    first.path.assign(root);
    std::u16string canonical = fs.canonicalPath(root);
    setBase(first, canonical.empty() ? root : std::u16string_view(canonical));
    entered.push_back(first.key());
    stack.push_back(std::move(first));
  }
  if (!readFolder(stack.back())) return albums;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (albumDue(top)) recordAlbum(top, albums);
    if (top.next >= top.subfolders.size()) {
      stack.pop_back();
      continue;
    }
    const Subfolder& sub = top.subfolders[top.next++];
    Frame child;
    child.path = joinPath(top.path, sub.name);
    if (!folderFits(child.path)) {
      logTooLong(child.path);
      continue;
    }
    if (sub.link) {
      const std::u16string canonical = fs.canonicalPath(child.path);
      bool seen = canonical.empty();
      if (!seen) {
        setBase(child, canonical);
        seen = std::find(entered.begin(), entered.end(), child.key()) != entered.end();
      }
      if (seen) {
        if (diagnostics()) logLine(u"link skipped:%s", child.path.c_str());
        continue;
      }
    } else {
      child.baseKey = top.baseKey;
      child.baseLength = top.baseLength;
    }
    entered.push_back(child.key());
    if (diagnostics()) logLine(u"s:%s", child.path.c_str());
    // `top` may move when the stack grows; it is not used below.
    stack.push_back(std::move(child));
    if (!readFolder(stack.back())) stack.pop_back();
  }
  return albums;
}

int32_t scanFolder(std::u16string_view path) {
  std::vector<ScannedAlbum> albums = scanTree(path);
  for (ScannedAlbum& a : albums) albumCatalogue.musicFolders.append(std::move(a.folder));
  return static_cast<int32_t>(albums.size());
}

int32_t listMusicFiles(std::u16string_view folder, PathList& list) {
  const std::u16string pattern = folderPattern(folder);
  std::unique_ptr<FolderEnum> e = fileSystem().findFirst(pattern);
  if (!e) return 0;
  int32_t count = 0;
  FindData entry;
  while (e->next(&entry)) {
    if (!isMusicFile(entry.name)) continue;
    std::u16string path = joinPath(folder, entry.name);
    if (!pathFits(path)) {
      logTooLong(path);
      continue;
    }
    list.append(std::move(path));
    ++count;
  }
  return count;
}

int32_t buildLibrary() {
  AlbumCatalogue& c = albumCatalogue;
  const std::u16string& root = settings.libraryRoot;
  c.allTracks.clear();
  hooks().showWaitCursor(true);
  c.musicFolders.clear();
  std::vector<ScannedAlbum> albums = scanTree(root);
  std::stable_sort(albums.begin(), albums.end(), [](const ScannedAlbum& a, const ScannedAlbum& b) {
    return pathLess(a.folder, b.folder);
  });
  c.folderCount = static_cast<int32_t>(albums.size());
  c.trackCount = 0;
  // The tracks of each album are the music entries its scan met, which is
  // what listing the folder again would give; the folders are read once.
  for (ScannedAlbum& a : albums) {
    if (diagnostics()) logLine(u"search:%s", folderPattern(a.folder).c_str());
    if (diagnostics()) {
      for (const std::u16string& t : a.tracks) logLine(u"mf:%s", t.c_str());
    }
    c.trackCount += a.tracks.count();
    a.tracks.sort();
    c.allTracks.appendAll(a.tracks);
    c.musicFolders.append(std::move(a.folder));
  }
  hooks().showWaitCursor(false);
  hooks().showMusicListTitle(title(root, c.trackCount), c.trackCount);
  // The queue keeps playing what it holds, but the next pick indexes the
  // new list, so it must copy it.
  c.loadedRoot.clear();
  return c.trackCount;
}

void refreshMusicListRows() {
  AlbumCatalogue& c = albumCatalogue;
  if (c.trackCount > 0) {
    c.musicListRows = c.allTracks;
  } else {
    c.musicListRows.clear();
  }
}

void loadQueue(int32_t n) {
  AlbumCatalogue& c = albumCatalogue;
  const std::u16string& root = settings.libraryRoot;
  if (c.loadedRoot != root) {
    c.playQueue = c.allTracks;
    c.albumFlowFolders = c.musicFolders;
    c.albumFlowCount = c.folderCount;
    c.currentTrack = c.playQueue.end();
    c.currentIndex = -1;
  }
  PathList::Node track = c.playQueue.at(n);
  if (track == c.playQueue.end()) {
    logLine(u"loadQueue: no track %d of %d", n, c.playQueue.count());
    return;
  }
  c.currentTrack = track;
  c.currentIndex = n;
  hooks().playTrack(*track, 0, false);
  hooks().lookUpAlbumPicture(folderOf(*track));
  if (diagnostics()) logLine(u"loaded album");
  hooks().redraw();
  hooks().rebuildCurrentAlbumTracks();
  if (diagnostics()) logLine(u"loaded album list");
  c.loadedRoot = root;
}

void resumeLastTrack() {
  AlbumCatalogue& c = albumCatalogue;
  const std::u16string last = settings.lastMusic;
  const std::u16string& root = settings.libraryRoot;
  if (diagnostics()) logLine(u"Reload %s %d %d", last.c_str(), c.currentIndex, c.trackCount);
  if (c.trackCount == 0) return;
  const bool present = fileExists(fileSystem(), last);
  if (diagnostics()) logLine(u"%s %d", last.c_str(), present ? 1 : 0);
  if (!present) return;

  c.currentIndex = -1;
  c.playQueue.clear();
  c.currentTrack = c.playQueue.end();
  int32_t index = 0;
  for (const std::u16string& path : c.allTracks) {
    if (equalsIgnoreCase(path, last)) c.currentIndex = index;
    c.playQueue.append(path);
    ++index;
  }
  if (c.currentIndex < 0) return;

  const std::u16string listTitle = title(root, c.trackCount);
  if (diagnostics()) logLine(u"Reload %s", listTitle.c_str());
  hooks().showMusicListTitle(listTitle, c.trackCount);
  c.albumFlowFolders = c.musicFolders;
  c.albumFlowCount = c.folderCount;

  hooks().playTrack(last, playerState.resumePosition, settings.lastPaused != 0);
  hooks().lookUpAlbumPicture(folderOf(last));
  playerState.screenMode = ModeNowPlaying;
  c.currentTrack = c.playQueue.at(c.currentIndex);
  hooks().rebuildCurrentAlbumTracks();
  c.loadedRoot = root;
}

}  // namespace lumo
