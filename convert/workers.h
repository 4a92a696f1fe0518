// The workers: each takes the next input from the plan, or the next archive
// member another worker has read, and converts it.
#ifndef MIRN_CONVERT_WORKERS_H
#define MIRN_CONVERT_WORKERS_H

#include "convert/run_state.h"

// One worker's life: until no input and no member is left, or the run stops.
void Work(Run* run);

#endif
