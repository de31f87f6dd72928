#include <cstdio>
#include <cstdlib>

#include "app/backends.h"
#include "app/entry.h"

int main(int argc, char** argv) {
  const int code = lumo::lumoMain(argc, argv);
  // Everything of the program's own is shut down and saved by now. A player
  // start still under way (a run that ended within its first moments) is
  // not waited for: the process ends here.
  if (lumo::playerStartAbandoned()) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
