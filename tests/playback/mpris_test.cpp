// The MPRIS2 service against a private session bus, with an sd-bus client
// in the test driven from the same loop.
#include <systemd/sd-bus.h>

#include <map>
#include <set>

#include "platform/media_remote.h"
#include "platform/mpris/mpris_service.h"
#include "platform/report.h"
#include "playback/remote_requests.h"
#include "tests/playback/playback_fixture.h"
#include "tests/playback/private_bus.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

// Both interfaces, kRoot and kPlayer, are served at the one object path. kName is the bus name
// that the service must get in order to start.
constexpr char kName[] = "org.mpris.MediaPlayer2.lumo";
constexpr char kPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRoot[] = "org.mpris.MediaPlayer2";
constexpr char kPlayer[] = "org.mpris.MediaPlayer2.Player";

// A variant's value as text: strings, object paths, numbers, booleans and
// string arrays (joined with '|').
std::string readVariant(sd_bus_message* m) {
  char type;
  const char* contents = nullptr;
  // The peek yields the signature of the contents, which entering the variant requires. Anything
  // but a variant gives "?" and is left unread.
  if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || type != 'v') return "?";
  sd_bus_message_enter_container(m, 'v', contents);
  std::string out;
  const std::string sig = contents;
  // Strings and object paths are both read as a char pointer, so one branch serves them with
  // sig[0] as the type. The pointer refers to memory of the message; copying it into out lets the
  // caller release the message afterwards.
  if (sig == "s" || sig == "o") {
    const char* s = nullptr;
    sd_bus_message_read_basic(m, sig[0], &s);
    out = s;
  } else if (sig == "x") {
    int64_t v = 0;
    sd_bus_message_read_basic(m, 'x', &v);
    out = std::to_string(v);
  } else if (sig == "d") {
    double v = 0;
    sd_bus_message_read_basic(m, 'd', &v);
    // std::to_string writes six decimals, so a volume of 0.4 reads as "0.400000" in the
    // expectations.
    out = std::to_string(v);
  } else if (sig == "b") {
    // sd-bus stores a boolean as an int; a C++ bool would be too small for what it writes.
    int v = 0;
    sd_bus_message_read_basic(m, 'b', &v);
    out = v ? "true" : "false";
  } else if (sig == "as") {
    // The read returns 0 at the end of the array, which ends the loop. An array with one element
    // gives that element without a separator.
    sd_bus_message_enter_container(m, 'a', "s");
    const char* s = nullptr;
    while (sd_bus_message_read_basic(m, 's', &s) > 0) out += out.empty() ? s : std::string("|") + s;
    sd_bus_message_exit_container(m);
  } else {
    // The contents must be consumed before the container can be left, so an unsupported type is
    // skipped. It shows up as its signature, for instance "<a{sv}>".
    sd_bus_message_skip(m, contents);
    out = "<" + sig + ">";
  }
  sd_bus_message_exit_container(m);
  return out;
}

