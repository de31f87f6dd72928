// lumo-scan ROOT: builds the player's music catalogue for ROOT exactly as
// the player does and prints it as JSON:
//   {"albums": [...], "tracks": [...]}
// albums in catalogue order, tracks album by album, as POSIX paths. A path
// the player skips for its length is named on stderr.
// Exit status: 0 done, 1 the root can't be read (or its path is longer
// than the player's 260-unit limit), 2 bad arguments.
#include <limits.h>
#include <stdlib.h>

#include <cerrno>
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

// Names on stderr what the scan skips for its length.
class ToolHooks : public lumo::CatalogueHooks {
 public:
  void skippedTooLong(std::u16string_view path) override {
    std::fprintf(stderr, "lumo-scan: skipped, path longer than %zu units: %s\n",
                 lumo::kMaxPathUnits - 1, lumo::platform::toNativePath(path).c_str());
  }
};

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
  // The enumeration pattern "<root>\*" must fit the player's path limit.
  if (lumo::folderPattern(root).size() + 1 > lumo::kMaxPathUnits) {
    std::fprintf(stderr, "lumo-scan: %s: path longer than the player's limit of %zu units\n",
                 argv[1], lumo::kMaxPathUnits - 1);
    return 1;
  }
  if (!lumo::platform::fileSystem().findFirst(lumo::folderPattern(root))) {
    std::fprintf(stderr, "lumo-scan: cannot read %s\n", argv[1]);
    return 1;
  }
  ToolHooks hooks;
  lumo::setCatalogueHooks(&hooks);
  lumo::settings.libraryRoot = root;
  lumo::buildLibrary();
  lumo::setCatalogueHooks(nullptr);
  std::printf("{\n");
  printList("albums", lumo::albumCatalogue.musicFolders, false);
  printList("tracks", lumo::albumCatalogue.allTracks, true);
  std::printf("}\n");
  return std::fflush(stdout) == 0 ? 0 : 1;
}
