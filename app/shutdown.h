// The shutdown sequence: the resume state, the companion programs, the
// player, the power-manager requests, the power watcher, the telephony
// lines, the shared reader, the media-library file and the display, in
// that order. The close and destroy handlers of the main window run it,
// and so does a start-up that failed part-way: every step skips what was
// never made, so one sequence serves both paths.
//
// Every log line of the sequence is diagnostic ("DebugOn").
//
// UI thread only.
#pragma once

#include <functional>

namespace lumo {

// Runs the sequence at most once per process; later calls do nothing.
void runShutdown();
// Whether the sequence has run (or is running).
bool shutdownDone();

// Whether start-up went through to its end. Until it has, the resume state
// is not saved, so a start that failed never overwrites what the last run
// saved.
void noteStartupFinished();
bool startupFinished();

// Called in the last step, after the fade-out and before the display
// closes (the entry function writes the --snapshot file there, from the
// frame held when the sequence began). Empty: nothing.
void setBeforeDisplayCloses(std::function<void()> step);

// Back to the state before any run (tests).
void resetShutdown();

}  // namespace lumo
