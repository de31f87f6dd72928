#include "library/tag_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/settings.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace lumo {

using namespace lumo::platform;

namespace {

constexpr size_t kUtf16CopyBytes = 508;  // at most 254 units of UTF-16 text

std::u16string decodeUtf16(const uint8_t* p, size_t bytes, bool bigEndian) {
  bytes = std::min(bytes, kUtf16CopyBytes);
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const char16_t u = bigEndian ? static_cast<char16_t>(p[i] << 8 | p[i + 1])
                                 : static_cast<char16_t>(p[i + 1] << 8 | p[i]);
    if (u == 0) break;
    out.push_back(u);
  }
  return out;
}

// The range the second byte of a sequence must lie in, by its lead byte
// (the well-formed sequences of Unicode's table 3-7); {0, 0} for a byte
// that can't begin one.
struct Utf8Lead {
  uint8_t length;
  uint8_t low, high;  // the second byte; later ones are 0x80..0xBF
  uint8_t bits;       // the value bits of the lead byte
};

constexpr Utf8Lead utf8Lead(uint8_t b0) {
  if (b0 >= 0xC2 && b0 <= 0xDF) return {2, 0x80, 0xBF, 0x1F};
  if (b0 == 0xE0) return {3, 0xA0, 0xBF, 0x0F};
  if (b0 == 0xED) return {3, 0x80, 0x9F, 0x0F};  // no surrogates
  if (b0 >= 0xE1 && b0 <= 0xEF) return {3, 0x80, 0xBF, 0x0F};
  if (b0 == 0xF0) return {4, 0x90, 0xBF, 0x07};
  if (b0 >= 0xF1 && b0 <= 0xF3) return {4, 0x80, 0xBF, 0x07};
  if (b0 == 0xF4) return {4, 0x80, 0x8F, 0x07};  // up to U+10FFFF
  return {0, 0, 0, 0};
}

constexpr char16_t kReplacement = 0xFFFD;