// Runs the service and its client on one thread. A blocking call to the service would wait for an
// answer that this same thread has to produce, so the helpers send asynchronously and then turn
// the loop with run() until the reply callback has fired.
class MprisTest : public PlaybackTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because it provides mainWindow, which the service needs at its
    // start.
    PlaybackTest::SetUp();
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    // Set before the service starts, so that what it reports while starting is caught. The view is
    // copied into a string, as it need not outlive the call.
    setReportSink([this](std::u16string_view m) { reports.emplace_back(m); });
    ASSERT_TRUE(startMediaRemote(mainWindow));
    ASSERT_GE(sd_bus_open_user(&client), 0);
    // No slot is asked for, so the match lives as long as the client's connection. The callback
    // gets the fixture as its user data.
    sd_bus_match_signal(client, nullptr, nullptr, kPath, "org.freedesktop.DBus.Properties",
                        "PropertiesChanged", &MprisTest::onChanged, this);
  }
  void TearDown() override {
    // The service stops before the published state is reset. That state is shared by the whole
    // process: left as it was, it would break tests such as FixedProperties, which expect nothing
    // to be published.
    stopMediaRemote();
    publishPlayback(PublishedPlayback{});
    // client is still null when SetUp failed before it opened the connection.
    if (client) sd_bus_flush_close_unref(client);
    // The sink captures this and must not outlive the fixture.
    setReportSink(nullptr);
    PlaybackTest::TearDown();
  }

  // Runs both ends until `done`.
  bool run(const std::function<bool()>& done) {
    // pumpUntil turns the program's loop and with it the service; the predicate drains the
    // client's side before each look at done. sd_bus_process returns a positive number while it
    // made progress, so the inner loop ends when nothing is left to do or on an error.
    return pumpUntil([&] {
      while (sd_bus_process(client, nullptr) > 0) {
      }
      return done();
    });
  }

  // Lives on the stack of the caller, and the callback writes into it through a pointer. The
  // caller must therefore wait for done before it returns, and it owns the reference in message.
  struct Reply {
    bool done = false;
    bool error = false;
    sd_bus_message* message = nullptr;
  };
  static int onReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* r = static_cast<Reply*>(userdata);
    // Error replies set done as well, so a refused call ends the wait and does not hang it.
    r->done = true;
    r->error = sd_bus_message_is_method_error(m, nullptr);
    // sd-bus drops its own reference after the callback, so one is taken here to read the message
    // later.
    r->message = sd_bus_message_ref(m);
    return 0;
  }
  // Collects only the names of the changed properties; tests fetch the values with property(). The
  // set grows over several signals, so a test that wants the effect of one step clears it first.
  static int onChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<MprisTest*>(userdata);
    const char* iface = nullptr;
    // The interface name is read to move on to the dictionary behind it; its value is not checked.
    sd_bus_message_read(m, "s", &iface);
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* name = nullptr;
      sd_bus_message_read(m, "s", &name);
      self->changedProperties.insert(name);
      // The value has to be skipped before the entry can be left, and the entry has to be left
      // before the next one can be entered.
      sd_bus_message_skip(m, "v");
      sd_bus_message_exit_container(m);
    }
    return 0;
  }

  // Calls a method without arguments; true when it answered without error.
  bool call(const char* iface, const char* method) {
    Reply r;
    // The last argument is the empty signature: the message carries no arguments at all, which a
    // method that needs one answers with an error.
    sd_bus_call_method_async(client, nullptr, kName, kPath, iface, method, &MprisTest::onReply, &r, "");
    const bool answered = run([&] { return r.done; });
    if (r.message) sd_bus_message_unref(r.message);
    return answered && !r.error;
  }

  // Asks with the standard Properties.Get call and returns the value as readVariant writes it.
  // "<error>" stands for a refusal or a missing answer, so a comparison with the expected text
  // fails visibly.
  std::string property(const char* iface, const char* name) {
    Reply r;
    sd_bus_call_method_async(client, nullptr, kName, kPath, "org.freedesktop.DBus.Properties", "Get",
                             &MprisTest::onReply, &r, "ss", iface, name);
    if (!run([&] { return r.done; }) || r.error) {
      if (r.message) sd_bus_message_unref(r.message);
      return "<error>";
    }
    const std::string v = readVariant(r.message);
    sd_bus_message_unref(r.message);
    return v;
  }

  std::map<std::string, std::string> metadata() {
    Reply r;
    sd_bus_call_method_async(client, nullptr, kName, kPath, "org.freedesktop.DBus.Properties", "Get",
                             &MprisTest::onReply, &r, "ss", kPlayer, "Metadata");
    std::map<std::string, std::string> out;
    if (!run([&] { return r.done; }) || r.error) return out;
    // The dictionary is opened by hand because readVariant does not unpack a{sv}. Only the value
    // of each entry goes through it.
    sd_bus_message_enter_container(r.message, 'v', "a{sv}");
    sd_bus_message_enter_container(r.message, 'a', "{sv}");
    while (sd_bus_message_enter_container(r.message, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(r.message, "s", &key);
      // The map copies the key, which otherwise points into the message released below.
      out[key] = readVariant(r.message);
      sd_bus_message_exit_container(r.message);
    }
    sd_bus_message_unref(r.message);
    return out;
  }

  PrivateBus bus;
  sd_bus* client = nullptr;
  std::vector<std::u16string> reports;
  std::set<std::string> changedProperties;
};

