// The mouse wheel's rule: its deltas are added up and give one step for every
// notch of 120, so that a precise touchpad's small deltas page once per notch too.
#ifndef MIRN_VIEWER_WHEEL_H
#define MIRN_VIEWER_WHEEL_H

constexpr int kWheelNotch = 120;

// What the turns so far add up to, for one use of the wheel (paging or zoom).
struct WheelTurns {
  int delta;
  bool zooming;  // the turns were made with Ctrl held
};

// Adds a turn (positive away from the user, as the system gives it) and
// returns the whole steps it completes: positive away, negative towards. A turn
// in the other direction, or for the other use, starts the count afresh.
int AddWheelTurn(WheelTurns* turns, int delta, bool zooming);

// The zoom after steps of the wheel: away from the user enlarges, up to 3;
// towards the user shrinks, down to 1.
int ZoomAfterWheel(int zoom, int steps);

#endif
