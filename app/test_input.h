// The test input channel: pointer and key events sent to the running
// instance through its control socket, for tests that drive the real
// program from outside.
//
//   lumo --input='down X Y; move X Y; up X Y; key CODE; wait MS; snapshot FILE'
//
// X and Y are logical pixels of the system frame, as the display back ends
// report a finger; CODE a virtual-key code (a press and its release). Each
// event is one "input …" request, carried out by the running instance
// before it answers: the pointer and key messages are posted to the main
// window and dispatched, so they take the path of real input (the pointer
// preparation, mapPointer, the gestures). `wait` sleeps in the sending
// program, so the instance sees the events as far apart as a finger would
// make them (a press shorter than 51 ms is no tap). `snapshot FILE` saves
// the frame on screen at that point as a PNG, on every display.
//
// The running instance takes these only when it was started with
// --test-input; otherwise every request is refused with a clear error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance.h"

namespace lumo {

struct TestInputEvent {
  enum Kind { Down, Move, Up, Key, Wait, Snapshot } kind = Down;
  int32_t a = 0;  // x, the key code or the milliseconds
  int32_t b = 0;  // y
  std::string file;
};

// Splits the events at ';' (or line ends), ignoring blanks around them and
// empty ones. False with *error naming the event at fault.
bool parseTestInput(std::string_view script, std::vector<TestInputEvent>* out, std::string* error);

// The request text of one event (after "input ").
std::string testInputLine(const TestInputEvent& e);

// --input: sends the events to the instance in `runtimeFolder` (a native
// path) in order; FILE names are made absolute first. An event that fails
// is named in one line on stderr and the events after it are still sent;
// only an instance that cannot be reached or refuses test input ends the
// run early. Returns the exit code: 0, 1 when an event failed or was
// refused, 2 when the events do not parse (nothing is sent then).
int sendTestInput(const std::string& runtimeFolder, std::string_view script);

// The running instance's side: carries out one "input" request. False with
// *req.fault set when the event is malformed or failed.
bool handleTestInput(const platform::ControlRequest& req);

}  // namespace lumo
