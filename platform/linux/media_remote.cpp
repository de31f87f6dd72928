/*
 * Holds the last published playback state, tells one listener about changes, and answers position
 * queries from an installed source or from that state.
 */
#include "platform/media_remote.h"

namespace lumo::platform {

namespace {
PublishedPlayback gPublished;
PlaybackListener gListener;
PositionSource gPositionSource;
}  // namespace

const PublishedPlayback& publishedPlayback() { return gPublished; }

void publishPlayback(const PublishedPlayback& now) {
  if (now == gPublished) return;
  const PublishedPlayback before = gPublished;
  gPublished = now;
  // gPublished is already the new state here, so a listener that calls publishedPlayback sees it.
  if (gListener) gListener(before, gPublished);
}

void setPlaybackListener(PlaybackListener listener) { gListener = std::move(listener); }

void setPositionSource(PositionSource source) { gPositionSource = std::move(source); }

int64_t remotePositionUs() {
  if (gPositionSource && gPublished.trackNumber != 0) return gPositionSource();
  return static_cast<int64_t>(gPublished.positionSec) * 1000000;
}

}  // namespace lumo::platform
