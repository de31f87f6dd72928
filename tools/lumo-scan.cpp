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
#include <cstdlib>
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

// The output, written to stdout in pieces of 64 KB as it is made: the
// catalogue's JSON is never held whole. `ok` turns false at the first
// write that fails, and stays so.
struct Output {
  std::string text;
  bool ok = true;

  void flushIf(size_t atLeast) {
    if (text.size() < atLeast || text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) ok = false;
    text.clear();
  }
};

constexpr size_t kPiece = 65536;

void printList(Output& out, const char* name, const lumo::PathList& list, bool last) {
  out.text.append("  \"").append(name).append("\": [");
  bool first = true;
  for (const std::u16string& p : list) {
    out.text.append(first ? "\n    " : ",\n    ");
    lumo::appendJsonPosixPath(out.text, p);
    out.flushIf(kPiece);
    first = false;
  }
  out.text.append(first ? "]" : "\n  ]").append(last ? "\n" : ",\n");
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
  Output out;
  out.text.reserve(kPiece + 4 * lumo::kMaxPathUnits);
  out.text = "{\n";
  printList(out, "albums", lumo::albumCatalogue.musicFolders, false);
  printList(out, "tracks", lumo::albumCatalogue.allTracks, true);
  out.text.append("}\n");
  out.flushIf(1);
  const int status = out.ok && std::fflush(stdout) == 0 ? 0 : 1;
  // The catalogue's lists (a node and a string for every path) are not
  // freed one by one at exit: on a large tree that costs as much as the
  // output. Everything is written and flushed by now.
  std::_Exit(status);
}
