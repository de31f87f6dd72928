#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/linux/reg_file_store.h"
#include "platform/report.h"
#include "platform/text_codec.h"

#ifndef LUMO_SHARE_DIR
#define LUMO_SHARE_DIR "/usr/local/share/lumo"
#endif
// The installed share folder as seen from the installed executable's folder
// ("../share/lumo" for bin/ and share/ under one prefix).
#ifndef LUMO_SHARE_FROM_BIN
#define LUMO_SHARE_FROM_BIN "../share/lumo"
#endif

namespace lumo::platform {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string home() {
  std::string h = env("HOME");
  return h.empty() ? std::string("/") : h;
}

std::string xdg(const char* var, const char* fallbackBelowHome) {
  std::string v = env(var);
  if (!v.empty() && v[0] == '/') return v;
  return home() + "/" + fallbackBelowHome;
}

std::string stripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// `relative` taken from the absolute folder `from`, word by word: ".."
// drops the last word of the folder, "." and empty words change nothing.
std::string resolveFrom(std::string from, std::string_view relative) {
  while (!relative.empty()) {
    const size_t slash = std::min(relative.find('/'), relative.size());
    const std::string_view word = relative.substr(0, slash);
    relative.remove_prefix(std::min(slash + 1, relative.size()));
    if (word.empty() || word == ".") continue;
    if (word == "..") {
      const size_t last = from.rfind('/');
      from.erase(last == std::string::npos ? 0 : last);
    } else {
      from += "/";
      from += word;
    }
  }
  return from.empty() ? std::string("/") : from;
}

// The read folders in the order they are searched: the user's own, the
// executable's folder (a build tree), the share folder beside the installed
// executable (so an installed program finds its files wherever its prefix
// was moved, by --prefix or DESTDIR at install time), then the share folder
// fixed when the build was configured.
std::vector<std::u16string> readFolders(const std::string& config, const std::string& exe) {
  const std::string exeDir = exe.substr(0, exe.rfind('/'));  // "" for the root
  const std::string besideExe = resolveFrom(exeDir, LUMO_SHARE_FROM_BIN);
  const std::string configured = stripSlash(LUMO_SHARE_DIR);
  std::vector<std::u16string> read = {fromNativePath(config),
                                      fromNativePath(exeDir.empty() ? "/" : exeDir),
                                      fromNativePath(besideExe)};
  if (besideExe != configured) read.push_back(fromNativePath(configured));
  return read;
}

std::string executablePath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/usr/bin/lumo";
  return std::string(buf, static_cast<size_t>(n));
}

// XDG_MUSIC_DIR from user-dirs.dirs: a line XDG_MUSIC_DIR="$HOME/Music".
std::string musicFolder() {
  std::string text;
  if (readWholeFile(xdg("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", &text)) {
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      const std::string key = "XDG_MUSIC_DIR=";
      if (line.compare(0, key.size(), key) != 0) continue;
      std::string v = line.substr(key.size());
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (v.compare(0, 5, "$HOME") == 0) v = home() + v.substr(5);
      if (!v.empty() && v[0] == '/') return stripSlash(v);
    }
  }
  return stripSlash(home() + "/Music");
}

// Why a runtime folder candidate cannot hold the lock and the socket, or
// "" when it can: it must be a folder of this user that nobody else may
// enter or write (no group or other permission bits).
std::string unsafeBecause(const std::string& folder, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != ::getuid()) return folder + " belongs to another user";
  if (st.st_mode & 077) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return folder + " is open to other users (mode " + mode + ")";
  }
  return "";
}

// $XDG_RUNTIME_DIR when it is private; else a private folder of our own
// inside the user's state folder, "$XDG_STATE_HOME/lumo/run", where nobody
// else can make anything first (a fallback in a shared folder such as /tmp
// could be created by anyone, and the player would not start); else
// nothing, with the reason in *fault.
std::string runtimeFolder(const std::string& stateFolder, std::string* fault) {
  std::string reason;
  const std::string r = stripSlash(env("XDG_RUNTIME_DIR"));
  struct stat st;
  if (!r.empty() && r[0] == '/') {
    if (::stat(r.c_str(), &st) != 0) {
      reason = "XDG_RUNTIME_DIR " + r + " cannot be used: " + std::strerror(errno);
    } else if (const std::string why = unsafeBecause(r, st); !why.empty()) {
      reason = "XDG_RUNTIME_DIR " + why;
    } else {
      return r;
    }
  }
  const std::string p = stateFolder + "/run";
  ensureFolder(fromNativePath(p));
  // lstat: the fallback itself must not be a link.
  if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
      (st.st_mode & 077) != 0) {
    ::chmod(p.c_str(), 0700);  // our own folder, opened up since
    ::lstat(p.c_str(), &st);
  }
  if (::lstat(p.c_str(), &st) != 0) {
    *fault = (reason.empty() ? "" : reason + "; ") + p + " cannot be made: " + std::strerror(errno);
    return "";
  }
  if (const std::string why = unsafeBecause(p, st); !why.empty()) {
    *fault = (reason.empty() ? "" : reason + "; ") + why;
    return "";
  }
  if (!reason.empty()) report(utf8ToUtf16(reason + "; using " + p));
  return p;
}

std::mutex gMutex;
std::optional<Folders> gFolders;

}  // namespace

const Folders& folders() {
  std::lock_guard lock(gMutex);
  if (!gFolders) {
    Folders f;
    const std::string config = stripSlash(xdg("XDG_CONFIG_HOME", ".config")) + "/lumo";
    const std::string exe = executablePath();
    f.read = readFolders(config, exe);
    const std::string state = stripSlash(xdg("XDG_STATE_HOME", ".local/state")) + "/lumo";
    f.write = fromNativePath(state);
    f.config = fromNativePath(config);
    std::string runtimeFault;
    const std::string runtime = runtimeFolder(state, &runtimeFault);
    if (!runtime.empty()) f.runtime = fromNativePath(runtime);
    f.runtimeFault = runtimeFault;
    f.music = fromNativePath(musicFolder());
    f.executable = fromNativePath(exe);
    gFolders = std::move(f);
  }
  return *gFolders;
}

void resetFolders() {
  std::lock_guard lock(gMutex);
  gFolders.reset();
}

std::u16string findReadFolder(const std::u16string& relative) {
  const Folders& f = folders();
  for (const auto& folder : f.read) {
    struct stat st;
    if (::stat(toNativePath(folder + u"\\" + relative).c_str(), &st) == 0) return folder;
  }
  return f.read.front();
}

std::u16string findReadFile(const std::u16string& relative) {
  return findReadFolder(relative) + u"\\" + relative;
}

bool ensureFolder(const std::u16string& path) {
  std::string native = toNativePath(path);
  struct stat st;
  if (::stat(native.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  for (size_t i = 1; i <= native.size(); ++i) {
    if (i == native.size() || native[i] == '/') {
      const std::string part = native.substr(0, i);
      if (::stat(part.c_str(), &st) != 0 && ::mkdir(part.c_str(), 0700) != 0) return false;
    }
  }
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace lumo::platform
