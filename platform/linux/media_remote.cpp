#include "platform/media_remote.h"

namespace lumo::platform {

namespace {
PublishedPlayback gPublished;
PlaybackListener gListener;
}  // namespace

const PublishedPlayback& publishedPlayback() { return gPublished; }

void publishPlayback(const PublishedPlayback& now) {
  if (now == gPublished) return;
  const PublishedPlayback before = gPublished;
  gPublished = now;
  if (gListener) gListener(before, gPublished);
}

void setPlaybackListener(PlaybackListener listener) { gListener = std::move(listener); }

}  // namespace lumo::platform
