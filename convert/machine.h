// What the system gives a run beside its files: the cores it may use, and the
// words for its errors.
#ifndef MIRN_CONVERT_MACHINE_H
#define MIRN_CONVERT_MACHINE_H

#include <string>

// The cores this process may run on, which a container, taskset or job object
// may make fewer than the machine has; at least 1, at most kMaxJobs.
int UsableCores();

// The system's own text for an error the converter was given (an errno, or on
// Windows a system error code kept as one of kSystemErrorBase and up).
std::string ErrorText(int error);

// Whether the error says that the disk or the user's share of it is full.
bool IsDiskFull(int error);

#endif
