// The floor of the container benchmarks: a plain TagLib program's read of
// one file's title, artist, album, track number, front cover and length,
// through TagLib's own file classes and stream (no checks of our own).
//
// Header-only, for bench/; one thread per call.
#pragma once

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/mp4file.h>
#include <taglib/tag.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumo::bench {

struct PlainFacts {
  std::wstring title, artist, album;
  unsigned track = 0;
  int lengthMs = 0;
  std::vector<char> picture;
};

inline void plainTag(const TagLib::Tag* tag, PlainFacts* out) {
  if (!tag) return;
  out->title = tag->title().toWString();
  out->artist = tag->artist().toWString();
  out->album = tag->album().toWString();
  out->track = tag->track();
}

// FLAC by its PICTURE blocks (front cover first), M4A by its first "covr".
inline bool plainTagLibFacts(const char* path, PlainFacts* out) {
  const size_t n = std::strlen(path);
  if (n > 5 && std::strcmp(path + n - 5, ".flac") == 0) {
    TagLib::FLAC::File f(path);
    if (!f.isValid()) return false;
    plainTag(f.tag(), out);
    const TagLib::List<TagLib::FLAC::Picture*> pictures = f.pictureList();
    const TagLib::FLAC::Picture* chosen = pictures.isEmpty() ? nullptr : pictures.front();
    for (TagLib::FLAC::Picture* p : pictures) {
      if (p->type() == TagLib::FLAC::Picture::FrontCover) {
        chosen = p;
        break;
      }
    }
    if (chosen) {
      const TagLib::ByteVector data = chosen->data();
      out->picture.assign(data.begin(), data.end());
    }
    out->lengthMs = f.audioProperties() ? f.audioProperties()->lengthInMilliseconds() : 0;
    return true;
  }
  TagLib::MP4::File f(path);
  if (!f.isValid()) return false;
  plainTag(f.tag(), out);
  if (f.tag() && f.tag()->contains("covr")) {
    const TagLib::MP4::CoverArtList covers = f.tag()->item("covr").toCoverArtList();
    if (!covers.isEmpty()) {
      const TagLib::ByteVector data = covers.front().data();
      out->picture.assign(data.begin(), data.end());
    }
  }
  out->lengthMs = f.audioProperties() ? f.audioProperties()->lengthInMilliseconds() : 0;
  return true;
}

}  // namespace lumo::bench