// Play, Pause and Stop do not post the toggle 101 but a wish, which resolveRemoteRequest later
// weighs against the player's state. Stop posts the same wish as Pause.
TEST_F(MprisTest, MethodsPostCommandsToTheMainWindow) {
  struct Case {
    const char* method;
    WPARAM posted;
  } cases[] = {
      {"PlayPause", 101},
      {"Next", 102},
      {"Previous", 103},
      {"Play", kCmdRemotePlayWanted},
      {"Pause", kCmdRemotePauseWanted},
      {"Stop", kCmdRemotePauseWanted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    commands.clear();
    ASSERT_TRUE(call(kPlayer, c.method));
    // The reply only shows that the service has answered; the posted command reaches the window
    // when the loop runs.
    ws.runUntilIdle();
    EXPECT_EQ(commandIds(), (std::vector<WPARAM>{c.posted}));
  }
  commands.clear();
  // call() sends no arguments, so Seek is refused as malformed and must not post a command.
  EXPECT_TRUE(call(kPlayer, "Seek") == false);  // needs its argument
  ws.runUntilIdle();
  EXPECT_TRUE(commands.empty());
}

// Only a toggle exists, so a wish becomes 101 just when the state differs from it. Play while
// paused gives 101; Play while already playing gives 0, since the toggle would pause the track.
// Ids that are not such wishes, like 101 itself and 302, also give 0.
TEST_F(MprisTest, PlayAndPauseToggleOnlyWhenTheStateMustChange) {
  struct Case {
    WPARAM request;
    bool paused;
    WPARAM result;
  } cases[] = {
      {kCmdRemotePlayWanted, true, 101},
      {kCmdRemotePlayWanted, false, 0},
      {kCmdRemotePauseWanted, false, 101},
      {kCmdRemotePauseWanted, true, 0},
      {101, true, 0},
      {302, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumo::resolveRemoteRequest(c.request, c.paused), c.result)
        << c.request << " paused=" << c.paused;
  }
}

TEST_F(MprisTest, RaiseAndQuit) {
  // Cleared first so that the check below can only pass if Raise itself brought the window
  // forward.
  ws.setForegroundWindow(nullptr);
  ASSERT_TRUE(call(kRoot, "Raise"));
  EXPECT_EQ(ws.foregroundWindow(), mainWindow);
  ASSERT_TRUE(call(kRoot, "Quit"));
  // Raise has taken effect by the time its reply is in, while the close request is counted after
  // the loop has run.
  ws.runUntilIdle();
  EXPECT_EQ(closeRequests, 1);
}

TEST_F(MprisTest, FixedProperties) {
  const std::pair<const char*, const char*> root[] = {
      {"Identity", "Lumo"}, {"CanQuit", "true"}, {"CanRaise", "true"}, {"HasTrackList", "false"}};
  for (const auto& [name, value] : root) EXPECT_EQ(property(kRoot, name), value) << name;
  // Nothing published yet: nothing can be done but control.
  const std::pair<const char*, const char*> player[] = {
      {"CanGoNext", "false"}, {"CanGoPrevious", "false"}, {"CanPlay", "false"},
      {"CanPause", "false"},  {"CanControl", "true"},     {"CanSeek", "false"},
      {"PlaybackStatus", "Stopped"},
  };
  for (const auto& [name, value] : player) EXPECT_EQ(property(kPlayer, name), value) << name;
  auto md = metadata();
  EXPECT_EQ(md["mpris:trackid"], "/org/mpris/MediaPlayer2/TrackList/NoTrack");
  // count is used here because operator[] would add the missing key and return an empty string,
  // which hides the difference between absent and empty.
  EXPECT_EQ(md.count("xesam:title"), 0u);
}

TEST_F(MprisTest, PublishedStateAndChangeSignals) {
  PublishedPlayback p;
  p.status = PublishedStatus::Playing;
  p.title = u"Sunrise \u00e9t\u00e9";
  p.artist = u"Ann";
  // D-Bus strings must be valid UTF-8, and a lone surrogate has no such form. It is sent as
  // U+FFFD, the bytes EF BF BD expected below.
  p.album = std::u16string(u"Bad ") + char16_t(0xDC81);  // an undecodable byte of a name
  p.lengthSec = 215;
  p.positionSec = 42;
  p.artPath = u"\\home\\ann\\Music\\A B\\cover.jpg";
  p.volume = 40;
  p.trackNumber = 7;
  p.trackPath = u"\\home\\ann\\Music\\A B\\01 Sunrise.mp3";
  p.canPlay = p.canPause = p.canGoNext = p.canGoPrevious = p.canSeek = true;
  publishPlayback(p);
  ASSERT_TRUE(run([&] { return changedProperties.count("Metadata") > 0; }));
  // The set is compared as a whole, so a property announced without a change fails the test too.
  // Position is absent although it went to 42.
  EXPECT_EQ(changedProperties,
            (std::set<std::string>{"PlaybackStatus", "Metadata", "Volume", "CanPlay", "CanPause", "CanGoNext",
                                   "CanGoPrevious", "CanSeek"}));
  for (const char* can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"}) {
    EXPECT_EQ(property(kPlayer, can), "true") << can;
  }

  EXPECT_EQ(property(kPlayer, "PlaybackStatus"), "Playing");
  // MPRIS counts time in microseconds and volume from 0 to 1: 42 s become 42000000, and 40 percent
  // become 0.4.
  EXPECT_EQ(property(kPlayer, "Position"), "42000000");
  EXPECT_EQ(property(kPlayer, "Volume"), "0.400000");
  auto md = metadata();
  EXPECT_EQ(md["xesam:title"], "Sunrise \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(md["xesam:artist"], "Ann");
  EXPECT_EQ(md["xesam:album"], "Bad \xEF\xBF\xBD");
  EXPECT_EQ(md["mpris:length"], "215000000");
  // The track number is the last part of the object path. SetPosition hands this id back, which
  // lets the service tell the current track from another one.
  EXPECT_EQ(md["mpris:trackid"], "/org/mpris/MediaPlayer2/lumo/track/7");
  // The program's backslashes become slashes and each space becomes %20, while the slashes between
  // the parts stay unescaped.
  EXPECT_EQ(md["mpris:artUrl"], "file:///home/ann/Music/A%20B/cover.jpg");
  EXPECT_EQ(md["xesam:url"], "file:///home/ann/Music/A%20B/01%20Sunrise.mp3");

  // Only what changed is announced; the position never is.
  changedProperties.clear();
  p.status = PublishedStatus::Paused;
  // Changed together with the status, to show that a new position does not get into the signal.
  p.positionSec = 50;
  publishPlayback(p);
  ASSERT_TRUE(run([&] { return !changedProperties.empty(); }));
  EXPECT_EQ(changedProperties, (std::set<std::string>{"PlaybackStatus"}));
}

// Seek is relative, SetPosition absolute and only for the current track
// inside its length; both become commands in milliseconds, nothing while
// the track cannot seek.
TEST_F(MprisTest, SeeksBecomeCommands) {
  PublishedPlayback p;
  p.status = PublishedStatus::Playing;
  p.trackNumber = 3;
  p.lengthSec = 200;
  p.canSeek = true;
  const std::string track = "/org/mpris/MediaPlayer2/lumo/track/3";
  struct Case {
    const char* what;
    bool setPosition;
    std::string trackId;
    int64_t us;
    bool canSeek;
    WPARAM command;  // 0 = none
    LPARAM ms;
  };
  // Requests come in microseconds and leave in milliseconds: -3500000 becomes -3500. The track is
  // 200 s long, so 200000000 is still accepted as its very end and 200000001 is not.
  const Case cases[] = {
      {"seek forward", false, "", 5000000, true, kCmdRemoteSeekBy, 5000},
      {"seek back", false, "", -3500000, true, kCmdRemoteSeekBy, -3500},
      {"seek while nothing can seek", false, "", 5000000, false, 0, 0},
      {"set position", true, track, 30000000, true, kCmdRemoteSetPosition, 30000},
      {"set position at the end", true, track, 200000000, true, kCmdRemoteSetPosition, 200000},
      {"set position past the end", true, track, 200000001, true, 0, 0},
      {"set a negative position", true, track, -1, true, 0, 0},
      {"set position of another track", true, "/org/mpris/MediaPlayer2/lumo/track/2", 1000000, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.canSeek = c.canSeek;
    // Published again in each round, because canSeek differs between the cases and the service
    // goes by the published state.
    publishPlayback(p);
    commands.clear();
    Reply r;
    if (c.setPosition) {
      // "ox" is an object path followed by a 64-bit integer; Seek takes the integer alone.
      sd_bus_call_method_async(client, nullptr, kName, kPath, kPlayer, "SetPosition", &MprisTest::onReply, &r,
                               "ox", c.trackId.c_str(), c.us);
    } else {
      sd_bus_call_method_async(client, nullptr, kName, kPath, kPlayer, "Seek", &MprisTest::onReply, &r, "x",
                               c.us);
    }
    ASSERT_TRUE(run([&] { return r.done; }));
    // A request that is ignored is still answered without an error, so only the absence of a
    // command shows that nothing happened.
    EXPECT_FALSE(r.error);
    sd_bus_message_unref(r.message);
    ws.runUntilIdle();
    if (c.command == 0) {
      EXPECT_TRUE(commands.empty());
    } else {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].first, c.command);
      EXPECT_EQ(commands[0].second, c.ms);
    }
  }
}

TEST_F(MprisTest, AJumpSendsSeeked) {
  // No position in this test is negative, so -1 means that no signal has arrived yet.
  int64_t seekedTo = -1;
  sd_bus_match_signal(
      client, nullptr, nullptr, kPath, kPlayer, "Seeked",
      [](sd_bus_message* m, void* userdata, sd_bus_error*) {
        sd_bus_message_read(m, "x", static_cast<int64_t*>(userdata));
        return 0;
      },
      &seekedTo);
  PublishedPlayback p;
  p.trackNumber = 1;
  p.positionSec = 10;
  publishPlayback(p);
  p.positionSec = 11;  // playing on: no signal
  publishPlayback(p);
  p.positionSec = 95;
  // The seek number goes up along with the position, which sets this publication apart from the
  // step from 10 to 11 above.
  p.seekNumber = 1;
  publishPlayback(p);
  ASSERT_TRUE(run([&] { return seekedTo >= 0; }));
  EXPECT_EQ(seekedTo, 95000000);
}

// Between the published updates the position comes from the player, to
// the microsecond; with nothing open it is the published one.
TEST_F(MprisTest, PositionComesFromThePlayerWhileATrackIsOpen) {
  // The source answers in microseconds and is passed on unchanged, while the published position is
  // in seconds and is multiplied.
  setPositionSource([] { return int64_t{12345678}; });
  PublishedPlayback p;
  p.positionSec = 3;
  publishPlayback(p);
  EXPECT_EQ(property(kPlayer, "Position"), "3000000");
  // A track number other than 0 is what counts as an open track here. With 0, the answer above was
  // the published 3 s and the source was passed over.
  p.trackNumber = 1;
  publishPlayback(p);
  EXPECT_EQ(property(kPlayer, "Position"), "12345678");
  // The source is shared by the whole process and would otherwise answer in later tests.
  setPositionSource(nullptr);
}

// The writable properties become commands: the volume in percent, the
// loop status as the repeat toggle's state, shuffle on or off. A loop
// status MPRIS does not name is refused and posts nothing.
TEST_F(MprisTest, SettingPropertiesPostsCommands) {
  struct Case {
    const char* property;
    char type;  // 'd', 's' or 'b'
    double number;
    const char* text;
    WPARAM command;  // 0: refused
    LPARAM value;
  } cases[] = {
      {"Volume", 'd', 0.5, nullptr, kCmdRemoteSetVolume, 50},
      {"Volume", 'd', 1.0, nullptr, kCmdRemoteSetVolume, 100},
      {"Volume", 'd', 0.0, nullptr, kCmdRemoteSetVolume, 0},
      {"Volume", 'd', 1.7, nullptr, kCmdRemoteSetVolume, 100},
      {"Volume", 'd', -0.2, nullptr, kCmdRemoteSetVolume, 0},
      {"Volume", 'd', 0.333, nullptr, kCmdRemoteSetVolume, 33},
      {"LoopStatus", 's', 0, "None", kCmdRemoteSetRepeat, 0},
      {"LoopStatus", 's', 0, "Playlist", kCmdRemoteSetRepeat, 1},
      {"LoopStatus", 's', 0, "Track", kCmdRemoteSetRepeat, 2},
      {"LoopStatus", 's', 0, "track", 0, 0},
      {"LoopStatus", 's', 0, "", 0, 0},
      {"Shuffle", 'b', 1, nullptr, kCmdRemoteSetShuffle, 1},
      {"Shuffle", 'b', 0, nullptr, kCmdRemoteSetShuffle, 0},
  };
  // Volumes outside 0 to 1 are clamped and not refused: 1.7 gives 100 and -0.2 gives 0. Loop names
  // must match exactly, so "track" is refused where "Track" gives 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + (c.text ? c.text : std::to_string(c.number)));
    commands.clear();
    Reply r;
    // The container's signature must be a string, so the type letter gets a terminator.
    const char contents[2] = {c.type, 0};
    sd_bus_message* m = nullptr;
    ASSERT_GE(sd_bus_message_new_method_call(client, &m, kName, kPath, "org.freedesktop.DBus.Properties", "Set"), 0);
    sd_bus_message_append(m, "ss", kPlayer, c.property);
    sd_bus_message_open_container(m, 'v', contents);
    // append_basic takes the address of a number, but for a string it takes the char pointer
    // itself.
    if (c.type == 'd') sd_bus_message_append_basic(m, 'd', &c.number);
    if (c.type == 's') sd_bus_message_append_basic(m, 's', c.text);
    // sd-bus reads a boolean through a pointer to int, so the number from the table is turned into
    // one.
    const int flag = c.number != 0;
    if (c.type == 'b') sd_bus_message_append_basic(m, 'b', &flag);
    sd_bus_message_close_container(m);
    sd_bus_call_async(client, nullptr, m, &MprisTest::onReply, &r, 0);
    // The pending call holds its own reference, so this one can go before the reply has arrived.
    sd_bus_message_unref(m);
    ASSERT_TRUE(run([&] { return r.done; }));
    // Unlike an ignored seek, a refused property value is answered with an error.
    EXPECT_EQ(r.error, c.command == 0);
    if (r.message) sd_bus_message_unref(r.message);
    ws.runUntilIdle();
    if (c.command == 0) {
      EXPECT_TRUE(commands.empty());
      continue;
    }
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, c.command);
    EXPECT_EQ(commands[0].second, c.value);
  }
}

