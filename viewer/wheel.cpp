// Adding up wheel deltas into steps.
#include "viewer/wheel.h"

#include "core/settings.h"

int AddWheelTurn(WheelTurns* turns, int delta, bool zooming) {
  if (turns->zooming != zooming || (delta > 0) != (turns->delta > 0)) turns->delta = 0;
  turns->zooming = zooming;
  turns->delta += delta;
  const int steps = turns->delta / kWheelNotch;
  turns->delta -= steps * kWheelNotch;
  return steps;
}

int ZoomAfterWheel(int zoom, int steps) {
  int z = ZoomFactorOf(zoom) + steps;
  if (z < 1) z = 1;
  if (z > 3) z = 3;
  return z;
}
