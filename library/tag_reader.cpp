#include "library/tag_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/files.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// Windows-1252 for the bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the control character of the same value, as the system
// conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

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

std::u16string decodeUtf8(const uint8_t* p, size_t length) {
  std::u16string out;
  size_t i = 0;
  while (i < length && out.size() < kTagTextUnits) {
    const uint8_t b0 = p[i];
    if (b0 == 0 || (b0 >= 0x80 && b0 <= 0xBF)) break;
    if (b0 < 0x80) {
      out.push_back(b0);
      i += 1;
    } else if (b0 <= 0xDF) {
      if (i + 1 >= length) break;
      out.push_back(static_cast<char16_t>((b0 & 0x1F) << 6 | (p[i + 1] & 0x3F)));
      i += 2;
    } else {
      if (i + 2 >= length) break;
      out.push_back(
          static_cast<char16_t>((b0 & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F)));
      i += 3;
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

std::unique_ptr<File> createPicture(std::u16string_view path) {
  return fileSystem().open(path, GENERIC_WRITE, FILE_SHARE_READ, Disposition::CreateAlways);
}

size_t findByte(const uint8_t* p, size_t from, size_t end, uint8_t a, uint8_t b) {
  for (size_t i = from; i < end; ++i) {
    if (p[i] == a || p[i] == b) return i;
  }
  return end;
}

// Version 2.2 "PIC": everything from the first byte that can begin JPEG or
// PNG data.
void writePic(const uint8_t* data, size_t length, std::u16string_view picturePath) {
  std::unique_ptr<File> out = createPicture(picturePath);
  if (!out) return;
  const size_t start = findByte(data, 0, length, 0xFF, 0x89);
  if (start < length) out->write(data + start, static_cast<uint32_t>(length - start));
}

// Version 2.3/2.4 "APIC": the MIME type picks PNG or JPEG; the picture
// starts at its first signature byte after the type. A JPEG with 0x00 as its
// fourth byte is unsynchronised: the zero after each 0xFF is dropped, up to
// the end-of-image marker.
void writeApic(const uint8_t* data, size_t length, std::u16string_view picturePath) {
  std::unique_ptr<File> out = createPicture(picturePath);
  if (!out) return;
  const uint8_t* slashAt = static_cast<const uint8_t*>(std::memchr(data, '/', length));
  if (!slashAt) return;
  const size_t slash = static_cast<size_t>(slashAt - data);
  const bool png = slash + 3 < length && std::memcmp(data + slash + 1, "png", 3) == 0;
  const uint8_t mark = png ? 0x89 : 0xFF;
  const size_t start = findByte(data, slash + 4 < length ? slash + 4 : length, length, mark, mark);
  if (start >= length) return;
  if (!png && start + 3 < length && data[start + 3] == 0x00) {
    std::vector<uint8_t> copy;
    copy.reserve(length - start);
    for (size_t i = start; i < length; ++i) {
      if (data[i] == 0x00 && i > start && data[i - 1] == 0xFF) continue;
      copy.push_back(data[i]);
      const size_t n = copy.size();
      if (n >= 2 && copy[n - 2] == 0xFF && copy[n - 1] == 0xD9) break;
    }
    out->write(copy.data(), static_cast<uint32_t>(copy.size()));
    return;
  }
  out->write(data + start, static_cast<uint32_t>(length - start));
}

void handleFrame(const Layout& layout, const uint8_t* id, const uint8_t* data, size_t length,
                 TrackTags& tags, std::u16string_view picturePath) {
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
    if (picturePath.empty()) return;
    if (layout.v22) {
      writePic(data, length, picturePath);
    } else {
      writeApic(data, length, picturePath);
    }
    return;
  }
  std::u16string text;
  if (!decodeTagText(data, length, &text)) return;
  switch (kind->field) {
    case Field::Title: tags.title = std::move(text); break;
    case Field::Artist: tags.artist = std::move(text); break;
    case Field::Album: tags.album = std::move(text); break;
    case Field::Track: tags.trackNumber = parseTrackNumber(text); break;
    case Field::Picture: break;
  }
}

// Walks the frames of a tag held whole in `tag` (header included).
void walkFrames(const Layout& layout, const uint8_t* tag, size_t tagBytes, TrackTags& tags,
                std::u16string_view picturePath) {
  size_t remaining = tagBytes - 10;
  size_t offset = 10;
  while (remaining > layout.headerBytes) {
    const uint8_t* h = tag + offset;
    const uint64_t dataBytes = layout.dataSize(h);
    if (dataBytes == 0 || layout.headerBytes + dataBytes > remaining) break;
    handleFrame(layout, h, h + layout.headerBytes, static_cast<size_t>(dataBytes), tags,
                picturePath);
    const size_t step = layout.headerBytes + static_cast<size_t>(dataBytes);
    offset += step;
    remaining -= step;
  }
}

bool readExactly(File& f, void* buffer, uint32_t size) {
  uint32_t got = 0;
  return f.read(buffer, size, &got) && got == size;
}

bool readId3v2(File& f, TrackTags& tags, std::u16string_view picturePath) {
  uint8_t header[10];
  if (f.seek(0, SeekOrigin::Begin) != 0 || !readExactly(f, header, sizeof header)) return false;
  if (std::memcmp(header, "ID3", 3) != 0 || header[3] > 4) return false;
  const uint32_t s = (uint32_t(header[6]) << 21) + (uint32_t(header[7]) << 14) +
                     (uint32_t(header[8]) << 7) + header[9];
  // A tag larger than the file ends early: it is never allocated at the size
  // it claims.
  const int64_t fileBytes = f.size();
  if (fileBytes < 0 || int64_t(s) + 10 > fileBytes) return false;
  const size_t total = size_t(s) + 10;
  std::unique_ptr<uint8_t[]> tag(new (std::nothrow) uint8_t[total]);
  if (!tag) return false;
  std::memcpy(tag.get(), header, sizeof header);
  if (s > 0 && !readExactly(f, tag.get() + 10, s)) return false;
  const uint8_t version = header[3];
  const Layout& layout = version == 4 ? kLayout24 : version == 3 ? kLayout23 : kLayout22;
  if (total < (layout.v22 ? 16u : 20u)) return false;
  walkFrames(layout, tag.get(), total, tags, picturePath);
  return true;
}

std::u16string id3v1Field(const uint8_t* bytes) {
  uint8_t field[31] = {};
  std::memcpy(field, bytes, 30);
  for (int i = 29; i >= 0 && field[i] == ' '; --i) field[i] = 0;
  return decodeAnsi(field, 30, 30);
}

bool readId3v1(File& f, TrackTags& tags) {
  uint8_t tag[128];
  const int64_t fileBytes = f.size();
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

std::u16string decodeAnsi(const uint8_t* bytes, size_t length, size_t maxUnits) {
  std::u16string out;
  for (size_t i = 0; i < length && out.size() < maxUnits && bytes[i] != 0; ++i) {
    const uint8_t b = bytes[i];
    out.push_back(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
  }
  return out;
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

bool readId3Tags(std::u16string_view path, TrackTags& tags, std::u16string_view picturePath) {
  std::unique_ptr<File> f = fileSystem().open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              Disposition::OpenExisting);
  if (!f) return false;
  if (readId3v2(*f, tags, picturePath)) return true;
  return readId3v1(*f, tags);
}

}  // namespace lumo
