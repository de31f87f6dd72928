/*
 * Handles an open request in two halves joined by a first-in, first-out queue. queueOpenRequest
 * checks the path on disk, stores it and posts one kMsgOpenRequest; for each such message
 * onOpenRequest takes one entry, and carryOut makes its folder the library before it looks for the
 * track and picks the screen. The queue has no lock, so both halves must run on the same thread.
 */
#include "app/open_request.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "app/startup.h"
#include "app/touch_targets.h"
#include "core/gestures.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "core/window_ids.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "library/paths.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"
#include "playback/playback.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/screen_redraw.h"

namespace lumo {

using namespace lumo::platform;

namespace {

struct OpenRequest {
  std::u16string path;  // program path
  bool folder = false;
};

std::deque<OpenRequest>& queued() {
  static std::deque<OpenRequest> requests;
  return requests;
}

// `folder` becomes the library root: the browser's button then opens on
// its parent, as after a start with that folder.
void useAsLibrary(const std::u16string& folder) {
  settings.libraryRoot = folder;
  saveText(u"LastFolder", folder);
  albumCatalogue.browseFolder = parentFolder(folder);
  lists.returnFolder.clear();
  buildLibrary();
  refreshMusicListRows();
  resetRowCache();
  musicScroller.offset = 0;
}

// The track's row in the new library, or −1.
int32_t rowOf(std::u16string_view path) {
  int32_t n = 0;
  for (const std::u16string& t : albumCatalogue.allTracks) {
    if (equalsIgnoreCase(t, path)) return n;
    ++n;
  }
  return -1;
}

void carryOut(const OpenRequest& r) {
  const std::u16string folder = r.folder ? r.path : folderOf(r.path);
  logLine(u"Open %s", r.path.c_str());
  useAsLibrary(folder.empty() ? std::u16string(u"\\") : folder);
  // The album-art flow stays the flow; it follows the track.
  const bool inFlow = playerState.screenMode == ModeAlbumFlow;
  // Searched only now, because the row must index the track list of the library just built; a
  // folder has no row and takes the list branch below.
  const int32_t row = r.folder ? -1 : rowOf(r.path);
  if (row >= 0) {
    playMusicListRow(row);
    if (!inFlow) {
      nowPlaying.controlsShown = false;
      nowPlaying.albumListOpen = false;
      playerState.screenMode = ModeNowPlaying;
    }
  } else {
    if (!r.folder) logLine(u"Open: %s is not a track of its folder", r.path.c_str());
    if (!inFlow) playerState.screenMode = ModeMusicList;
  }
  syncScrollBounds();
  fullRedraw();
}

}  // namespace

bool queueOpenRequest(const std::string& nativePath, std::string* fault) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder.
  if (::stat(nativePath.c_str(), &st) != 0) {
    *fault = nativePath + ": " + std::strerror(errno);
    return false;
  }
  OpenRequest r{fromNativePath(nativePath), S_ISDIR(st.st_mode)};
  if (!r.folder && !(S_ISREG(st.st_mode) && isMusicFile(r.path))) {
    *fault = nativePath + " is neither a folder nor a music file";
    return false;
  }
  // Counts UTF-16 units of the converted path, not bytes of nativePath: 259 pass, 260 are refused.
  if (r.path.size() >= 260) {
    *fault = nativePath + ": the path is too long";
    return false;
  }
  HWND main = playerState.mainWindow;
  if (!main) {
    *fault = "the player is not ready";
    return false;
  }
  // The entry goes in before its message is posted, so the handler finds it waiting; r is moved
  // from afterwards.
  queued().push_back(std::move(r));
  PostMessage(main, kMsgOpenRequest, 0, 0);
  return true;
}

LRESULT onOpenRequest(HWND hwnd, WPARAM, LPARAM) {
  if (queued().empty()) return 0;
  // Taken off the queue before the work starts, so no later message can carry out the same request
  // again.
  const OpenRequest r = std::move(queued().front());
  queued().pop_front();
  carryOut(r);
  windows().setForegroundWindow(hwnd);
  return 0;
}

}  // namespace lumo
