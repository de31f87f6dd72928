/*
 * Fills the registry at start from the user's configuration folder and from what the system tells
 * about itself. The user and classes hives get their file stores first, then LocalMachine receives
 * the suspend timeouts and the storage card folder, and the machine file is merged at the end. The
 * two provide functions take file contents as text, so they do no file access of their own.
 */
#include "platform/registry_setup.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/folders.h"
#include "platform/linux/reg_file_store.h"
#include "platform/text_codec.h"

namespace lumo::platform {
namespace {

// /proc/self/mounts escapes blanks and backslashes as octal (\040).
std::string unescapeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      // The first digit stops at 3 because \377 is 255, the largest byte. \040 gives 0*64 + 4*8 +
      // 0 = 32, a blank. Other backslashes are copied as they are.
      if (oct.size() == 3 && oct[0] >= '0' && oct[0] <= '3' && oct[1] >= '0' && oct[1] <= '7' &&
          oct[2] >= '0' && oct[2] <= '7') {
        out.push_back(static_cast<char>((oct[0] - '0') * 64 + (oct[1] - '0') * 8 + (oct[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// An empty result makes provideStorageCard give up.
std::string userName() {
  if (const char* u = std::getenv("USER"); u && *u) return u;
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
  return "";
}

}  // namespace

void provideSuspendTimeouts(Registry& reg, const std::string& logindConf) {
  std::istringstream in(logindConf);
  std::string line, action, seconds;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "IdleAction") action = value;
    if (key == "IdleActionSec") seconds = value;
  }
  // Other actions do not suspend the device, so no timeout is provided.
  if (action != "suspend" && action != "hybrid-sleep" && action != "suspend-then-hibernate") return;
  long secs = 30 * 60;  // logind's default IdleActionSec
  if (!seconds.empty()) {
    char* end;
    const long v = std::strtol(seconds.c_str(), &end, 10);
    // Text without a leading number keeps the default of 1800 seconds. Otherwise "45min" gives
    // 2700, "2h" gives 7200 and a bare "90" gives 90.
    if (end != seconds.c_str()) {
      const std::string unit(end);
      secs = unit == "min" || unit == "m" ? v * 60 : unit == "h" ? v * 3600 : v;
    }
  }
  if (secs <= 0) return;
  const std::u16string key = u"System\\CurrentControlSet\\Control\\Power\\Timeouts";
  reg.provideDword(Hive::LocalMachine, key, u"BattSuspendTimeout", static_cast<DWORD>(secs));
  reg.provideDword(Hive::LocalMachine, key, u"ACSuspendTimeout", static_cast<DWORD>(secs));
}

void provideStorageCard(Registry& reg, const std::string& mounts, const std::string& user) {
  if (user.empty()) return;
  // The trailing slash keeps one user's name from matching a longer name that starts with it.
  const std::string prefixes[] = {"/media/" + user + "/", "/run/media/" + user + "/"};
  std::istringstream in(mounts);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    if (!(fields >> device >> mountPoint)) continue;
    // Unescaped only after the split, since an escaped blank in the mount point would otherwise
    // end the field early.
    mountPoint = unescapeMountField(mountPoint);
    for (const auto& prefix : prefixes) {
      if (mountPoint.size() > prefix.size() && mountPoint.compare(0, prefix.size(), prefix) == 0) {
        // "\" + Folder is the root, so Folder is the path without its first '/'.
        std::u16string folder = fromNativePath(mountPoint.substr(1));
        reg.provideString(Hive::LocalMachine, u"System\\StorageManager\\Profiles\\SDMemory",
                          u"Folder", folder);
        return;
      }
    }
  }
}

void openSystemRegistry(Registry& reg) {
  const Folders& f = folders();
  const std::string config = toNativePath(f.config);
  reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(config + "/user.reg"));
  reg.attachStore(Hive::ClassesRoot, std::make_unique<RegFileStore>(config + "/classes.reg"));
  std::string text;
  if (readWholeFile("/etc/systemd/logind.conf", &text)) provideSuspendTimeouts(reg, text);
  if (readWholeFile("/proc/self/mounts", &text)) provideStorageCard(reg, text, userName());
  const std::string own = config + "/machine.reg";
  // The user's machine file replaces the system-wide one; the two are not combined.
  mergeMachineFile(reg, ::access(own.c_str(), F_OK) == 0 ? own : std::string("/etc/lumo/machine.reg"));
}

}  // namespace lumo::platform
