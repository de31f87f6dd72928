#include "platform/taglib/mp4_edit_list.h"

#include <cstring>

namespace lumo::platform {

namespace {

uint64_t be(const TagLib::ByteVector& v, unsigned at, unsigned bytes) {
  uint64_t x = 0;
  for (unsigned i = 0; i < bytes; ++i) x = x << 8 | uint8_t(v[at + i]);
  return x;
}

struct Box {
  int64_t start = 0;  // the header
  int64_t body = 0;   // the first byte after the header
  int64_t end = 0;
};

// The first box called `name` among the boxes in [from, to); every step
// moves at least one header on, and no box reaches past `to`.
bool findBox(TagLib::File& f, int64_t from, int64_t to, const char* name, Box* out) {
  for (int64_t at = from; at + 8 <= to;) {
    f.seek(static_cast<long>(at));
    const TagLib::ByteVector h = f.readBlock(16);
    if (h.size() < 8) return false;
    uint64_t size = be(h, 0, 4);
    int64_t body = at + 8;
    if (size == 1) {  // a 64-bit size follows the name
      if (h.size() < 16) return false;
      size = be(h, 8, 8);
      body = at + 16;
    } else if (size == 0) {  // the box runs to the end
      size = uint64_t(to - at);
    }
    if (size < uint64_t(body - at) || size > uint64_t(to - at)) return false;
    if (std::memcmp(h.data() + 4, name, 4) == 0) {
      *out = Box{at, body, at + int64_t(size)};
      return true;
    }
    at += int64_t(size);
  }
  return false;
}

// The body of a small box (a header box is a few dozen bytes).
TagLib::ByteVector bodyOf(TagLib::File& f, const Box& b) {
  if (b.end - b.body > 65536) return TagLib::ByteVector();
  f.seek(static_cast<long>(b.body));
  const TagLib::ByteVector v = f.readBlock(static_cast<unsigned long>(b.end - b.body));
  return v.size() == uint64_t(b.end - b.body) ? v : TagLib::ByteVector();
}

bool child(TagLib::File& f, const Box& parent, const char* name, Box* out) {
  return findBox(f, parent.body, parent.end, name, out);
}

// The edits that play media, summed in the movie's time scale; 0 without.
uint64_t playedEdits(const TagLib::ByteVector& elst) {
  if (elst.size() < 8) return 0;
  const bool v1 = elst[0] == 1;
  const uint64_t entries = be(elst, 4, 4);
  const unsigned entryBytes = v1 ? 20 : 12;
  if (entries == 0 || entries > (elst.size() - 8) / entryBytes) return 0;
  uint64_t total = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    const unsigned at = static_cast<unsigned>(8 + i * entryBytes);
    const unsigned w = v1 ? 8 : 4;
    const uint64_t duration = be(elst, at, w);
    const uint64_t mediaTime = be(elst, at + w, w);
    const bool empty = v1 ? mediaTime == UINT64_MAX : mediaTime == 0xFFFFFFFFu;
    if (!empty) total += duration;
    if (total > UINT64_MAX / 1000) return 0;
  }
  return total;
}

}  // namespace

namespace {

int64_t editedMs(TagLib::MP4::File& file, const Box& moov) {
  Box mvhd;
  if (!child(file, moov, "mvhd", &mvhd)) return -1;
  const TagLib::ByteVector mvhdBody = bodyOf(file, mvhd);
  const unsigned scaleAt = mvhdBody.size() >= 1 && mvhdBody[0] == 1 ? 20 : 12;
  if (mvhdBody.size() < scaleAt + 4) return -1;
  const uint64_t scale = be(mvhdBody, scaleAt, 4);
  if (scale == 0) return -1;
  // The first sound track ("soun" in its handler box).
  for (int64_t at = moov.body;;) {
    Box trak, mdia, hdlr, edts, elst;
    if (!findBox(file, at, moov.end, "trak", &trak)) return -1;
    at = trak.end;
    if (!child(file, trak, "mdia", &mdia) || !child(file, mdia, "hdlr", &hdlr)) continue;
    const TagLib::ByteVector h = bodyOf(file, hdlr);
    if (h.size() < 12 || h.mid(8, 4) != "soun") continue;
    if (!child(file, trak, "edts", &edts) || !child(file, edts, "elst", &elst)) return -1;
    const uint64_t played = playedEdits(bodyOf(file, elst));
    return played ? static_cast<int64_t>(played * 1000 / scale) : -1;
  }
}

}  // namespace

Mp4Movie readMp4Movie(TagLib::MP4::File& file) {
  Mp4Movie movie;
  Box moov;
  if (!findBox(file, 0, file.length(), "moov", &moov)) return movie;
  movie.whole = true;
  movie.editedMs = editedMs(file, moov);
  return movie;
}

}  // namespace lumo::platform
