// The scratch folder of a benchmark binary, with a private write folder
// (XDG_STATE_HOME) for the picture files the player's paths write.
//
// Header-only, for bench/; called once, from main.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"

namespace lumo::bench {

// "/tmp/lumo-bench-<tag>-XXXXXX"; empty when it can't be made.
inline std::string makeScratchRoot(const char* tag) {
  std::string root = std::string("/tmp/lumo-bench-") + tag + "-XXXXXX";
  if (!::mkdtemp(root.data())) return std::string();
  const std::string state = root + "/state";
  ::mkdir(state.c_str(), 0700);
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  ::mkdir((state + "/lumo").c_str(), 0700);
  platform::resetFolders();
  return root;
}

// Removes the folder and all in it; false when that failed.
inline bool removeScratchRoot(const std::string& root) {
  const std::string cleanup = "rm -rf '" + root + "'";
  return std::system(cleanup.c_str()) == 0;
}

}  // namespace lumo::bench
