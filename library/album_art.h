// The album picture: which file an album's picture comes from, loading it
// for the now-playing screen (large, small and the reflection) and for a
// tile of the album-art flow, and publishing the chosen file as
// "CurrentAlbum".
//
// An album folder is searched for "cover.jpg", then "folder.jpg", then
// "AlbumArt_*_Large.jpg", then "AlbumArt_*_Small.jpg"; the first present
// one is the picture. Names match without regard to case, so "COVER.JPG"
// and "Folder.jpg" count; when one folder holds several spellings of the
// same candidate, the one whose name sorts first by code unit is taken, so
// the choice does not depend on the order in which the folder lists them.
// When no candidate is present, the fallback (the picture embedded in a
// track's tag, written to a file beforehand) is used.
//
// A candidate is only tested for presence: a present file that fails to
// decode shows the default picture, and the later candidates are not tried.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/surface.h"

namespace lumo {

// The now-playing pictures and where the screen draws them.
struct AlbumPictures {
  Surface albumArt;            // fitted into albumArtSize × albumArtSize
  Surface albumArtSmall;       // fitted into thumbSize × thumbSize
  Surface albumArtReflection;  // mirrored strip under the large picture
  // Whether the last now-playing lookup loaded a picture; the screens draw
  // albumArt / albumArtSmall when set, the defaults otherwise.
  bool shown = false;
  // Places the large picture on the now-playing screen (its left, top and
  // reflection edges), given the picture that is shown: the loaded one or
  // the default. Installed with the screen layout; null places nothing.
  void (*place)(const Surface& art) = nullptr;
  // The skin's default pictures (gfx\pmusic.png at the two sizes), set when
  // the skin has loaded; null draws and measures as an empty picture.
  const Surface* defaultArt = nullptr;
  const Surface* defaultArtSmall = nullptr;
};

extern AlbumPictures albumPictures;

// One tile of the album-art flow.
struct AlbumFlowEntry {
  std::u16string folderPath;
  std::u16string albumName;   // from the tag, else the folder's name
  std::u16string artistName;  // from the tag, possibly empty
  Surface cover;              // fitted into artTextWidth × artTextWidth
};

// The file to load for the album in `folder`, or `fallback`.
std::u16string findAlbumPicture(std::u16string_view folder, std::u16string_view fallback);

// Loads the now-playing pictures for `folder`, sets the layout values and
// publishes "CurrentAlbum". True when a picture was loaded.
bool showAlbumPicture(std::u16string_view folder);

// showAlbumPicture(folderOf(track)), kept in albumPictures.shown.
void showTrackAlbumPicture(std::u16string_view trackPath);

// Fills one album-flow tile from `folder`: names from the tags of its first
// music file, the cover (or the centre of the default picture).
void fillAlbumFlowEntry(std::u16string_view folder, AlbumFlowEntry& entry);

// The first entry of `folder` that passes isMusicFile, in listing order;
// empty when there is none.
std::u16string firstMusicFile(std::u16string_view folder);

// The text after the folder path's last '\' (empty for the root).
std::u16string folderName(std::u16string_view folder);

// "lumoaf.bmp" in the program's write folder: the album-flow tile's
// embedded picture.
std::u16string albumFlowPicturePath();

// Back to the empty record (tests); the default pointers are kept.
void resetAlbumPictures();

}  // namespace lumo
