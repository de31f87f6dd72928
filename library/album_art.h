// The album picture: which file an album's picture comes from, what a tile
// of the album-art flow names, and publishing the chosen file as
// "CurrentAlbum". Decoding the picture for the now-playing screen and for a
// flow tile is the screens' (screens/album_pictures.h): the lookup here
// names the file and hands it to them.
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


namespace lumo {

// What the decoding of a now-playing picture found: whether the large
// picture decoded, and the small one too.
struct AlbumPictureDecoded {
  bool loaded = false;
  bool small = false;
};

struct AlbumPictures {
  // Whether the last now-playing lookup loaded a picture; the screens draw
  // the loaded pictures when set, the defaults otherwise.
  bool shown = false;
  // Decodes the now-playing pictures from `path` and places them, or the
  // default picture when the decoding fails; `embedded` when `path` is the
  // picture taken from the track's tag. Installed at start-up; null decodes
  // nothing.
  AlbumPictureDecoded (*decode)(std::u16string_view path, bool embedded) = nullptr;
};

extern AlbumPictures albumPictures;

// What a tile of the album-art flow shows of an album: its names and the
// file its picture comes from.
struct AlbumTileFacts {
  std::u16string albumName;   // from the tag, else the folder's name
  std::u16string artistName;  // from the tag, possibly empty
  std::u16string picturePath;
};

// The file to load for the album in `folder`, or `fallback`.
std::u16string findAlbumPicture(std::u16string_view folder, std::u16string_view fallback);

// Loads the now-playing pictures for `folder` (albumPictures.decode), and
// publishes "CurrentAlbum". True when the small picture was loaded too.
bool showAlbumPicture(std::u16string_view folder);

// showAlbumPicture(folderOf(track)), kept in albumPictures.shown.
void showTrackAlbumPicture(std::u16string_view trackPath);

// What a flow tile of `folder` shows: names from the tags of its first
// music file (whose embedded picture is written to albumFlowPicturePath),
// and the picture file, that one as the fallback.
AlbumTileFacts lookUpAlbumTile(std::u16string_view folder);

// The first entry of `folder` that passes isMusicFile, in listing order;
// empty when there is none.
std::u16string firstMusicFile(std::u16string_view folder);

// The text after the folder path's last '\' (empty for the root).
std::u16string folderName(std::u16string_view folder);

// "lumoaf.bmp" in the program's write folder: the album-flow tile's
// embedded picture.
std::u16string albumFlowPicturePath();

// Back to the empty record (tests); the decoding call is kept.
void resetAlbumPictures();

}  // namespace lumo
