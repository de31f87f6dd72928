// MPRIS2 ("org.mpris.MediaPlayer2.lumo") on the session bus.
//
// The bus connection is processed on the UI thread by the message loop: its
// descriptor is watched with the events sd-bus asks for, and a poll source
// limits the loop's sleep to sd-bus's own time-out. So every method call
// and property read runs on the UI thread, between two messages, and every
// request becomes a message posted to the main window.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/window_messages.h"
#include "platform/mpris/mpris_service.h"
#include "platform/mpris/bus_text.h"
#include "platform/dbus/bus_loop.h"
#include "platform/report.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"

namespace lumo::platform {

namespace {

// Puts one object with two interfaces on the bus, each described by a table of callbacks. Reads
// are answered from constants or from the state publishedPlayback() returns at that moment;
// control calls and property writes change no playback state here but post a command to the main
// window. In the other direction the playback listener hands changed() the old and the new state,
// and it sends signals for what differs. startMediaRemote() connects first and installs the
// listener last, and stopMediaRemote() takes them down in the reverse order. Once the bus is lost
// the service stays silent until it is started again.
constexpr char kBusName[] = "org.mpris.MediaPlayer2.lumo";
constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

std::u16string u16text(const char* s) { return utf8ToUtf16(s); }

// Its address is given to sd-bus as userdata, to the waiter as a poll source and to the watch's
// callback. The object must therefore stay where it is, and stop() must run before it is freed,
// which the destructor sees to.
class MprisService final : public PollSource {
 public:
  explicit MprisService(HWND mainWindow) : mainWindow_(mainWindow) {}
  ~MprisService() override { stop(); }

  bool start();
  void stop();
  int pollEvents() override;
  void changed(const PublishedPlayback& before, const PublishedPlayback& now);

  // Requests from the bus.
  void post(WPARAM command, LPARAM lParam = 0) {
    // Returns without waiting for the command to run, so a handler replies to the bus before the
    // player has acted on the request.
    PostMessage(mainWindow_, WM_COMMAND, command, lParam);
  }
  HWND mainWindow() const { return mainWindow_; }

 private:
  void process();
  void rearm();

  HWND mainWindow_;
  // Null whenever the service is not running; stop(), process() and changed() test it first and
  // then do nothing.
  sd_bus* bus_ = nullptr;
  sd_bus_slot* rootSlot_ = nullptr;
  sd_bus_slot* playerSlot_ = nullptr;
  BusFdWatch watch_;
};

// Set only once start() has succeeded; null means that there is no service.
MprisService* gService = nullptr;

// Works for methods and properties alike because the table entries use offset 0: sd-bus adds the
// offset to the pointer given at registration, which is the MprisService itself.
MprisService* self(void* userdata) { return static_cast<MprisService*>(userdata); }

// ---- org.mpris.MediaPlayer2 ----

int methodRaise(sd_bus_message* m, void* userdata, sd_bus_error*) {
  windows().setForegroundWindow(self(userdata)->mainWindow());
  return sd_bus_reply_method_return(m, "");
}

int methodQuit(sd_bus_message* m, void* userdata, sd_bus_error*) {
  // Posted rather than sent, so the reply below is made before the window begins to close.
  PostMessage(self(userdata)->mainWindow(), WM_CLOSE, 0, 0);
  return sd_bus_reply_method_return(m, "");
}

int propTrue(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
             sd_bus_error*) {
  return sd_bus_message_append(reply, "b", 1);
}

int propFalse(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
              sd_bus_error*) {
  return sd_bus_message_append(reply, "b", 0);
}

int propIdentity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "Lumo");
}

int propDesktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                     sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "lumo");
}

int propNoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
  // For an array sd-bus expects the element count as an int before the elements; 0 gives an empty
  // array and takes no further argument.
  return sd_bus_message_append(reply, "as", 0);
}

int propUriSchemes(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                   sd_bus_error*) {
  return sd_bus_message_append(reply, "as", 1, "file");
}