// The repeat and shuffle toggles as MPRIS names them, announced when they
// change.
TEST_F(MprisTest, LoopStatusAndShuffleFollowTheToggles) {
  EXPECT_EQ(property(kPlayer, "LoopStatus"), "None");
  EXPECT_EQ(property(kPlayer, "Shuffle"), "false");
  PublishedPlayback p;
  // The modes run 1, 2, 0 so that each round changes the loop status, which starts at 0. A round
  // that repeated the current mode would send no signal, and the wait would fail.
  for (const auto& [mode, name] : {std::pair{1, "Playlist"}, {2, "Track"}, {0, "None"}}) {
    changedProperties.clear();
    p.repeatMode = static_cast<uint8_t>(mode);
    p.shuffle = mode == 2;
    publishPlayback(p);
    ASSERT_TRUE(run([&] { return changedProperties.count("LoopStatus") > 0; }));
    EXPECT_EQ(property(kPlayer, "LoopStatus"), name);
    EXPECT_EQ(property(kPlayer, "Shuffle"), mode == 2 ? "true" : "false");
  }
  // The set holds the last round only, as each round clears it. Going from mode 2 to 0 also
  // switched shuffle off, so both names appear.
  EXPECT_EQ(changedProperties, (std::set<std::string>{"LoopStatus", "Shuffle"}));
}

