// Requests of a media remote that depend on the state: "play" and "pause"
// (platform/media_remote.h) become the play/pause toggle (101) only when
// they change something. Decided on the UI thread, where `paused` is
// current, so a queued play can never turn into a pause.
#pragma once

#include "platform/win_types.h"

namespace lumo {

// 101 when the request must toggle, 0 when there is nothing to do (also
// for any other command).
platform::WPARAM resolveRemoteRequest(platform::WPARAM command, bool paused);

}  // namespace lumo
