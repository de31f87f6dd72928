#include "library/album_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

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
  hooks().skippedTooLong(path);
}

constexpr size_t kNoMusic = SIZE_MAX;

// A track is a music file's name on a regular file: never a folder, a
// FIFO or a device that happens to carry such a name.
bool isTrack(const FindData& entry) {
  return !(entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) &&
         isMusicFile(entry.name);
}

struct Subfolder {
  std::u16string name;
  bool link;
};

// The folders entered so far, by identity, so that a folder is scanned
// once however it is reached: through a link, a bind mount or its own path.
// An open-addressed table of identities (linear probing, a power of two
// slots, at most half of them used): one probe in most lookups, and no
// allocation per folder.
class EnteredFolders {
 public:
  // False when the folder was entered before. A folder whose identity
  // can't be had is entered (a file system that can't tell has no links).
  bool enter(FolderEnum& e) {
    FolderIdentity id;
    if (!e.identity(&id)) return true;
    known_ = true;
    if (2 * (count_ + 1) > slots_.size()) grow();
    if (!place(id)) return false;
    ++count_;
    return true;
  }
  // Whether the file system tells identities, so that links may be followed.
  bool knowsIdentities() const { return known_; }

 private:
  struct Slot {
    FolderIdentity id;
    bool used = false;
  };

