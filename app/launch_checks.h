// Checks of the command line's values before anything runs, so that a
// value that cannot be used is an error at once, with nothing touched:
// the FOLDER must be a folder, the --snapshot file must be writable, the
// player must know the --audio-output name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/launch_options.h"

namespace lumo {

// A FOLDER argument that names a regular music file (any name that passes
// isMusicFile), as a file manager's "Open with" passes it,
// stands for the folder that holds the file, and the file becomes the
// track to start. Moves the file to openTrack and its folder to folder;
// any other argument is left as it is.
void resolveMusicFileArgument(platform::LaunchOptions* options);

// False with *error (one line, without the program name) for a FOLDER that
// does not exist or is not a folder.
[[nodiscard]] bool checkFolder(const std::string& folder, std::string* error);

// False with *error when `path` cannot be written: its folder is missing or
// not writable, or something other than a writable regular file stands
// there (a symbolic link, a FIFO, a device node, a folder: a snapshot never
// replaces one). Nothing is created.
[[nodiscard]] bool checkSnapshotPath(const std::string& path, std::string* error);

// False with *error (which lists the known names) when `name` is not among
// the player's `outputs`. "null" and "null-untimed", which the player always
// has, pass without asking it.
[[nodiscard]] bool checkAudioOutput(const std::string& name,
                                    const std::function<std::vector<std::string>()>& outputs,
                                    std::string* error);

}  // namespace lumo
