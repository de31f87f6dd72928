// The container formats by their leading bytes, and the reader that answers
// while none is installed.
#include <cstring>

#include "platform/container_tags.h"

namespace lumo::platform {

namespace {

struct Magic {
  size_t offset;
  const char* bytes;
  size_t size;
  ContainerFormat format;
};

// The ASF header object's GUID, 75B22630-668E-11CF-A6D9-00AA0062CE6C.
constexpr char kAsfHeader[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";

constexpr Magic kMagics[] = {
    {0, "fLaC", 4, ContainerFormat::Flac},
    {4, "ftyp", 4, ContainerFormat::Mp4},
    {0, kAsfHeader, 16, ContainerFormat::Asf},
};

// The first packet of an Ogg stream names its codec.
constexpr Magic kOggCodecs[] = {
    {0, "\x01vorbis", 7, ContainerFormat::OggVorbis},
    {0, "OpusHead", 8, ContainerFormat::OggOpus},
    {0, "\x7F" "FLAC", 5, ContainerFormat::OggFlac},
};

bool matches(const uint8_t* head, size_t size, const Magic& m) {
  return m.offset + m.size <= size && std::memcmp(head + m.offset, m.bytes, m.size) == 0;
}

class NoContainerTagReader : public ContainerTagReader {
 public:
  bool read(File&, ContainerFormat format, ContainerFacts* out, std::string* error) override {
    *out = ContainerFacts{};
    *error = std::string(containerFormatName(format)) + ": no tag library is installed";
    return false;
  }
};

}  // namespace

ContainerFormat sniffContainerFormat(const uint8_t* head, size_t size) {
  for (const Magic& m : kMagics) {
    if (matches(head, size, m)) return m.format;
  }
  // "OggS", version 0, then the page's segment count at 26 and its table:
  // the first packet begins behind it.
  if (size < 27 || std::memcmp(head, "OggS\0", 5) != 0) return ContainerFormat::None;
  const size_t packet = 27 + size_t(head[26]);
  if (packet >= size) return ContainerFormat::None;
  for (const Magic& m : kOggCodecs) {
    if (matches(head + packet, size - packet, m)) return m.format;
  }
  return ContainerFormat::None;
}

const char* containerFormatName(ContainerFormat format) {
  switch (format) {
    case ContainerFormat::Flac: return "FLAC";
    case ContainerFormat::OggVorbis: return "Ogg Vorbis";
    case ContainerFormat::OggOpus: return "Opus";
    case ContainerFormat::OggFlac: return "Ogg FLAC";
    case ContainerFormat::Mp4: return "MP4";
    case ContainerFormat::Asf: return "ASF";
    case ContainerFormat::None: break;
  }
  return "none";
}

template <>
ContainerTagReader& fallbackService<ContainerTagReader>() {
  static ContainerTagReader* const fallback = new NoContainerTagReader;
  return *fallback;
}

}  // namespace lumo::platform
