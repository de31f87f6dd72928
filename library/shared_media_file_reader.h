// The one MediaFileReader of the program: created by start-up, used by
// playback and the lists, destroyed by the shutdown sequence.
//
// UI thread only (the reader itself locks its own calls).
#pragma once

#include "library/media_file_reader.h"

namespace lumo {

// Null before creation and after destruction.
MediaFileReader* sharedMediaFileReader();
// False when the reader could not be made.
bool createSharedMediaFileReader();
void destroySharedMediaFileReader();

}  // namespace lumo
