// The facts the container tag reader found (FLAC, Ogg, MP4, ASF; see
// platform/container_tags.h) handed out the way the ID3 reader hands out
// its own: the fields into a TrackTags record, the picture to a
// PictureSink, the outcome as a TagReport.
//
// Pure; any thread.
#pragma once

#include "library/tag_reader.h"
#include "platform/container_tags.h"

namespace lumo {

// Fills the fields the tag holds (each cut to 254 units, never inside a
// surrogate pair); the others keep what the caller put there. The picture,
// if any, goes to `picture` when that is not null. `found` is true when the
// file carries a tag of its format.
[[nodiscard]] TagReport containerTags(const platform::ContainerFacts& facts,
                                      platform::ContainerFormat format, TrackTags& tags,
                                      PictureSink* picture);

}  // namespace lumo
