// The ID3 tag reader: title, artist, album and track number of one audio
// file, and on request the picture embedded in the tag, written to a file
// of its own (or handed to a PictureSink).
//
// ID3v2.2, v2.3 and v2.4 tags at the start of the file are read; a RIFF
// WAVE file that does not begin with a tag may carry one in its first
// "id3 " (or "ID3 ") chunk. Only when no usable ID3v2 tag is there, the
// 128-byte ID3v1 tag at the end. The reader keeps no state between calls:
// each call by path opens the file through platform::fileSystem(), reads
// and closes it.
//
// Every read is bounded by the file, the tag and the frame: a tag that
// claims more bytes than the file holds counts as a tag that ends early
// (the ID3v1 tag is tried), and no frame is read past its own end.
//
// The frame walk passes over frames of size 0 and ends at padding (a frame
// id that begins with a zero byte), at a frame that does not fit into the
// tag, and at a frame id that is not upper-case letters and digits.
//
// Why a tag was refused, or why its walk ended early, is named in the
// result (TagReport::fault and its text).
//
// UI thread only (through MediaFileReader); no lock, no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace lumo {

// A text field holds at most this many UTF-16 units (255 with terminator).
inline constexpr size_t kTagTextUnits = 254;

struct TrackTags {
  std::u16string title;
  std::u16string artist;
  std::u16string album;
  int32_t trackNumber = 0;
};

// What went wrong while reading a tag. Some faults refuse the ID3v2 tag
// (the ID3v1 tag is then tried); the others end the frame walk or pass one
// frame over, and the tag still counts as found.
enum class TagFault : uint8_t {
  None,
  CannotOpen,         // the file can't be opened
  NoTag,              // neither an ID3v2 nor an ID3v1 tag
  HeaderCut,          // "ID3" without the whole 10-byte header
  UnknownVersion,     // a major version above 4
  TagPastFile,        // the tag claims more bytes than the file holds
  TagTooSmall,        // below the 16 (v2.2) or 20 (v2.3/v2.4) bytes of a tag
  NoMemory,           // the tag could not be held in memory
  ReadError,          // the file ended or failed inside the tag
  FramePastTag,       // a frame runs past the tag: the walk ends there
  BadFrameId,         // a frame id of other characters: the walk ends there
  UnknownEncoding,    // a text frame of an encoding not understood: passed over
  PictureNotCreated,  // the picture file could not be created
  NoPictureData,      // a picture frame without JPEG or PNG data
};

// The outcome of readId3Tags: whether a tag was found, and the first fault
// met, with a text that names the format and the fault ("ID3v2.3 frame
// 'APIC' runs past the tag"). A found tag may carry a fault (its walk
// ended early, or the ID3v2 tag was refused and the ID3v1 tag was read).
struct TagReport {
  bool found = false;
  TagFault fault = TagFault::None;
  std::string faultText;  // empty without a fault

  explicit operator bool() const { return found; }
};

// Receives the picture of each picture frame met, the last one winning.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // Called once per picture frame with the picture's bytes (none when the
  // frame holds no picture data). False when the picture can't be kept.
  virtual bool put(const uint8_t* data, size_t size) = 0;
};

// Writes each picture into the file at `path` (which outlives it), created
// (or truncated) when the picture is met.
class PictureFile : public PictureSink {
 public:
  explicit PictureFile(std::u16string_view path) : path_(path) {}
  bool put(const uint8_t* data, size_t size) override;

 private:
  std::u16string_view path_;
};

// Fills the fields for which the tag holds a frame; the others keep what the
// caller put there. `picturePath` empty: no picture is extracted; otherwise
// the file is created (or truncated) when a picture frame is met and holds
// the JPEG or PNG data as found, the last picture frame winning.
// `found` is true when an ID3v2 tag of the minimum size or an ID3v1 tag was
// found, whatever frames it held; false when the file can't be opened or
// carries neither.
[[nodiscard]] TagReport readId3Tags(std::u16string_view path, TrackTags& tags,
                                    std::u16string_view picturePath);

// The same on a file the caller has open (read from offset 0 on, whatever
// its position); pictures go to `picture` when it is not null.
[[nodiscard]] TagReport readId3Tags(platform::File& file, TrackTags& tags, PictureSink* picture);

// The pieces of the reader, for the media file reader and the tests.

// Decodes the data of an ID3v2 text frame (byte 0 = encoding) into at most
// 254 units. False when the encoding is not understood (the frame is passed
// over).
[[nodiscard]] bool decodeTagText(const uint8_t* data, size_t length, std::u16string* out);

// 8-bit bytes (up to the first NUL or `length`) in the code page of the
// "TagCodePage" setting (default 1252; platform/code_page.h) as UTF-16, at
// most `maxUnits` units.
std::u16string decodeAnsi(const uint8_t* bytes, size_t length, size_t maxUnits);

// The track number of a "TRCK" text: cut at the first '/', then a decimal
// number as the wide-string-to-long conversion reads it (leading white
// space and a sign allowed, 0 without digits, clamped to 32 bits).
int32_t parseTrackNumber(std::u16string_view text);

// Where the picture of a picture frame starts within its data, or `length`
// when it holds none. `v22` selects the "PIC" layout (three-letter format)
// over the "APIC" one (MIME type); `png` receives the kind the frame names.
size_t pictureStart(const uint8_t* data, size_t length, bool v22, bool* png);

}  // namespace lumo
