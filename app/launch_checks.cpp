/*
 * Tests command-line values against the file system and the player's list of outputs, keeping no
 * state between calls. The music file argument has to be resolved before the folder check, because
 * resolving replaces the file's path with its folder, which is what the check then sees. The
 * checks return true, or false with a message in *error for the caller to print.
 */
#include "app/launch_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library/paths.h"
#include "platform/snapshot/png_snapshot.h"
#include "platform/text_codec.h"

namespace lumo {

namespace {

// Every entry of `name` (the player takes a comma-separated list of outputs
// to try in turn) is one of `known`; "null-untimed" stands only alone.
bool knownAudioOutput(const std::string& name, const std::vector<std::string>& known) {
  // The bound is <= so that an empty entry after a last comma is tested too: "a," yields "a" and
  // then "", which fails unless the list holds an empty name. For "a,b", start goes 0, 2, 4 and
  // the loop ends.
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find(',', start);
    if (end == std::string::npos) end = name.size();
    const std::string entry = name.substr(start, end - start);
    if (entry == "null-untimed" && entry != name) return false;
    bool found = false;
    for (const std::string& k : known) found = found || k == entry;
    if (!found) return false;
    start = end + 1;
  }
  return true;
}

// The name after the last '/' passes the library's own test.
bool hasMusicExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  return isMusicFile(platform::utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1)));
}

}  // namespace

void resolveMusicFileArgument(platform::LaunchOptions* options) {
  const std::string& path = options->folder;
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts, while a directory with a
  // music file's name stays a folder.
  if (path.empty() || !hasMusicExtension(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return;
  }
  const size_t slash = path.rfind('/');
  // path refers to options->folder itself, so the track must be copied before the next line
  // overwrites it.
  options->openTrack = path;
  // "a/b" gives "a", a bare "b" gives ".", and "/b" gives "/", where the plain substr would be
  // empty.
  options->folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool checkFolder(const std::string& folder, std::string* error) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    *error = "the folder " + folder + " cannot be used: " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = folder + " is not a folder";
    return false;
  }
  return true;
}

bool checkSnapshotPath(const std::string& path, std::string* error) {
  const std::string prefix = "--snapshot=" + path + " cannot be written: ";
  std::string reason;
  if (!platform::snapshotTargetUsable(path, &reason)) {
    *error = prefix + reason;
    return false;
  }
  struct stat st;
  // lstat sees the entry itself, so a dangling link counts as existing here.
  if (::lstat(path.c_str(), &st) == 0) {
    if (::access(path.c_str(), W_OK) != 0) {
      *error = prefix + std::strerror(errno);
      return false;
    }
    return true;
  }
  // ENOENT can also mean that the folder is missing, which the stat below reports by name.
  if (errno != ENOENT) {
    *error = prefix + std::strerror(errno);
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (::stat(folder.c_str(), &st) != 0) {
    *error = prefix + "its folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = prefix + folder + " is not a folder";
    return false;
  }
  // Creating a file takes both write and search permission on its folder.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = prefix + "its folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool checkAudioOutput(const std::string& name, const std::function<std::vector<std::string>()>& outputs,
                      std::string* error) {
  // The player always has the silent outputs; asking it would load libmpv
  // here, before start-up could run beside its load.
  if (name == "null" || name == "null-untimed") return true;
  // A list such as "null,null" does get here, since the shortcut above compares the whole name.
  const std::vector<std::string> known = outputs();
  if (known.empty()) {
    *error = "--audio-output=" + name + ": the player cannot start to say which outputs it has";
    return false;
  }
  if (knownAudioOutput(name, known)) return true;
  std::string list;
  for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
  *error = "--audio-output=" + name + " is not an audio output the player knows; it knows " + list;
  return false;
}

}  // namespace lumo
