// lumo-probe FILE...: what the player reads from each file, one JSON
// object per line:
//   {"path": ..., "recognised": "mpeg"|"wave"|null, "durationMs": N,
//    "tagFound": bool, "title": ..., "artist": ..., "album": ..., "track": N,
//    "picture": {"format": "jpeg"|"png"|"other", "bytes": N} | null}
// A file that can't be opened gets {"path": ..., "error": "<reason>"} and the
// next file follows. Exit status: 0 all files read, 1 some could not be
// opened, 2 bad arguments.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/json_text.h"
#include "library/media_file_reader.h"
#include "library/tag_reader.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

using namespace lumo;
using namespace lumo::platform;

constexpr char kUsage[] =
    "usage: lumo-probe FILE...\n"
    "Prints the length, tags and embedded picture the player reads from each FILE.\n";

std::string quoted(const char* utf8) { return jsonString(utf8ToUtf16(utf8)); }

const char* reasonFor(LONG error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return "file not found";
    case ERROR_PATH_NOT_FOUND: return "path not found";
    case ERROR_ACCESS_DENIED: return "access denied (or a folder)";
    case ERROR_SHARING_VIOLATION: return "file in use";
    case ERROR_FILENAME_EXCED_RANGE: return "name too long";
    default: return "cannot open";
  }
}

std::u16string absolutePath(const char* arg) {
  if (arg[0] == '/') return fromNativePath(arg);
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return fromNativePath(arg);
  std::string full = cwd;
  full.append("/").append(arg);
  return fromNativePath(full);
}

// The picture file as the reader left it: "null" when none was written.
std::string pictureJson(const std::u16string& picture) {
  std::unique_ptr<File> f =
      fileSystem().open(picture, GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting);
  if (!f) return "null";
  const int64_t bytes = f->size();
  unsigned char head[4] = {0, 0, 0, 0};
  uint32_t got = 0;
  if (!f->read(head, sizeof head, &got)) got = 0;
  const char* format = "other";
  if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) format = "jpeg";
  if (got >= 4 && std::memcmp(head, "\x89PNG", 4) == 0) format = "png";
  return std::string("{\"format\": \"") + format + "\", \"bytes\": " +
         std::to_string(bytes < 0 ? 0 : bytes) + "}";
}

bool probe(const char* arg, MediaFileReader& reader, const std::u16string& picture) {
  const std::u16string path = absolutePath(arg);
  LONG error = ERROR_SUCCESS;
  if (!fileSystem().open(path, GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting, &error)) {
    std::printf("{\"path\": %s, \"error\": \"%s\"}\n", quoted(arg).c_str(), reasonFor(error));
    return false;
  }
  const bool recognised = reader.openFile(path);
  const MediaFileReader::Kind kind = reader.kind();
  const uint32_t ms = reader.durationMs();
  reader.closeFile();

  fileSystem().deleteFile(picture);
  TrackTags tags;
  const bool tagFound = readId3Tags(path, tags, picture);
  const std::string pictureText = pictureJson(picture);
  fileSystem().deleteFile(picture);

  const char* kindText = !recognised ? "null"
                         : kind == MediaFileReader::KindMpeg ? "\"mpeg\""
                                                             : "\"wave\"";
  std::printf(
      "{\"path\": %s, \"recognised\": %s, \"durationMs\": %u, \"tagFound\": %s, \"title\": %s, "
      "\"artist\": %s, \"album\": %s, \"track\": %d, \"picture\": %s}\n",
      quoted(arg).c_str(), kindText, ms, tagFound ? "true" : "false",
      jsonString(tags.title).c_str(), jsonString(tags.artist).c_str(),
      jsonString(tags.album).c_str(), tags.trackNumber, pictureText.c_str());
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
  // The picture goes to a private temporary file, removed at the end.
  char temp[] = "/tmp/lumo-probe-XXXXXX";
  const int fd = ::mkstemp(temp);
  if (fd < 0) {
    std::fprintf(stderr, "lumo-probe: no temporary file: %s\n", std::strerror(errno));
    return 1;
  }
  ::close(fd);
  const std::u16string picture = fromNativePath(temp);

  MediaFileReader reader;
  bool allRead = true;
  for (int i = 1; i < argc; ++i) allRead = probe(argv[i], reader, picture) && allRead;
  ::unlink(temp);
  return std::fflush(stdout) == 0 && allRead ? 0 : 1;
}
