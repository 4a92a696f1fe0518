// The plan, made before any worker starts: what each input is, which outputs
// it claims, and how claims on one name are settled.
#ifndef MIRN_CONVERT_PLAN_H
#define MIRN_CONVERT_PLAN_H

#include <vector>

#include "convert/inputs.h"
#include "convert/run_state.h"

// One job per input (one file named two ways is one input), each planned.
void PlanRun(const std::vector<InputFile>& files, Run* run);

#endif
