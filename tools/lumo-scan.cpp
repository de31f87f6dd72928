// lumo-scan ROOT: builds the player's music catalogue for ROOT exactly as
// the player does and prints it as JSON:
//   {"albums": [...], "tracks": [...]}
// albums in catalogue order, tracks album by album, as POSIX paths.
// Exit status: 0 done, 1 the root can't be read, 2 bad arguments.
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "library/album_catalogue.h"
#include "library/json_text.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

constexpr char kUsage[] =
    "usage: lumo-scan ROOT\n"
    "Prints the albums and tracks the player finds below ROOT as JSON.\n";

void printList(const char* name, const lumo::PathList& list, bool last) {
  std::printf("  \"%s\": [", name);
  bool first = true;
  for (const std::u16string& p : list) {
    std::printf("%s\n    %s", first ? "" : ",", lumo::jsonPosixPath(p).c_str());
    first = false;
  }
  std::printf("%s]%s\n", first ? "" : "\n  ", last ? "" : ",");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] == '-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  char resolved[PATH_MAX];
  if (!::realpath(argv[1], resolved)) {
    std::fprintf(stderr, "lumo-scan: cannot read %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  const std::u16string root = lumo::platform::fromNativePath(resolved);
  if (!lumo::platform::fileSystem().findFirst(lumo::folderPattern(root))) {
    std::fprintf(stderr, "lumo-scan: cannot read %s\n", argv[1]);
    return 1;
  }
  lumo::settings.libraryRoot = root;
  lumo::buildLibrary();
  std::printf("{\n");
  printList("albums", lumo::albumCatalogue.musicFolders, false);
  printList("tracks", lumo::albumCatalogue.allTracks, true);
  std::printf("}\n");
  return std::fflush(stdout) == 0 ? 0 : 1;
}
