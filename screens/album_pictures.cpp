#include "screens/album_pictures.h"

#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/image_loader.h"
#include "graphics/transforms.h"
#include "platform/files.h"

namespace lumo {

using namespace lumo::platform;

AlbumSurfaces albumSurfaces;

namespace {

const Surface& orEmpty(const Surface* s) {
  static const Surface empty;
  return s ? *s : empty;
}

void place(const Surface& art) {
  if (albumSurfaces.place) albumSurfaces.place(art);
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

AlbumPictureDecoded decodeAlbumPicture(std::u16string_view path, bool embedded) {
  const ScreenMetrics& m = screenMetrics();
  AlbumSurfaces& p = albumSurfaces;
  DecodedSource source{false, std::u16string(path), {}, m.albumArtSize, m.thumbSize};
  source.valid = !embedded && fileSystem().stamp(source.path, &source.stamp);
  if (alreadyDecoded(source)) {
    source.loaded = decodedSource.loaded;
    source.small = decodedSource.small;
  } else {
    decodedSource.valid = false;
    source.loaded =
        loadImage(p.albumArt, display, source.path.c_str(), kFitInside, m.albumArtSize, m.albumArtSize) == 1;
    if (source.loaded) {
      source.small =
          loadImage(p.albumArtSmall, display, source.path.c_str(), kFitInside, m.thumbSize, m.thumbSize) == 1;
      makeReflection(p.albumArtReflection, p.albumArt, 0);
    }
    decodedSource = source;
  }
  if (source.loaded) {
    place(p.albumArt);
    return {true, source.small};
  }
  const Surface& def = orEmpty(p.defaultArt);
  place(def);
  if (def.pixels) makeReflection(p.albumArtReflection, def, 0);
  else resetSurface(p.albumArtReflection, true);
  return {false, false};
}

void fillAlbumFlowEntry(std::u16string_view folder, AlbumFlowEntry& entry) {
  const AlbumTileFacts facts = lookUpAlbumTile(folder);
  entry.albumName = facts.albumName;
  entry.artistName = facts.artistName;
  const std::u16string& path = facts.picturePath;
  const int32_t size = screenMetrics().artTextWidth;
  if (loadImage(entry.cover, display, path.c_str(), kFitInside, size, size) != 1) {
    const Surface& def = orEmpty(albumSurfaces.defaultArt);
    if (def.pixels) copySurface(entry.cover, def, size, size, (def.width - size) / 2, (def.height - size) / 2, 0);
  }
  entry.folderPath = std::u16string(folder);
}

void resetAlbumSurfaces() {
  AlbumSurfaces& p = albumSurfaces;
  resetSurface(p.albumArt, true);
  resetSurface(p.albumArtSmall, true);
  resetSurface(p.albumArtReflection, true);
  decodedSource = DecodedSource{};
}

}  // namespace lumo
