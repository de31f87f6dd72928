/*
 * Answers with the toggle only while paused differs from the state the request wants, so a
 * repeated request changes nothing.
 */
#include "playback/remote_requests.h"

#include "platform/media_remote.h"
#include "playback/dummy_core.h"

namespace lumo {

using namespace lumo::platform;

WPARAM resolveRemoteRequest(WPARAM command, bool paused) {
  if (command == kCmdRemotePlayWanted) return paused ? kCmdRemotePlayPause : 0;
  if (command == kCmdRemotePauseWanted) return paused ? 0 : kCmdRemotePlayPause;
  return 0;
}

}  // namespace lumo
