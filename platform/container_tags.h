// Tags, the embedded picture and the length of the audio formats that keep
// their tags inside their own container: FLAC, Ogg (Vorbis, Opus, FLAC),
// MP4 (M4A) and ASF (WMA). MP3, MP2 and WAVE are read by the program's own
// probes and ID3 reader (library/), not here.
//
// The format is recognised by the file's leading bytes (after an ID3v2 tag
// that some writers put in front of FLAC), never by its name.
//
// What is read:
//   - title, artist, album and track number: Vorbis comments (any case of
//     key), the MP4 items ©nam, ©ART, ©alb and trkn, the ASF Title, Author,
//     WM/AlbumTitle and WM/TrackNumber;
//   - the picture the way each format keeps it (FLAC PICTURE blocks, Ogg
//     METADATA_BLOCK_PICTURE, MP4 covr, ASF WM/Picture): of several, the
//     front cover (picture type 3) wins, else the first;
//   - the length in ms: FLAC from its sample count, Opus from the last
//     granule position less the pre-skip, Vorbis from the last granule, MP4
//     from the media header, ASF from its file properties.
//
// Ownership: the reader borrows the file for the call and only reads it
// (from offset 0 on, whatever its position); the facts belong to the
// caller. A reader keeps no state between calls.
//
// Threads: the installed reader may be called from any thread, one call per
// file at a time; the player calls it from the UI thread only (through the
// media file reader's lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/service.h"

namespace lumo::platform {

enum class ContainerFormat : uint8_t { None, Flac, OggVorbis, OggOpus, OggFlac, Mp4, Asf };

// The bytes sniffContainerFormat looks at: the first page of an Ogg file
// names its codec within them.
inline constexpr size_t kContainerSniffBytes = 64;

// The format by the leading bytes of the container (`head`, the file's
// bytes after any leading ID3v2 tag; fewer than kContainerSniffBytes near
// the end of a file). None when no format matches, also for an Ogg stream
// of another codec.
ContainerFormat sniffContainerFormat(const uint8_t* head, size_t size);
// "FLAC", "Ogg Vorbis", "Opus", "Ogg FLAC", "MP4", "ASF" ("none").
const char* containerFormatName(ContainerFormat format);

struct ContainerFacts {
  std::u16string title, artist, album;  // empty when the tag has none
  int32_t trackNumber = 0;              // 0 when the tag has none
  uint32_t lengthMs = 0;
  bool hasTag = false;                  // the file carries a tag of its format
  bool hasPicture = false;
  std::vector<uint8_t> picture;         // the picture's bytes as stored
};

class ContainerTagReader {
 public:
  virtual ~ContainerTagReader() = default;
  // Reads `file` as `format` into `out` (which it clears first). True when
  // the file is a well-formed file of that format; false with `*error`
  // naming the format and the fault ("Ogg Vorbis: page 2 fails its CRC"),
  // and `out` left cleared, for an empty, cut or damaged file. Never reads
  // past the file; a hostile file costs at most its own size in reads.
  [[nodiscard]] virtual bool read(File& file, ContainerFormat format, ContainerFacts* out,
                                  std::string* error) = 0;
};

// The process-wide reader. The program installs the TagLib reader
// (platform/taglib/); while none is installed, the fallback reads nothing
// and says so in its error.
template <>
ContainerTagReader& fallbackService<ContainerTagReader>();
inline ContainerTagReader& containerTagReader() { return Service<ContainerTagReader>::get(); }

}  // namespace lumo::platform