// The signature strings are a contract with the callbacks: the types a getter appends must match
// the one declared here. sd-bus keeps using the table while its slot exists, hence the static
// storage. Properties marked CONST are ones clients may cache, so their getters must not start to
// vary without changing the flag.
const sd_bus_vtable kRootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", methodRaise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", methodQuit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", propTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", propTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", propFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", propIdentity, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", propDesktopEntry, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", propUriSchemes, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", propNoStrings, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// ---- org.mpris.MediaPlayer2.Player ----

// A method that posts one command.
template <WPARAM Command>
int methodPost(sd_bus_message* m, void* userdata, sd_bus_error*) {
  // The command is a template argument because a table entry holds a plain function pointer: each
  // command gets a function of its own.
  self(userdata)->post(Command);
  return sd_bus_reply_method_return(m, "");
}

// OpenUri: the player plays its library only; the call has no effect.
int methodNoEffect(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "");
}

// The object path that names the published track.
std::string trackId(const PublishedPlayback& p) {
  // Number 0 means that no track is published; number 7 gives
  // "/org/mpris/MediaPlayer2/lumo/track/7". Metadata and SetPosition both build the id here, so
  // the id a client has read compares equal when it is sent back.
  return p.trackNumber ? "/org/mpris/MediaPlayer2/lumo/track/" + std::to_string(p.trackNumber)
                       : std::string(kNoTrack);
}

// Seek(offset in µs): relative to the position now; ignored while nothing
// can seek.
int methodSeek(sd_bus_message* m, void* userdata, sd_bus_error*) {
  int64_t offsetUs = 0;
  const int r = sd_bus_message_read(m, "x", &offsetUs);
  if (r < 0) return r;
  // Microseconds become milliseconds, rounded towards zero: −2500000 posts −2500, and 900 posts 0.
  // The sign is kept, so a negative offset seeks back.
  if (publishedPlayback().canSeek) self(userdata)->post(kCmdRemoteSeekBy, static_cast<LPARAM>(offsetUs / 1000));
  return sd_bus_reply_method_return(m, "");
}

// SetPosition(track, position in µs): only for the current track and a
// position inside it, as MPRIS asks.
int methodSetPosition(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char* track = nullptr;
  int64_t positionUs = 0;
  const int r = sd_bus_message_read(m, "ox", &track, &positionUs);
  if (r < 0) return r;
  const PublishedPlayback& p = publishedPlayback();
  // Widened to 64 bits before multiplying: 3600 s is 3600000000 µs, which does not fit in 32 bits.
  const int64_t lengthUs = static_cast<int64_t>(p.lengthSec) * 1000000;
  // A request made for an earlier track carries another id and is dropped, so it cannot move the
  // track that replaced it. A length of 0 sets no upper limit. With a length of 200 s, 200000000
  // is accepted and 200000001 is ignored; the caller gets a normal reply either way.
  if (p.canSeek && track && trackId(p) == track && positionUs >= 0 && (lengthUs == 0 || positionUs <= lengthUs)) {
    self(userdata)->post(kCmdRemoteSetPosition, static_cast<LPARAM>(positionUs / 1000));
  }
  return sd_bus_reply_method_return(m, "");
}

// A boolean of the published state.
template <bool PublishedPlayback::*Field>
int propCan(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "b", publishedPlayback().*Field ? 1 : 0);
}

int propPlaybackStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                       sd_bus_error*) {
  // Indexed by the numeric value of the status, so the order must follow the enumeration: value 1
  // reads as "Playing". A new status needs a name here too.
  static const char* const names[] = {"Stopped", "Playing", "Paused"};
  return sd_bus_message_append(reply, "s", names[static_cast<int>(publishedPlayback().status)]);
}

