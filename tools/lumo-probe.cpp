// lumo-probe FILE...: what the player reads from each file, one JSON
// object per line:
//   {"path": ..., "recognised": "mpeg"|"wave"|"flac"|"vorbis"|"opus"|
//    "oggflac"|"mp4"|"asf"|null, "durationMs": N,
//    "tagFound": bool, "title": ..., "artist": ..., "album": ..., "track": N,
//    "picture": {"format": "jpeg"|"png"|"other", "bytes": N} | null,
//    "probeFault": "<why the probes refused it>" | null,
//    "tagFault": "<why the tag was refused or cut short>" | null}
// A file that can't be opened, or is not a regular file, gets
// {"path": ..., "error": "<reason>"} and the next file follows. Exit status:
// 0 all files read, 1 some could not be, 2 bad arguments.
//
// The facts come from the player's own probes and tag readers (TagLib for
// FLAC, Ogg, MP4 and ASF), run on one open of each file. The embedded picture is kept in memory (the bytes the
// player would write to its picture file); nothing is written to disk.
// Opening never waits: a FIFO or device is refused, not read.
#include <cstdio>
#include <cstring>
#include <string>

#include "library/json_text.h"
#include "platform/taglib/taglib_container_reader.h"
#include "platform/text_codec.h"
#include "tools/file_probe.h"

namespace {

using namespace lumo;
using namespace lumo::platform;
using namespace lumo::tools;

constexpr char kUsage[] =
    "usage: lumo-probe FILE...\n"
    "Prints the length, tags and embedded picture the player reads from each FILE.\n";

std::string quoted(const char* utf8) { return jsonString(utf8ToUtf16(utf8)); }

std::string pictureJson(const PictureBuffer& picture) {
  if (!picture.present) return "null";
  const std::vector<uint8_t>& b = picture.bytes;
  const char* format = "other";
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) format = "jpeg";
  if (b.size() >= 4 && std::memcmp(b.data(), "\x89PNG", 4) == 0) format = "png";
  return std::string("{\"format\": \"") + format + "\", \"bytes\": " + std::to_string(b.size()) +
         "}";
}

std::string faultJson(const std::string& text) {
  return text.empty() ? "null" : jsonString(utf8ToUtf16(text));
}

const char* containerKind(ContainerFormat format) {
  switch (format) {
    case ContainerFormat::Flac: return "\"flac\"";
    case ContainerFormat::OggVorbis: return "\"vorbis\"";
    case ContainerFormat::OggOpus: return "\"opus\"";
    case ContainerFormat::OggFlac: return "\"oggflac\"";
    case ContainerFormat::Mp4: return "\"mp4\"";
    case ContainerFormat::Asf: return "\"asf\"";
    case ContainerFormat::None: break;
  }
  return "null";
}

bool fail(const char* arg, const char* reason) {
  std::printf("{\"path\": %s, \"error\": \"%s\"}\n", quoted(arg).c_str(), reason);
  return false;
}

bool probe(const char* arg, PictureBuffer& picture) {
  FileFacts facts;
  if (!probeFile(arg, picture, &facts)) return fail(arg, facts.error);
  const char* kindText = facts.kind == MediaFileReader::KindMpeg        ? "\"mpeg\""
                         : facts.kind == MediaFileReader::KindWave      ? "\"wave\""
                         : facts.kind == MediaFileReader::KindContainer ? containerKind(facts.container)
                                                                        : "null";
  std::printf(
      "{\"path\": %s, \"recognised\": %s, \"durationMs\": %u, \"tagFound\": %s, \"title\": %s, "
      "\"artist\": %s, \"album\": %s, \"track\": %d, \"picture\": %s, \"probeFault\": %s, "
      "\"tagFault\": %s}\n",
      quoted(arg).c_str(), kindText, facts.durationMs, facts.tag.found ? "true" : "false",
      jsonString(facts.tags.title).c_str(), jsonString(facts.tags.artist).c_str(),
      jsonString(facts.tags.album).c_str(), facts.tags.trackNumber, pictureJson(picture).c_str(),
      faultJson(facts.probe.faultText).c_str(), faultJson(facts.tag.faultText).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '\0' || (argv[i][0] == '-' && argv[i][1] == '-')) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  const std::unique_ptr<ContainerTagReader> containers = makeTagLibContainerReader();
  const Service<ContainerTagReader>::Override useTagLib(*containers);
  PictureBuffer picture;
  bool allRead = true;
  for (int i = 1; i < argc; ++i) allRead = probe(argv[i], picture) && allRead;
  return std::fflush(stdout) == 0 && allRead ? 0 : 1;
}
