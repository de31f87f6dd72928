// Where the program's files live on this system.
//
//   read folders   : $XDG_CONFIG_HOME/lumo, the executable's folder, ../share/lumo
//                    beside the executable's folder, <prefix>/share/lumo as configured
//                    (skin pictures under "gfx", "lang.ini"), searched in that order
//   write folder   : $XDG_STATE_HOME/lumo ("lumo.log", "lumo.bmp", "lumoaf.bmp")
//   config folder  : $XDG_CONFIG_HOME/lumo ("user.reg", "machine.reg", "classes.reg")
//   runtime folder : $XDG_RUNTIME_DIR when it is private to the user (owned by
//                    them, no group or other permissions), else a private
//                    $XDG_STATE_HOME/lumo/run in the user's own home (lock
//                    and socket); empty when neither is, with the reason in
//                    runtimeFault
//   music folder   : XDG_MUSIC_DIR from user-dirs.dirs, else ~/Music
//
// All results are program paths (UTF-16, '\'), without a trailing separator.
// The values are computed once from the environment on first use; tests
// that change the environment call resetFolders(). Call from the UI thread.
#pragma once

#include <string>
#include <vector>

namespace lumo::platform {

struct Folders {
  std::vector<std::u16string> read;
  std::u16string write;
  std::u16string config;
  std::u16string runtime;
  std::string runtimeFault;  // why `runtime` is empty (UTF-8)
  std::u16string music;
  std::u16string executable;  // full path of the running program file
};

const Folders& folders();
void resetFolders();

// The first read folder that holds `relative` ("gfx\pplay.png"), joined to
// it; when none holds it, the first read folder joined to it (so that a
// missing file is reported under the user's own folder).
std::u16string findReadFile(const std::u16string& relative);

// The folder that holds the read file `relative`, or the first read folder.
std::u16string findReadFolder(const std::u16string& relative);

// Creates a folder and its parents (mode 0700 for new ones); true when it
// exists afterwards.
bool ensureFolder(const std::u16string& path);

}  // namespace lumo::platform
