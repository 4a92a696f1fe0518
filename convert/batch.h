// The batch: which files a run converts, what each becomes and where, and the
// workers that do it. The command line is in main.cpp.
#ifndef MIRN_CONVERT_BATCH_H
#define MIRN_CONVERT_BATCH_H

#include <vector>

#include "convert/inputs.h"
#include "convert/options.h"
#include "convert/output_file.h"
#include "convert/screen_conversion.h"

// Converts every file; prints one line on stderr for each that fails or is
// skipped, in input order, and the progress and summary unless quiet. Files
// found in folders that hold no screen are passed over without a line and
// only counted. Returns the exit status: 0 when nothing was skipped or failed,
// 1 when anything was, kSignalStatusBase + the signal's number when a signal
// stopped the run (then without a summary).
int RunBatch(const std::vector<InputFile>& files, const ConvertOptions& options);

#endif
