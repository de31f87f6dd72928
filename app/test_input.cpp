/*
 * Turns a short text script of touches, key presses, pauses and snapshots into window messages of
 * a running instance. The sending side parses the whole script first, then writes each event back
 * as one line and sends it as its own control request, except for pauses, which it sleeps through
 * itself. The receiving side puts that line through the same parser, posts the messages to the
 * main window and dispatches them before it returns its result.
 */
#include "app/test_input.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/log.h"
#include "core/player_state.h"
#include "graphics/display.h"
#include "platform/display_backend.h"
#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// A position travels as two 16-bit halves of one LPARAM, so a larger value would be cut off by the
// casts in handleTestInput.
constexpr int32_t kMaxCoordinate = 0xFFFF;
constexpr int32_t kMaxKey = 0xFF;
// Ten minutes; a longer wait is refused as malformed.
constexpr int32_t kMaxWaitMs = 600000;
// The key bits of a release: previous state down, being released.
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000001u);

// The carriage return counts as blank so that a script with CRLF line ends, split at the line
// feed, parses like one without.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of `s`, removed from it.
std::string_view word(std::string_view& s) {
  s = trim(s);
  size_t n = 0;
  while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
  std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  return w;
}

// Takes the next word as a decimal number from 0 to max. The whole word must be consumed: "12x"
// stops the conversion early, "-5" converts but is below 0, and a value too large for int32_t
// gives an error code. *out is written only on success.
bool number(std::string_view& s, int32_t max, int32_t* out) {
  const std::string_view w = word(s);
  if (w.empty()) return false;
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  return ec == std::errc() && end == w.data() + w.size() && v >= 0 && v <= max && (*out = v, true);
}

// When this returns false, *error is set and *e may be partly filled.
bool parseEvent(std::string_view text, TestInputEvent* e, std::string* error) {
  std::string_view rest = text;
  const std::string_view name = word(rest);
  bool ok = false;
  if (name == "down" || name == "move" || name == "up") {
    e->kind = name == "down" ? TestInputEvent::Down : name == "move" ? TestInputEvent::Move : TestInputEvent::Up;
    ok = number(rest, kMaxCoordinate, &e->a) && number(rest, kMaxCoordinate, &e->b);
  } else if (name == "key") {
    e->kind = TestInputEvent::Key;
    ok = number(rest, kMaxKey, &e->a);
  } else if (name == "wait") {
    e->kind = TestInputEvent::Wait;
    ok = number(rest, kMaxWaitMs, &e->a);
  } else if (name == "snapshot") {
    e->kind = TestInputEvent::Snapshot;
    e->file = std::string(trim(rest));
    // The file name takes all the remaining text, inner blanks included, so nothing is left over
    // for the check below.
    rest = {};
    ok = !e->file.empty();
  } else {
    *error = "unknown event '" + std::string(text) + "' (down, move, up, key, wait, snapshot)";
    return false;
  }
  // Left-over words are an error too: "up 5 6 7" reads 5 and 6, then fails on the 7.
  if (!ok || !trim(rest).empty()) {
    *error = "malformed event '" + std::string(text) + "'";
    return false;
  }
  return true;
}

// How long the messages that follow an event (what it posted in turn, the
// timers it started) are dispatched before the request is answered.
constexpr uint32_t kFollowUpMs = 100;

// Dispatches what has been posted, as the message loop would; a quit
// message met here is posted again for the loop itself.
void dispatchPosted() {
  bool quit = false;
  windows().runPosted(kFollowUpMs, &quit);
  if (quit) PostQuitMessage(windows().quitCode());
}

}  // namespace

// Stops at the first bad event; *out then still holds the events before it.
bool parseTestInput(std::string_view script, std::vector<TestInputEvent>* out, std::string* error) {
  out->clear();
  while (!script.empty()) {
    size_t end = script.find_first_of(";\n");
    if (end == std::string_view::npos) end = script.size();
    const std::string_view text = trim(script.substr(0, end));
    // The last event may have no separator after it: for "up 1 2", end is 6 and end + 1 would lie
    // past the text, so the cut is held to its size.
    script.remove_prefix(std::min(end + 1, script.size()));
    if (text.empty()) continue;
    TestInputEvent e;
    if (!parseEvent(text, &e, error)) return false;
    out->push_back(std::move(e));
  }
  if (out->empty()) {
    *error = "no events";
    return false;
  }
  return true;
}

