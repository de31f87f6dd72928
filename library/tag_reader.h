// The ID3 tag reader: title, artist, album and track number of one audio
// file, and on request the picture embedded in the tag, written to a file
// of its own.
//
// ID3v2.2, v2.3 and v2.4 tags at the start of the file are read; only when
// no usable ID3v2 tag is there, the 128-byte ID3v1 tag at the end. The
// reader keeps no state between calls: each call opens the file through
// platform::fileSystem(), reads and closes it.
//
// Every read is bounded by the file, the tag and the frame: a tag that
// claims more bytes than the file holds counts as a tag that ends early
// (the ID3v1 tag is tried), and no frame is read past its own end.
//
// UI thread only (through MediaFileReader); no lock, no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

// A text field holds at most this many UTF-16 units (255 with terminator).
inline constexpr size_t kTagTextUnits = 254;

struct TrackTags {
  std::u16string title;
  std::u16string artist;
  std::u16string album;
  int32_t trackNumber = 0;
};

// Fills the fields for which the tag holds a frame; the others keep what the
// caller put there. `picturePath` empty: no picture is extracted; otherwise
// the file is created (or truncated) when a picture frame is met and holds
// the JPEG or PNG data as found, the last picture frame winning.
// Returns true when an ID3v2 tag of the minimum size or an ID3v1 tag was
// found, whatever frames it held; false when the file can't be opened or
// carries neither.
bool readId3Tags(std::u16string_view path, TrackTags& tags, std::u16string_view picturePath);

// The pieces of the reader, for the media file reader and the tests.

// Decodes the data of an ID3v2 text frame (byte 0 = encoding) into at most
// 254 units. False when the encoding is not understood (the frame is passed
// over).
bool decodeTagText(const uint8_t* data, size_t length, std::u16string* out);

// Windows-1252 bytes (up to the first NUL or `length`) as UTF-16, at most
// `maxUnits` units.
std::u16string decodeAnsi(const uint8_t* bytes, size_t length, size_t maxUnits);

// The track number of a "TRCK" text: cut at the first '/', then a decimal
// number as the wide-string-to-long conversion reads it (leading white
// space and a sign allowed, 0 without digits, clamped to 32 bits).
int32_t parseTrackNumber(std::u16string_view text);

}  // namespace lumo
