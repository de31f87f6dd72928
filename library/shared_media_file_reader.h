// The one MediaFileReader of the program: created by start-up, used by
// playback and the lists, destroyed by the shutdown sequence.
//
// UI thread only (the reader itself locks its own calls).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/media_file_reader.h"

namespace lumo {

// Null before creation and after destruction.
MediaFileReader* sharedMediaFileReader();
// False when the reader could not be made.
bool createSharedMediaFileReader();
void destroySharedMediaFileReader();

// What a track list shows of a file: its title (the tag's, else the file
// name's) and its length in ms, read through the shared reader. Without a
// reader, the file-name title and 0.
struct TrackListing {
  std::u16string title;
  uint32_t ms = 0;
};
TrackListing listTrack(std::u16string_view path);

}  // namespace lumo
