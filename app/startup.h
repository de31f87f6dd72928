// The start-up sequence, run from the main window's creation message.
#pragma once

#include <string>
#include <string_view>

namespace lumo {

// Returns true on success. On a fatal failure the error text has been
// logged and shown in a message box titled "Lumo".
[[nodiscard]] bool runStartup();

// Asked between the steps of start-up, before the message loop runs: when
// SIGTERM, SIGINT or SIGHUP has come, it takes the signal, logs and prints
// one line saying so, and returns true; start-up then stops in order, as
// after a failure but without a message box.
bool startupStopRequested();
// True once start-up has stopped that way: the run then ends in order, not
// as a failure.
bool startupStoppedBySignal();

// The first-show steps (timer 1032 after the focus returns, and the last
// step of start-up): the window is shown once, the screen drawn in full
// and faded in, and the power timers started.
void firstShow();

// The failure path: log the text, show it in the message box, return false.
bool startupFailure(std::u16string_view errorText);

// A folder path in the program's form: '/' separators (a path written by
// hand the system's way) become '\', and trailing separators go (the
// root stays "\").
std::u16string programFolderPath(std::u16string_view path);

// The parent of a library root: the text up to its last '\', or "\" when
// that is the first character (or there is none).
std::u16string parentFolder(std::u16string_view path);

}  // namespace lumo