// UTF-8 up to a zero byte, at most 254 units. Each ill-formed piece (a byte
// that can't begin a character, or the longest start of a sequence that
// breaks off, by the end of the text too) becomes one U+FFFD and the text
// goes on after it. A character beyond U+FFFF becomes a surrogate pair; a
// pair that would not fit into the 254 units is left out whole.
std::u16string decodeUtf8(const uint8_t* p, size_t length) {
  std::u16string out;
  size_t i = 0;
  while (i < length && out.size() < kTagTextUnits) {
    const uint8_t b0 = p[i];
    if (b0 == 0) break;
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    const Utf8Lead lead = utf8Lead(b0);
    uint32_t cp = b0 & lead.bits;
    size_t n = 1;  // the bytes of the sequence taken so far
    while (n < lead.length && i + n < length) {
      const uint8_t b = p[i + n];
      const uint8_t low = n == 1 ? lead.low : 0x80, high = n == 1 ? lead.high : 0xBF;
      if (b < low || b > high) break;
      cp = cp << 6 | (b & 0x3F);
      ++n;
    }
    i += n;
    if (lead.length == 0 || n < lead.length) {
      out.push_back(kReplacement);
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      if (out.size() + 2 > kTagTextUnits) break;
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

enum class Field { Title, Artist, Album, Track, Picture };

struct FrameKind {
  char id23[5];  // ID3v2.3 and v2.4
  char id22[4];  // ID3v2.2
  Field field;
};

constexpr FrameKind kFrames[] = {
    {"TIT2", "TT2", Field::Title},
    {"TPE1", "TP1", Field::Artist},
    {"TALB", "TAL", Field::Album},
    {"TRCK", "TRK", Field::Track},
    {"APIC", "PIC", Field::Picture},
};

struct Layout {
  size_t headerBytes;
  size_t idBytes;
  uint32_t (*dataSize)(const uint8_t* h);
  bool v22;
};

uint32_t size22(const uint8_t* h) { return uint32_t(h[3]) << 16 | uint32_t(h[4]) << 8 | h[5]; }
uint32_t size23(const uint8_t* h) {
  return uint32_t(h[4] & 0x7F) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
}
// Seven bits per byte, summed as the tag size is.
uint32_t size24(const uint8_t* h) {
  return (uint32_t(h[4]) << 21) + (uint32_t(h[5]) << 14) + (uint32_t(h[6]) << 7) + h[7];
}

constexpr Layout kLayout22{6, 3, size22, true};
constexpr Layout kLayout23{10, 4, size23, false};
constexpr Layout kLayout24{10, 4, size24, false};

// Frame ids are upper-case letters and digits.
bool validFrameId(const uint8_t* id, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'))) return false;
  }
  return true;
}

// The frame id as text for a fault ("APIC"; other bytes as '?').
std::string idText(const uint8_t* id, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out.push_back(id[i] >= 0x20 && id[i] < 0x7F ? char(id[i]) : '?');
  return out;
}

// The first fault of one read, with its text.
class Faults {
 public:
  explicit Faults(TagReport& report) : report_(report) {}
  // "ID3v2.<minor>" for the texts; 0 before a tag header is read.
  void setVersion(int major) { version_ = major; }
  void note(TagFault fault, const std::string& what) {
    if (report_.fault != TagFault::None) return;
    report_.fault = fault;
    report_.faultText = version_ ? "ID3v2." + std::to_string(version_) + " " + what : what;
  }

 private:
  TagReport& report_;
  int version_ = 0;
};

size_t findByte(const uint8_t* p, size_t from, size_t end, uint8_t a, uint8_t b) {
  for (size_t i = from; i < end; ++i) {
    if (p[i] == a || p[i] == b) return i;
  }
  return end;
}

// The end of a NUL-terminated text that starts at `from`, terminator
// included: one zero byte, or for UTF-16 (encodings 1 and 2) a 16-bit zero
// on an even offset from the start. `end` when there is no terminator.
size_t skipText(const uint8_t* p, size_t from, size_t end, uint8_t encoding) {
  if (encoding == 1 || encoding == 2) {
    for (size_t i = from; i + 1 < end; i += 2) {
      if (p[i] == 0 && p[i + 1] == 0) return i + 2;
    }
    return end;
  }
  const void* nul = from < end ? std::memchr(p + from, 0, end - from) : nullptr;
  return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) + 1 : end;
}

// Hands the picture of a "PIC" or "APIC" frame to the sink. A JPEG with
// 0x00 as its fourth byte is unsynchronised: the zero after each 0xFF is
// dropped, up to the end-of-image marker.
void extractPicture(const Layout& layout, const uint8_t* data, size_t length, PictureSink& sink,
                    Faults& faults, const std::string& id) {
  bool png = false;
  const size_t start = pictureStart(data, length, layout.v22, &png);
  bool kept;
  if (start >= length) {
    faults.note(TagFault::NoPictureData, "frame '" + id + "' holds no JPEG or PNG data");
    kept = sink.put(nullptr, 0);
  } else if (!layout.v22 && !png && start + 3 < length && data[start + 3] == 0x00) {
    std::vector<uint8_t> copy;
    copy.reserve(length - start);
    for (size_t i = start; i < length; ++i) {
      if (data[i] == 0x00 && i > start && data[i - 1] == 0xFF) continue;
      copy.push_back(data[i]);
      const size_t n = copy.size();
      if (n >= 2 && copy[n - 2] == 0xFF && copy[n - 1] == 0xD9) break;
    }
    kept = sink.put(copy.data(), copy.size());
  } else {
    kept = sink.put(data + start, length - start);
  }
  if (!kept) faults.note(TagFault::PictureNotCreated, "picture of frame '" + id + "' not written");
}

void handleFrame(const Layout& layout, const uint8_t* id, const uint8_t* data, size_t length,
                 TrackTags& tags, PictureSink* picture, Faults& faults) {
  const FrameKind* kind = nullptr;
  for (const FrameKind& k : kFrames) {
    const char* want = layout.v22 ? k.id22 : k.id23;
    if (std::memcmp(id, want, layout.idBytes) == 0) {
      kind = &k;
      break;
    }
  }
  if (!kind) return;
  if (kind->field == Field::Picture) {
    if (picture) extractPicture(layout, data, length, *picture, faults, idText(id, layout.idBytes));
    return;
  }
  std::u16string text;
  if (!decodeTagText(data, length, &text)) {
    faults.note(TagFault::UnknownEncoding,
                "frame '" + idText(id, layout.idBytes) + "' has text encoding " +
                    std::to_string(data[0]) + (data[0] == 1 ? " without a byte-order mark" : "") +
                    ", passed over");
    return;
  }
  switch (kind->field) {
    case Field::Title: tags.title = std::move(text); break;
    case Field::Artist: tags.artist = std::move(text); break;
    case Field::Album: tags.album = std::move(text); break;
    case Field::Track: tags.trackNumber = parseTrackNumber(text); break;
    case Field::Picture: break;
  }
}

// Walks the frames of a tag held whole in `tag` (header included). Padding
// (a zero byte where a frame id begins) ends the walk quietly; a frame that
// does not fit or an id that is not one ends it with a fault. A frame of
// size 0 is passed over.
void walkFrames(const Layout& layout, const uint8_t* tag, size_t tagBytes, TrackTags& tags,
                PictureSink* picture, Faults& faults) {
  size_t remaining = tagBytes - 10;
  size_t offset = 10;
  while (remaining >= layout.headerBytes) {
    const uint8_t* h = tag + offset;
    if (h[0] == 0) break;
    if (!validFrameId(h, layout.idBytes)) {
      faults.note(TagFault::BadFrameId, "frame id '" + idText(h, layout.idBytes) + "' at byte " +
                                            std::to_string(offset) + " is not valid");
      break;
    }
    const uint64_t dataBytes = layout.dataSize(h);
    if (layout.headerBytes + dataBytes > remaining) {
      faults.note(TagFault::FramePastTag,
                  "frame '" + idText(h, layout.idBytes) + "' runs past the tag");
      break;
    }
    if (dataBytes > 0) {
      handleFrame(layout, h, h + layout.headerBytes, static_cast<size_t>(dataBytes), tags, picture,
                  faults);
    }
    const size_t step = layout.headerBytes + static_cast<size_t>(dataBytes);
    offset += step;
    remaining -= step;
  }
}

bool readExactly(File& f, void* buffer, uint32_t size) {
  uint32_t got = 0;
  return f.read(buffer, size, &got) && got == size;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool printableId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i) {
    if (id[i] < 0x20 || id[i] > 0x7E) return false;
  }
  return true;
}

