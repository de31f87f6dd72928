// The album catalogue: the library root, the folder scan and the ordered
// path lists built from it, and the play queue taken from them.
//
// An album is a folder below the root that directly holds music files; its
// tracks are those files in name order. The scan looks at names only (no
// file is opened) and takes only regular files as tracks (a folder, FIFO
// or device named like a music file is none). It enters every folder once
// by its identity (device and inode), however it is reached; folders behind
// links are scanned after the rest, so a folder reached both ways keeps its
// own path. It keeps no recursion on the call stack, and skips (with a log
// line) any path that would pass 260 units instead of cutting it.
//
// The library root is settings.libraryRoot (core/settings.h). The folder
// browser keeps its entries in `browserEntries`, apart from the albums, so
// that `musicFolders` always holds the library's albums.
//
// What picking a track sets off elsewhere (starting playback, the album
// picture, the now-playing album list, redraws, the music-list title and
// the wait cursor) goes through CatalogueHooks; without installed hooks
// those steps do nothing.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/path_list.h"
#include "library/paths.h"

namespace lumo {

struct AlbumCatalogue {
  std::u16string browseFolder;  // the folder the browser shows
  std::u16string loadedRoot;    // the root when playQueue was last loaded
  PathList musicFolders;        // the albums, sorted
  int32_t folderCount = 0;
  PathList allTracks;           // album by album, each in name order
  int32_t trackCount = 0;
  PathList musicListRows;       // copy of allTracks for the music list
  PathList playQueue;           // copy of allTracks taken on a pick or resume
  PathList::Node currentTrack;  // entry of playQueue; playQueue.end() when none
  int32_t currentIndex = -1;
  PathList albumFlowFolders;    // copy of musicFolders taken with playQueue
  int32_t albumFlowCount = 0;
  PathList currentAlbumTracks;  // filled by the album lists
  int32_t albumTrackIndex = -1;  // currentTrack's place in currentAlbumTracks; -1 = not there
  PathList pickedAlbumTracks;   // filled by the album lists
  PathList browserEntries;      // the folder browser's own entries

  AlbumCatalogue() : currentTrack(playQueue.end()) {}
  AlbumCatalogue(const AlbumCatalogue&) = delete;
  AlbumCatalogue& operator=(const AlbumCatalogue&) = delete;
};

extern AlbumCatalogue albumCatalogue;

// Back to the empty catalogue of start-up (tests).
void resetAlbumCatalogue();

// The calls out of the catalogue into the parts that react to it. Every
// hook has an empty default.
class CatalogueHooks {
 public:
  virtual ~CatalogueHooks() = default;
  // During a build: true before the scan, false after it.
  virtual void showWaitCursor(bool /*waiting*/) {}
  // The music list's title "<root> (<count>)" after a build or a resume.
  virtual void showMusicListTitle(std::u16string_view /*title*/, int32_t /*trackCount*/) {}
  // Starts `path` at `positionSec`, paused or not.
  virtual void playTrack(std::u16string_view /*path*/, int32_t /*positionSec*/, bool /*paused*/) {}
  // Looks up and loads the album picture of `folder`.
  virtual void lookUpAlbumPicture(std::u16string_view /*folder*/) {}
  virtual void redraw() {}
  // Rebuilds currentAlbumTracks for the new currentTrack.
  virtual void rebuildCurrentAlbumTracks() {}
  // A path the scan skipped because it would pass 260 units (it is logged
  // as well).
  virtual void skippedTooLong(std::u16string_view /*path*/) {}
  // Asked every few folders of a scan: true ends it early (the program is
  // being stopped), keeping what it found so far.
  virtual bool scanShouldStop() { return false; }
};

// Installs the hooks (null: the empty defaults); returns the previous ones.
CatalogueHooks* setCatalogueHooks(CatalogueHooks* hooks);

// One album as the scan found it: its folder and its music entries, a run
// of the scan's names in enumeration order.
struct ScannedAlbum {
  std::u16string folder;
  uint32_t firstName = 0;  // the first of them in ScannedTree::names
  uint32_t nameCount = 0;
};

// What a scan found. The names of all tracks are kept one after another in
// one text, each found by its place and length: a track costs its name's
// units and 8 bytes, in two arrays that grow as the walk goes and are freed
// with the result. No track's path is made until the albums are in order
// (buildLibrary then makes them in the order of allTracks).
struct ScannedTree {
  struct Name {
    uint32_t at, size;  // in nameText
  };
  std::vector<ScannedAlbum> albums;  // in the order the walk meets their first music file
  std::u16string nameText;
  std::vector<Name> names;

  std::u16string_view name(uint32_t i) const {
    return std::u16string_view(nameText).substr(names[i].at, names[i].size);
  }
};

// Walks the tree below and including `root` depth first and returns its
// albums.
ScannedTree scanTree(std::u16string_view root);

// Appends the albums below and including `path` to musicFolders; returns
// their number.
int32_t scanFolder(std::u16string_view path);

// Appends "<folder>\<name>" to `list` for every entry of `folder` that
// passes isMusicFile, in enumeration order; returns the count. Clears and
// sorts nothing.
int32_t listMusicFiles(std::u16string_view folder, PathList& list);

// Rebuilds musicFolders and allTracks from the library root; returns
// trackCount. The play queue is kept; the next pick takes the new list.
int32_t buildLibrary();

// musicListRows = allTracks (empty when there are no tracks). The music
// list's row cache holds nodes of it: resetRowCache (screens/list_rows.h)
// follows every refresh.
void refreshMusicListRows();

// Makes track n of the music list the current track, copying the library
// into the queue first when the root changed since the last load.
void loadQueue(int32_t n);

// At start-up: continues settings.lastMusic where it stopped.
void resumeLastTrack();

// Whether resumeLastTrack would play settings.lastMusic: the file is still
// there and still a track of the library. The first show asks before it
// switches to the now-playing screen.
bool lastTrackResumable();

}  // namespace lumo
