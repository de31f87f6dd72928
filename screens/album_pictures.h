// The album pictures as the screens show them: the now-playing pictures
// (large, small and the reflection) decoded from the file the album-picture
// lookup names (library/album_art.h), and the tiles of the album-art flow.
//
// The lookup decides which file an album's picture comes from and
// publishes it; this module decodes that file into the surfaces the
// screens draw, keyed by the file: showAlbumPicture calls
// decodeAlbumPicture through albumPictures.decode, which connectScreens
// installs.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/surface.h"
#include "library/album_art.h"

namespace lumo {

// The now-playing pictures and where the screen draws them.
struct AlbumSurfaces {
  Surface albumArt;            // fitted into albumArtSize × albumArtSize
  Surface albumArtSmall;       // fitted into thumbSize × thumbSize
  Surface albumArtReflection;  // mirrored strip under the large picture
  // Places the large picture on the now-playing screen (its left, top and
  // reflection edges), given the picture that is shown: the loaded one or
  // the default. Installed with the screen layout; null places nothing.
  void (*place)(const Surface& art) = nullptr;
  // The skin's default pictures (gfx\pmusic.png at the two sizes), set when
  // the skin has loaded; null draws and measures as an empty picture.
  const Surface* defaultArt = nullptr;
  const Surface* defaultArtSmall = nullptr;
};

extern AlbumSurfaces albumSurfaces;

// One tile of the album-art flow.
struct AlbumFlowEntry {
  std::u16string folderPath;
  std::u16string albumName;   // from the tag, else the folder's name
  std::u16string artistName;  // from the tag, possibly empty
  Surface cover;              // fitted into artTextWidth × artTextWidth
};

// Decodes the now-playing pictures from `path` (`embedded`: the picture
// written from the track's tag) and places them; when the decoding fails,
// places the default picture and makes its reflection. A path that names
// the file decoded last, unchanged, for the same boxes, is not decoded
// again. albumPictures.decode.
AlbumPictureDecoded decodeAlbumPicture(std::u16string_view path, bool embedded);

// Fills one album-flow tile from `folder`: names from the tags of its first
// music file, the cover (or the centre of the default picture).
void fillAlbumFlowEntry(std::u16string_view folder, AlbumFlowEntry& entry);

// Drops the decoded pictures and what they were decoded from (tests); the
// default pointers are kept.
void resetAlbumSurfaces();

}  // namespace lumo