// The data offset of the first "id3 " or "ID3 " chunk of a RIFF WAVE file,
// or -1. Chunks are padded to even sizes; a writer that left the (zero) pad
// byte out is followed too.
int64_t findId3Chunk(File& f, int64_t fileBytes) {
  uint8_t h[12];
  if (f.seek(0, SeekOrigin::Begin) != 0 || !readExactly(f, h, 12)) return -1;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return -1;
  int64_t pos = 12;
  // Each chunk takes at least 8 bytes; a hostile file of empty chunks
  // gives up after this many.
  for (int n = 0; n < 4096 && pos + 8 <= fileBytes; ++n) {
    if (f.seek(pos, SeekOrigin::Begin) != pos || !readExactly(f, h, 8)) return -1;
    if (!printableId(h)) return -1;
    const uint32_t size = le32(h + 4);
    if (std::memcmp(h, "id3 ", 4) == 0 || std::memcmp(h, "ID3 ", 4) == 0) return pos + 8;
    int64_t next = pos + 8 + int64_t(size);
    if (size & 1) {
      // The pad byte is zero, and no chunk id begins with one.
      uint8_t pad = 1;
      if (f.seek(next, SeekOrigin::Begin) == next && readExactly(f, &pad, 1) && pad == 0) next += 1;
    }
    pos = next;
  }
  return -1;
}