// Appends one {sv} entry to an open dictionary. The type character serves both as the variant's
// signature and as the type of the value, so it works for basic types only. For 's' and 'o' the
// value is the text pointer itself, for 'x' a pointer to an int64_t. After the first failure the
// remaining steps are skipped and the error is returned.
int appendEntry(sd_bus_message* reply, const char* key, char type, const void* value) {
  const char contents[2] = {type, 0};
  int r = sd_bus_message_open_container(reply, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append_basic(reply, 's', key);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'v', contents);
  if (r >= 0) r = sd_bus_message_append_basic(reply, type, value);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int propMetadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
  const PublishedPlayback& p = publishedPlayback();
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  const std::string id = trackId(p);
  // The track id is present even when nothing is published; it is then the NoTrack path and the
  // only entry.
  if (r >= 0) r = appendEntry(reply, "mpris:trackid", 'o', id.c_str());
  if (p.trackNumber != 0) {
    const int64_t lengthUs = static_cast<int64_t>(p.lengthSec) * 1000000;
    // D-Bus strings must be valid UTF-8, which the published UTF-16 texts need not convert to by
    // themselves.
    const std::string title = busText(p.title), album = busText(p.album), artist = busText(p.artist);
    if (r >= 0) r = appendEntry(reply, "mpris:length", 'x', &lengthUs);
    if (r >= 0) r = appendEntry(reply, "xesam:title", 's', title.c_str());
    if (r >= 0) r = appendEntry(reply, "xesam:album", 's', album.c_str());
    // The artist is a list in this vocabulary, so its variant holds an array, which appendEntry()
    // cannot write; the entry is built by hand with the single artist as its one element.
    if (r >= 0) r = sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append_basic(reply, 's', "xesam:artist");
    if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "as");
    if (r >= 0) r = sd_bus_message_append(reply, "as", 1, artist.c_str());
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0 && !p.trackPath.empty()) {
      const std::string url = fileUrl(p.trackPath);
      r = appendEntry(reply, "xesam:url", 's', url.c_str());
    }
    if (r >= 0 && !p.artPath.empty()) {
      const std::string url = fileUrl(p.artPath);
      r = appendEntry(reply, "mpris:artUrl", 's', url.c_str());
    }
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int propVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
               sd_bus_error*) {
  return sd_bus_message_append(reply, "d", publishedPlayback().volume / 100.0);
}

int setVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
              sd_bus_error*) {
  double v = 0;
  const int r = sd_bus_message_read(value, "d", &v);
  if (r < 0) return r;
  // Without this test NaN would pass as silence, since fmax(NaN, 0.0) is 0. Infinities are refused
  // as well, not clamped. sd-bus turns the negative errno into an error reply.
  if (!std::isfinite(v)) return -EINVAL;
  // Finite values out of range are clamped: 1.7 gives 100 and −1 gives 0. Rounding makes a value
  // read from propVolume() come back unchanged: 29 is published as 0.29, and 0.29 * 100.0 is
  // slightly below 29, which truncation would turn into 28.
  const long percent = std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 100.0);
  self(userdata)->post(kCmdRemoteSetVolume, static_cast<LPARAM>(percent));
  // A setter returns 0 and leaves the reply to sd-bus, unlike the methods, which send their own.
  return 0;
}

// LoopStatus by the repeat toggle's states: off, the album (the
// "playlist" that repeats), the track.
constexpr const char* kLoopStatus[] = {"None", "Playlist", "Track"};

int propLoopStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                   sd_bus_error*) {
  const uint8_t mode = publishedPlayback().repeatMode;
  // A mode outside the table reads as "None".
  return sd_bus_message_append(reply, "s", kLoopStatus[mode < 3 ? mode : 0]);
}

int setLoopStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
                  sd_bus_error* error) {
  const char* name = nullptr;
  const int r = sd_bus_message_read(value, "s", &name);
  if (r < 0) return r;
  for (LPARAM mode = 0; mode < 3; ++mode) {
    if (name && std::strcmp(name, kLoopStatus[mode]) == 0) {
      // The index in kLoopStatus is the mode that is posted, so "Track" posts 2. Getter and setter
      // share the table, and its order is therefore part of the command's meaning.
      self(userdata)->post(kCmdRemoteSetRepeat, mode);
      return 0;
    }
  }
  // Reached for any other spelling, "track" in lower case included. The call fills in the error
  // and returns a negative errno, so the client sees the write refused.
  return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "LoopStatus is None, Playlist or Track, not '%s'",
                           name ? name : "");
}

