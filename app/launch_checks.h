// Checks of the command line's values before anything runs, so that a
// value that cannot be used is an error at once, with nothing touched:
// the FOLDER must be a folder, the --snapshot file must be writable, the
// player must know the --audio-output name.
#pragma once

#include <string>
#include <vector>

#include "platform/launch_options.h"

namespace lumo {

// False with *error (one line, without the program name) for a FOLDER that
// does not exist or is not a folder.
[[nodiscard]] bool checkFolder(const std::string& folder, std::string* error);

// False with *error when `path` cannot be written: its folder is missing or
// not writable, or it names something that is not a writable file. Nothing
// is created.
[[nodiscard]] bool checkSnapshotPath(const std::string& path, std::string* error);

// False with *error (which lists the known names) when `name` is not among
// `known`.
[[nodiscard]] bool checkAudioOutput(const std::string& name, const std::vector<std::string>& known,
                                    std::string* error);

}  // namespace lumo