// The ID3v2 tag whose header stands at `at`.
bool readId3v2At(File& f, int64_t at, int64_t fileBytes, TrackTags& tags, PictureSink* picture,
                 Faults& faults) {
  uint8_t header[10];
  if (f.seek(at, SeekOrigin::Begin) != at || !readExactly(f, header, sizeof header)) {
    if (fileBytes - at >= 3 && f.seek(at, SeekOrigin::Begin) == at &&
        readExactly(f, header, 3) && std::memcmp(header, "ID3", 3) == 0) {
      faults.note(TagFault::HeaderCut, "ID3v2 header cut short");
    }
    return false;
  }
  if (std::memcmp(header, "ID3", 3) != 0) return false;
  if (header[3] > 4) {
    faults.note(TagFault::UnknownVersion,
                "ID3v2." + std::to_string(header[3]) + " is not a known version");
    return false;
  }
  const uint8_t version = header[3];
  faults.setVersion(version < 2 ? 2 : version);
  const uint32_t s = (uint32_t(header[6]) << 21) + (uint32_t(header[7]) << 14) +
                     (uint32_t(header[8]) << 7) + header[9];
  // A tag larger than the file ends early: it is never allocated at the size
  // it claims.
  if (int64_t(s) + 10 > fileBytes - at) {
    faults.note(TagFault::TagPastFile, "tag of " + std::to_string(uint64_t(s) + 10) +
                                           " bytes runs past the end of the file");
    return false;
  }
  const size_t total = size_t(s) + 10;
  const Layout& layout = version == 4 ? kLayout24 : version == 3 ? kLayout23 : kLayout22;
  if (total < (layout.v22 ? 16u : 20u)) {
    faults.note(TagFault::TagTooSmall, "tag of " + std::to_string(total) + " bytes is too small");
    return false;
  }
  std::unique_ptr<uint8_t[]> tag(new (std::nothrow) uint8_t[total]);
  if (!tag) {
    faults.note(TagFault::NoMemory, "tag of " + std::to_string(total) + " bytes: out of memory");
    return false;
  }
  std::memcpy(tag.get(), header, sizeof header);
  if (!readExactly(f, tag.get() + 10, s)) {
    faults.note(TagFault::ReadError, "tag could not be read");
    return false;
  }
  walkFrames(layout, tag.get(), total, tags, picture, faults);
  return true;
}

std::u16string id3v1Field(const uint8_t* bytes) {
  uint8_t field[31] = {};
  std::memcpy(field, bytes, 30);
  for (int i = 29; i >= 0 && field[i] == ' '; --i) field[i] = 0;
  return decodeAnsi(field, 30, 30);
}

bool readId3v1(File& f, int64_t fileBytes, TrackTags& tags) {
  uint8_t tag[128];
  if (fileBytes < 128 || f.seek(fileBytes - 128, SeekOrigin::Begin) < 0 ||
      !readExactly(f, tag, sizeof tag) || std::memcmp(tag, "TAG", 3) != 0) {
    return false;
  }
  tags.title = id3v1Field(tag + 3);
  tags.artist = id3v1Field(tag + 33);
  tags.album = id3v1Field(tag + 63);
  if (tag[125] == 0) tags.trackNumber = tag[126];
  return true;
}

}  // namespace

bool PictureFile::put(const uint8_t* data, size_t size) {
  std::unique_ptr<File> out =
      fileSystem().open(path_, GENERIC_WRITE, FILE_SHARE_READ, Disposition::CreateAlways);
  if (!out) return false;
  return size == 0 || out->write(data, static_cast<uint32_t>(size));
}

std::u16string decodeAnsi(const uint8_t* bytes, size_t length, size_t maxUnits) {
  return platform::decodeCodePage(settings.tagCodePage, bytes, length, maxUnits);
}