TEST_F(MprisTest, NameTakenMeansRunningWithout) {
  // SetUp has already started the service, so it must give up the name before the client can take
  // it.
  stopMediaRemote();
  // The bus releases the name of the closed connection in its own time.
  ASSERT_TRUE(run([&] { return sd_bus_request_name(client, kName, 0) >= 0; }));
  // Drops earlier messages, so that the count below covers the failed start alone.
  reports.clear();
  EXPECT_FALSE(startMediaRemote(mainWindow));
  ASSERT_EQ(reports.size(), 1u);
  // rfind with position 0 tests whether the text begins with this prefix; what follows the prefix
  // is left open.
  EXPECT_EQ(reports[0].rfind(u"MPRIS: cannot publish", 0), 0u);
}

// Uses plain TEST, as the fixture would start a bus and insist on a running service.
TEST(MprisWithoutBus, OneLineAndNoService) {
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before the variable is set, because setenv may invalidate the pointer that getenv
  // returned.
  const std::string saved = old ? old : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumo-test-bus", 1);
  std::vector<std::u16string> reports;
  setReportSink([&](std::u16string_view m) { reports.emplace_back(m); });
  EXPECT_FALSE(startMediaRemote(nullptr));
  // The sink refers to the local vector and must be gone before the test ends.
  setReportSink(nullptr);
  // A variable that was not set before is removed again and not left empty, since the two are
  // different states for later readers.
  if (old) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind(u"MPRIS: no session bus", 0), 0u);
}

}  // namespace
}  // namespace lumo::test
