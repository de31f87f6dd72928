/*
 * Owns the shared reader and runs a short open, ask, close round on it to list a track; while no
 * reader exists, listTrack falls back to the file name.
 */
#include "library/shared_media_file_reader.h"

#include <memory>
#include <new>

namespace lumo {
namespace {
std::unique_ptr<MediaFileReader> gReader;
}

MediaFileReader* sharedMediaFileReader() { return gReader.get(); }

bool createSharedMediaFileReader() {
  // A repeated call keeps the existing reader, so pointers handed out earlier stay valid.
  if (!gReader) gReader.reset(new (std::nothrow) MediaFileReader);
  return gReader != nullptr;
}

void destroySharedMediaFileReader() {
  if (gReader) gReader->closeFile();
  gReader.reset();
}

TrackListing listTrack(std::u16string_view path) {
  TrackListing listing{fileNameTitle(path), 0};
  if (MediaFileReader* reader = gReader.get()) {
    [[maybe_unused]] const bool opened = reader->openFile(path);  // a refused file still has a title
    listing.title = reader->trackTitle(path);
    listing.ms = reader->durationMs();
    reader->closeFile();
  }
  return listing;
}

}  // namespace lumo