std::string testInputLine(const TestInputEvent& e) {
  switch (e.kind) {
    case TestInputEvent::Down: return "down " + std::to_string(e.a) + " " + std::to_string(e.b);
    case TestInputEvent::Move: return "move " + std::to_string(e.a) + " " + std::to_string(e.b);
    case TestInputEvent::Up: return "up " + std::to_string(e.a) + " " + std::to_string(e.b);
    case TestInputEvent::Key: return "key " + std::to_string(e.a);
    case TestInputEvent::Wait: return "wait " + std::to_string(e.a);
    case TestInputEvent::Snapshot: return "snapshot " + e.file;
  }
  return {};
}

// Returns 0 when every request succeeded, 1 when at least one failed, and 2 when the script does
// not parse, in which case nothing has been sent.
int sendTestInput(const std::string& runtimeFolder, std::string_view script) {
  std::vector<TestInputEvent> events;
  std::string error;
  if (!parseTestInput(script, &events, &error)) {
    std::fprintf(stderr, "lumo: --input: %s\n", error.c_str());
    return 2;
  }
  int code = 0;
  for (TestInputEvent& e : events) {
    if (e.kind == TestInputEvent::Wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(e.a));
      continue;
    }
    if (e.kind == TestInputEvent::Snapshot && e.file[0] != '/') {
      char cwd[4096];
      // The receiving process may run in another working folder, so a relative name is resolved
      // against the sender's before it is sent.
      if (::getcwd(cwd, sizeof cwd)) e.file = std::string(cwd) + "/" + e.file;
    }
    const std::string line = testInputLine(e);
    if (sendControlRequest(runtimeFolder, "input " + line, &error)) continue;
    std::fprintf(stderr, "lumo: --input: %s: %s\n", line.c_str(), error.c_str());
    code = 1;
    // An event that failed does not stop the rest (a release after a
    // failed snapshot still lifts the finger); an instance that cannot be
    // reached or takes no input would refuse every one of them.
    if (error == kNoRunningInstance || error == kTestInputOff || error == kNoAnswer) break;
  }
  return code;
}

bool handleTestInput(const ControlRequest& req) {
  std::string error;
  TestInputEvent e;
  auto fail = [&](const std::string& why) {
    if (req.fault) *req.fault = why;
    return false;
  };
  if (!parseEvent(req.text, &e, &error)) return fail(error);
  HWND w = playerState.mainWindow;
  if (!w) return fail("no main window");
  const LPARAM at = makeLParam(static_cast<uint16_t>(e.a), static_cast<uint16_t>(e.b));
  switch (e.kind) {
    case TestInputEvent::Down: PostMessage(w, WM_LBUTTONDOWN, 1, at); break;
    // The 1 is the left-button flag, which makes the move a drag; a release carries 0 because the
    // button is then up.
    case TestInputEvent::Move: PostMessage(w, WM_MOUSEMOVE, 1, at); break;
    case TestInputEvent::Up: PostMessage(w, WM_LBUTTONUP, 0, at); break;
    case TestInputEvent::Key:
      PostMessage(w, WM_KEYDOWN, static_cast<WPARAM>(e.a), 1);
      PostMessage(w, WM_KEYUP, static_cast<WPARAM>(e.a), kKeyUpBits);
      break;
    case TestInputEvent::Wait: return true;  // paced by the sender
    case TestInputEvent::Snapshot: break;
  }
  // This runs for a snapshot as well, so messages still waiting are handled before the picture is
  // written.
  dispatchPosted();
  if (e.kind != TestInputEvent::Snapshot) return true;
  if (!display.backend) return fail("no display is open");
  if (!display.backend->writeSnapshot(e.file, &error)) return fail(error);
  logLine(u"snapshot %hs", e.file.c_str());
  return true;
}

}  // namespace lumo
