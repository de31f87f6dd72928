// The animation tick (timer 1029) rests while nothing moves.
//
// The tick redraws the current screen every 45 ms. A tick that presents
// nothing new (its frame equals the one shown) and steps nothing that
// moves (the fades, the charging pulse, the version line's drift, a
// scroll's momentum or bounce) leaves the screen at rest: the next tick
// would draw the same frame again, so the timer is parked (it keeps its
// 45 ms schedule, window_system.h). Anything that may change what the
// screen shows wakes it: every message the main window handles but the
// clock's timer, which wakes it only when the clock text changes, and a
// battery report of the power watcher. The first tick after a wake comes
// at the moment of the schedule at which a tick that never rests would
// have come, so every frame presented is the frame the always-running
// tick would have presented then.
//
// UI thread, except wakeAnimationTick (any thread).
#pragma once

namespace lumo {

// Timer 1029's tick: the redraw, the momentum step, then the rest rule.
void animationTimerTick();

// Unparks the tick (when it is set and resting).
void wakeAnimationTick();

// Whether the tick may rest (default true). Off, the tick redraws every
// 45 ms as long as it is set (the comparison of the frame-equality test).
void setAnimationTickRests(bool rests);

}  // namespace lumo
