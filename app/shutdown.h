// The shutdown sequence: resume state, the player, the remote routes, the
// shared reader, the media-library files and the display, in that order.
// The close and destroy handlers run it, and so does a start-up that
// failed part-way: every step skips what was never made, so one sequence
// serves both paths.
//
// UI thread only.
#pragma once

namespace lumo {

// Runs the sequence at most once per process; later calls do nothing.
void runShutdown();

// Whether start-up went through to its end. Until it has, a step that
// saves state (the resume state) skips, so a start that failed never
// overwrites what the last run saved.
void noteStartupFinished();
bool startupFinished();

}  // namespace lumo