bool decodeTagText(const uint8_t* data, size_t length, std::u16string* out) {
  if (length == 0) return false;
  const uint8_t encoding = data[0];
  if (encoding == 0) {
    *out = decodeAnsi(data + 1, length - 1, kTagTextUnits);
    return true;
  }
  if (length >= 3 && data[1] == 0xFF && data[2] == 0xFE) {
    *out = decodeUtf16(data + 3, length - 3, false);
    return true;
  }
  if (length >= 3 && data[1] == 0xFE && data[2] == 0xFF) {
    *out = decodeUtf16(data + 3, length - 3, true);
    return true;
  }
  if (encoding == 2) {
    *out = decodeUtf16(data + 1, length - 1, true);
    return true;
  }
  if (encoding == 3) {
    *out = decodeUtf8(data + 1, length - 1);
    return true;
  }
  return false;
}

int32_t parseTrackNumber(std::u16string_view text) {
  const size_t slash = text.find(u'/');
  if (slash != std::u16string_view::npos) text = text.substr(0, slash);
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= 0x09 && text[i] <= 0x0D))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // saturates below
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

size_t pictureStart(const uint8_t* data, size_t length, bool v22, bool* png) {
  *png = false;
  if (length == 0) return length;
  const uint8_t encoding = data[0];
  size_t at;
  if (v22) {
    // Encoding, three-letter format, picture type, description.
    if (length < 5) return length;
    *png = std::memcmp(data + 1, "PNG", 3) == 0;
    at = 5;
  } else {
    // Encoding, MIME type up to its NUL ("image/png"), picture type,
    // description. PNG when the subtype begins with "png", else JPEG.
    const size_t mimeEnd = skipText(data, 1, length, 0);
    if (mimeEnd >= length) return length;
    const void* slash = std::memchr(data + 1, '/', mimeEnd - 1);
    if (!slash) return length;
    const size_t s = static_cast<size_t>(static_cast<const uint8_t*>(slash) - data);
    *png = s + 3 < mimeEnd && std::memcmp(data + s + 1, "png", 3) == 0;
    at = mimeEnd + 1;
  }
  if (at >= length) return length;
  at = skipText(data, at, length, encoding);
  if (v22) return findByte(data, at, length, 0xFF, 0x89);
  const uint8_t mark = *png ? 0x89 : 0xFF;
  return findByte(data, at, length, mark, mark);
}

TagReport readId3Tags(File& file, TrackTags& tags, PictureSink* picture) {
  TagReport report;
  Faults faults(report);
  const int64_t fileBytes = file.size();
  if (fileBytes < 0) {
    faults.note(TagFault::ReadError, "file size unknown");
    return report;
  }
  if (readId3v2At(file, 0, fileBytes, tags, picture, faults)) {
    report.found = true;
    return report;
  }
  if (report.fault == TagFault::None) {
    const int64_t chunk = findId3Chunk(file, fileBytes);
    if (chunk >= 0 && readId3v2At(file, chunk, fileBytes, tags, picture, faults)) {
      report.found = true;
      return report;
    }
  }
  faults.setVersion(0);
  report.found = readId3v1(file, fileBytes, tags);
  if (!report.found) faults.note(TagFault::NoTag, "neither an ID3v2 nor an ID3v1 tag");
  return report;
}

TagReport readId3Tags(std::u16string_view path, TrackTags& tags, std::u16string_view picturePath) {
  std::unique_ptr<File> f = fileSystem().open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              Disposition::OpenExisting);
  if (!f) {
    TagReport report;
    report.fault = TagFault::CannotOpen;
    report.faultText = "cannot open the file";
    return report;
  }
  if (picturePath.empty()) return readId3Tags(*f, tags, nullptr);
  PictureFile picture(picturePath);
  return readId3Tags(*f, tags, &picture);
}

}  // namespace lumo