int propShuffle(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "b", publishedPlayback().shuffle ? 1 : 0);
}

int setShuffle(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
               sd_bus_error*) {
  // sd-bus stores a "b" as an int; a C++ bool here would be written past its end.
  int on = 0;
  const int r = sd_bus_message_read(value, "b", &on);
  if (r < 0) return r;
  self(userdata)->post(kCmdRemoteSetShuffle, on ? 1 : 0);
  return 0;
}

int propPosition(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
  return sd_bus_message_append(reply, "x", remotePositionUs());
}

int propRate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
             sd_bus_error*) {
  // Serves Rate and both its limits: with all three at 1.0, clients see that the speed cannot be
  // changed.
  return sd_bus_message_append(reply, "d", 1.0);
}

// Stop and Pause post the same command. The input signatures must match what the handlers read,
// "x" for Seek and "ox" for SetPosition. A property that changed() names needs the EMITS_CHANGE
// flag here.
const sd_bus_vtable kPlayerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", methodPost<kCmdRemoteNext>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", methodPost<kCmdRemotePrevious>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", methodPost<kCmdRemotePauseWanted>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", methodPost<kCmdRemotePlayPause>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", methodPost<kCmdRemotePauseWanted>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", methodPost<kCmdRemotePlayWanted>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", methodSeek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", methodSetPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", methodNoEffect, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", propPlaybackStatus, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Rate", "d", propRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MinimumRate", "d", propRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", propRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", propMetadata, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", propVolume, setVolume, 0,
                             SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", propLoopStatus, setLoopStatus, 0,
                             SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", propShuffle, setShuffle, 0,
                             SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE | SD_BUS_VTABLE_UNPRIVILEGED),
    // Position changes all the time: as MPRIS asks, it sends no
    // PropertiesChanged; clients read it, and jumps send Seeked.
    SD_BUS_PROPERTY("Position", "x", propPosition, 0, 0),
    SD_BUS_PROPERTY("CanGoNext", "b", propCan<&PublishedPlayback::canGoNext>, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanGoPrevious", "b", propCan<&PublishedPlayback::canGoPrevious>, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanPlay", "b", propCan<&PublishedPlayback::canPlay>, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanPause", "b", propCan<&PublishedPlayback::canPause>, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanSeek", "b", propCan<&PublishedPlayback::canSeek>, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanControl", "b", propTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// ---- the connection ----

bool MprisService::start() {
  int r = sd_bus_open_user(&bus_);
  if (r < 0) {
    report(u"MPRIS: no session bus (" + u16text(std::strerror(-r)) + u"); running without it");
    bus_ = nullptr;
    return false;
  }
  // Both interfaces are registered before the name is requested, so a client that sees the name
  // appear finds the object complete.
  r = sd_bus_add_object_vtable(bus_, &rootSlot_, kObjectPath, kRootInterface, kRootVtable, this);
  if (r >= 0) {
    r = sd_bus_add_object_vtable(bus_, &playerSlot_, kObjectPath, kPlayerInterface, kPlayerVtable,
                                 this);
  }
  // With no flags the request fails when another connection owns the name, instead of waiting in
  // its queue.
  if (r >= 0) r = sd_bus_request_name(bus_, kBusName, 0);
  if (r < 0) {
    report(u"MPRIS: cannot publish " + u16text(kBusName) + u" (" + u16text(std::strerror(-r)) +
           u"); running without it");
    // Undoes whatever part was set up: a slot that was never registered is still null, and
    // unreferencing null is allowed.
    stop();
    return false;
  }
  rearm();
  windows().waiter().addPollSource(this);
  return true;
}

void MprisService::stop() {
  if (!bus_) return;
  // The poll source and the watch go first, so that the message loop does not call back into a
  // connection being closed.
  windows().waiter().removePollSource(this);
  watch_.stop();
  // Each slot holds a reference to its bus, so the slots are released before the connection. The
  // unref calls return null, which leaves the members ready for another start().
  playerSlot_ = sd_bus_slot_unref(playerSlot_);
  rootSlot_ = sd_bus_slot_unref(rootSlot_);
  sd_bus_flush(bus_);
  bus_ = sd_bus_flush_close_unref(bus_);
}

void MprisService::process() {
  if (!bus_) return;
  int r;
  // One call handles at most one message, and sd-bus may have read several from the socket
  // already. Those would not make the descriptor readable again, so the loop runs until nothing is
  // left.
  while ((r = sd_bus_process(bus_, nullptr)) > 0) {
  }
  if (r < 0) {
    report(u"MPRIS: the session bus went away (" + u16text(std::strerror(-r)) + u")");
    stop();
  }
}

void MprisService::rearm() {
  // The events sd-bus wants change as it works: it asks for writability only while output is
  // queued, for example. The watch is therefore set again after each round of processing.
  watch_.rearm(bus_, [this] {
    process();
    rearm();
  });
}

int MprisService::pollEvents() {
  process();  // also runs sd-bus's due time-outs
  rearm();
  // Asked for last, because processing can change the next time-out.
  return busSleepLimitMs(bus_);
}

void MprisService::changed(const PublishedPlayback& before, const PublishedPlayback& now) {
  if (!bus_) return;
  const bool status = before.status != now.status;
  // Metadata is a single property, so a change in one of these fields sends the whole dictionary
  // again. The track number counts because the track id is made from it: two tracks with equal
  // texts still differ.
  const bool metadata = before.title != now.title || before.artist != now.artist ||
                        before.album != now.album || before.lengthSec != now.lengthSec ||
                        before.artPath != now.artPath || before.trackNumber != now.trackNumber ||
                        before.trackPath != now.trackPath;
  // The list must end with a null pointer. At most ten names are added below, so the zeroed array
  // of twelve keeps its terminator; it has room for one more name.
  const char* names[12] = {};
  int n = 0;
  if (status) names[n++] = "PlaybackStatus";
  if (metadata) names[n++] = "Metadata";
  if (before.volume != now.volume) names[n++] = "Volume";
  if (before.repeatMode != now.repeatMode) names[n++] = "LoopStatus";
  if (before.shuffle != now.shuffle) names[n++] = "Shuffle";
  if (before.canPlay != now.canPlay) names[n++] = "CanPlay";
  if (before.canPause != now.canPause) names[n++] = "CanPause";
  if (before.canGoNext != now.canGoNext) names[n++] = "CanGoNext";
  if (before.canGoPrevious != now.canGoPrevious) names[n++] = "CanGoPrevious";
  if (before.canSeek != now.canSeek) names[n++] = "CanSeek";
  if (n > 0) {
    // Only names are passed: sd-bus calls the getters for the values, so the signal carries what
    // publishedPlayback() returns now, not the fields of the argument.
    sd_bus_emit_properties_changed_strv(bus_, kObjectPath, kPlayerInterface, const_cast<char**>(names));
  }
  // The counter is compared and not the position, so ordinary progress sends no signal while a
  // jump does. A position of 90 s is sent as 90000000.
  if (before.seekNumber != now.seekNumber) {
    sd_bus_emit_signal(bus_, kObjectPath, kPlayerInterface, "Seeked", "x",
                       static_cast<int64_t>(now.positionSec) * 1000000);
  }
  // The signals may have left output queued, which changes the events to watch for.
  rearm();
}

}  // namespace

bool startMediaRemote(HWND mainWindow) {
  // A second start replaces the first service; the old one has to give up the bus name before the
  // new one can request it.
  stopMediaRemote();
  auto* service = new MprisService(mainWindow);
  if (!service->start()) {
    delete service;
    return false;
  }
  gService = service;
  setPlaybackListener([](const PublishedPlayback& before, const PublishedPlayback& now) {
    if (gService) gService->changed(before, now);
  });
  return true;
}

void stopMediaRemote() {
  // Cleared before the service is deleted, so that no playback change is passed to a service being
  // torn down. Without a service, deleting null does nothing, and the function may be called at
  // any time.
  setPlaybackListener(nullptr);
  delete gService;
  gService = nullptr;
}

}  // namespace lumo::platform
