#include "app/shutdown.h"

#include "app/backends.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "library/media_library_file.h"
#include "library/shared_media_file_reader.h"
#include "playback/player_host.h"
#include "playback/remote_bridge.h"

namespace lumo {

namespace {
bool gStartupFinished = false;
}

void noteStartupFinished() { gStartupFinished = true; }
bool startupFinished() { return gStartupFinished; }

void runShutdown() {
  static bool done = false;
  if (done) return;
  done = true;
  stopBus();
  closeRemoteRoute();
  // The player's threads end here: after it no thread of mpv posts to the
  // window system.
  closePlayerHost();
  destroySharedMediaFileReader();
  restoreMediaLibrary();
  closeDisplay(display);
}

}  // namespace lumo