  size_t home(const FolderIdentity& id) const {
    const uint64_t h = (id.inode ^ (id.device * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
  }
  // Puts `id` in its slot; false when it is there already.
  bool place(const FolderIdentity& id) {
    for (size_t i = home(id);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = {id, true};
        return true;
      }
      if (s.id == id) return false;
    }
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot());
    for (const Slot& s : old) {
      if (s.used) place(s.id);
    }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
  bool known_ = false;
};

// One folder on the walk's own stack.
struct Frame {
  std::u16string path;
  std::vector<Subfolder> subfolders;
  size_t next = 0;            // the subfolder to scan next
  size_t albumAt = kNoMusic;  // the album is recorded before this subfolder
  bool albumRecorded = false;
  uint32_t firstName = 0;  // its tracks' names in the scan's names
  uint32_t nameCount = 0;
};

// The units of "<folder>\<name>" (joinPath), without making it.
size_t joinedSize(const std::u16string& folder, const std::u16string& name) {
  return (folder.size() == 1 ? 0 : folder.size()) + 1 + name.size();
}

// Reads one folder: its music entries and the subfolders to descend, in
// enumeration order. False when the folder can't be enumerated or was
// entered before.
bool readFolder(Frame& frame, EnteredFolders& entered, ScannedTree& tree) {
  const std::u16string pattern = folderPattern(frame.path);
  if (diagnostics()) logLine(u"ds:%s", pattern.c_str());
  std::unique_ptr<FolderEnum> e = fileSystem().findFirst(pattern);
  if (!e) return false;
  if (!entered.enter(*e)) {
    if (diagnostics()) logLine(u"already scanned:%s", frame.path.c_str());
    return false;
  }
  FindData entry;
  while (e->next(&entry)) {
    if (isTrack(entry)) {
      if (joinedSize(frame.path, entry.name) + 1 > kMaxPathUnits) {
        logTooLong(joinPath(frame.path, entry.name));
        continue;
      }
      if (frame.albumAt == kNoMusic) {
        frame.albumAt = frame.subfolders.size();
        frame.firstName = static_cast<uint32_t>(tree.names.size());
      }
      tree.names.push_back({static_cast<uint32_t>(tree.nameText.size()), static_cast<uint32_t>(entry.name.size())});
      tree.nameText.append(entry.name);
      ++frame.nameCount;
      continue;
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
  albums.push_back({frame.path, frame.firstName, frame.nameCount});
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

ScannedTree scanTree(std::u16string_view root) {
  ScannedTree tree;
  std::vector<ScannedAlbum>& albums = tree.albums;
  EnteredFolders entered;
  // Folders behind links wait until the folders reached by their own paths
  // have been scanned, so that a folder reached both ways keeps its own
  // path.
  std::vector<std::u16string> behindLinks;
  std::vector<Frame> stack;
  auto enter = [&](std::u16string path) {
    Frame f;
    f.path = std::move(path);
    stack.push_back(std::move(f));
    if (!readFolder(stack.back(), entered, tree)) stack.pop_back();
  };

  if (!folderFits(std::u16string(root))) {
    logTooLong(std::u16string(root));
    return tree;
  }
  enter(std::u16string(root));
  size_t nextLink = 0;
  // A long scan (a large library on a slow card) must not hold off a
  // request to stop: every so many folders it asks.
  constexpr uint32_t kFoldersBetweenStopChecks = 32;
  uint32_t folders = 0;
  for (;;) {
    if (++folders % kFoldersBetweenStopChecks == 0 && hooks().scanShouldStop()) {
      logLine(u"scan of %s stopped", std::u16string(root).c_str());
      break;
    }
    if (stack.empty()) {
      if (nextLink >= behindLinks.size() || !entered.knowsIdentities()) break;
      std::u16string path = std::move(behindLinks[nextLink++]);
      if (diagnostics()) logLine(u"s:%s", path.c_str());
      enter(std::move(path));
      continue;
    }
    Frame& top = stack.back();
    if (albumDue(top)) recordAlbum(top, albums);
    if (top.next >= top.subfolders.size()) {
      stack.pop_back();
      continue;
    }
    const Subfolder& sub = top.subfolders[top.next++];
    std::u16string child = joinPath(top.path, sub.name);
    if (!folderFits(child)) {
      logTooLong(child);
      continue;
    }
    if (sub.link) {
      behindLinks.push_back(std::move(child));
      continue;
    }
    if (diagnostics()) logLine(u"s:%s", child.c_str());
    // `top` may move when the stack grows; it is not used below.
    enter(std::move(child));
  }
  return tree;
}

int32_t scanFolder(std::u16string_view path) {
  std::vector<ScannedAlbum> albums = scanTree(path).albums;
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
    if (!isTrack(entry)) continue;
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
  ScannedTree tree = scanTree(root);
  std::vector<ScannedAlbum>& found = tree.albums;
  // The albums are put in order as (folder, album) pairs: moving an album
  // would move its folder's text. Every folder begins with the root, which
  // orders none of them: only the rest is compared.
  struct Key {
    std::u16string_view rest;
    ScannedAlbum* album;
  };
  std::vector<Key> albums(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    albums[i] = {std::u16string_view(found[i].folder).substr(root.size()), &found[i]};
  }
  stableSortByPath(albums.data(), albums.data() + albums.size(), [](const Key& k) { return k.rest; });
  c.folderCount = static_cast<int32_t>(albums.size());
  c.trackCount = 0;
  // The tracks of each album are the music entries its scan met, which is
  // what listing the folder again would give; the folders are read once.
  // They are sorted by name ("<folder>\" begins every track) and their
  // paths made in the order of allTracks, one after another.
  std::vector<uint32_t> names;
  for (const Key& key : albums) {
    ScannedAlbum& a = *key.album;
    if (diagnostics()) logLine(u"search:%s", folderPattern(a.folder).c_str());
    names.resize(a.nameCount);
    for (uint32_t k = 0; k < a.nameCount; ++k) {
      names[k] = a.firstName + k;
      if (diagnostics()) logLine(u"mf:%s", joinPath(a.folder, tree.name(names[k])).c_str());
    }
    stableSortByPath(names.data(), names.data() + names.size(), [&tree](uint32_t n) { return tree.name(n); });
    for (uint32_t n : names) c.allTracks.append(joinPath(a.folder, tree.name(n)));
    c.trackCount += static_cast<int32_t>(a.nameCount);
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

bool lastTrackResumable() {
  const AlbumCatalogue& c = albumCatalogue;
  const std::u16string& last = settings.lastMusic;
  if (c.trackCount == 0 || last.empty() || !fileExists(fileSystem(), last)) return false;
  return std::any_of(c.allTracks.begin(), c.allTracks.end(),
                     [&](const std::u16string& path) { return equalsIgnoreCase(path, last); });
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
  for (const SharedPath& path : c.allTracks) {
    if (equalsIgnoreCase(path, last)) c.currentIndex = index;
    c.playQueue.appendShared(path);
    ++index;
  }
  if (c.currentIndex < 0) return;

  const std::u16string listTitle = title(root, c.trackCount);
  if (diagnostics()) logLine(u"Reload %s", listTitle.c_str());
  hooks().showMusicListTitle(listTitle, c.trackCount);
  c.albumFlowFolders = c.musicFolders;
  c.albumFlowCount = c.folderCount;

  // The current track is known before it opens, so that playback can
  // queue the one that follows it.
  c.currentTrack = c.playQueue.at(c.currentIndex);
  hooks().playTrack(last, playerState.resumePosition, settings.lastPaused != 0);
  hooks().lookUpAlbumPicture(folderOf(last));
  playerState.screenMode = ModeNowPlaying;
  hooks().rebuildCurrentAlbumTracks();
  c.loadedRoot = root;
}

}  // namespace lumo
