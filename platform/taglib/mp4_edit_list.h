// The played length of an MP4 audio track by its edit list. The media
// header counts the encoder's priming and padding samples too (an AAC
// track of 0.5 s holds some 0.63 s of samples); the edit list says which
// part of them is played, and that is the length players show.
//
// One thread at a time per file.
#pragma once

#include <taglib/mp4file.h>

#include <cstdint>

namespace lumo::platform {

struct Mp4Movie {
  // The file holds a whole "moov" box (none of the top-level boxes before
  // it, nor itself, runs past the file).
  bool whole = false;
  // The summed duration, in ms, of the edits of the first sound track that
  // play media, in the movie's time scale; -1 when the file has no such
  // edit list (or it is damaged), and the media header's length holds.
  int64_t editedMs = -1;
};
Mp4Movie readMp4Movie(TagLib::MP4::File& file);

}  // namespace lumo::platform
