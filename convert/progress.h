// What a run prints while it goes: the lines of finished jobs in input order,
// the progress bar on a terminal, and the summary at the end.
#ifndef MIRN_CONVERT_PROGRESS_H
#define MIRN_CONVERT_PROGRESS_H

#include <chrono>
#include <cstddef>

#include "convert/run_state.h"

using Clock = std::chrono::steady_clock;

struct Printer {
  Run* run;
  Clock::time_point start;
  bool showProgress;
  size_t printed = 0;            // jobs whose lines are out
  Clock::time_point drawn = {};  // the bar's last drawing
};

// Prints as jobs finish, until every one has or the run stops; then the lines
// of the jobs a stop left unfinished, and clears the bar. Called on the thread
// that made the workers, which it does not join.
void PrintWhileRunning(Printer* printer);
void PrintTheRest(Printer* printer);

// Whether the bar is drawn now, last drawn at drawn: at most once in each
// redraw interval, however many lines go out between (a line clears the bar,
// and it stays cleared until the interval has passed).
bool IsRedrawDue(Clock::time_point now, Clock::time_point drawn);

// The summary line of the counts.
void PrintSummary(const Run& run, double seconds);

#endif
