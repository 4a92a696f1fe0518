// The names that more than one input claims for its outputs, settled.
#ifndef MIRN_CONVERT_CLAIMS_H
#define MIRN_CONVERT_CLAIMS_H

#include "convert/run_state.h"

// Settles every name claimed more than once: the first claimant by the rule
// of claims.cpp keeps it, and each later one is named after its whole input.
// An input that shares a name but holds no screen claims nothing: it is read
// here to know.
void SettleClaims(Run* run);

#endif
