#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "app/backends.h"
#include "app/entry.h"

int main(int argc, char** argv) {
  // The player's library starts threads for every file it opens, and glibc
  // gives threads that meet in malloc arenas of their own, up to eight per
  // core, keeping what each one grew to: over a long run of many files the
  // resident set climbed by about 10 MiB an arena. Four arenas keep it
  // bounded (small, for a phone or a Raspberry Pi) and still give the UI
  // thread and the player's start thread one each, so that start-up does
  // not wait on malloc's locks. Set before any thread starts.
  mallopt(M_ARENA_MAX, 4);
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
