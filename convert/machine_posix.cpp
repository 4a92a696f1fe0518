// Cores and error texts on a POSIX system.
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "convert/machine.h"
#include "convert/options.h"

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  if (cores < 1) cores = int(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMaxJobs);
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool IsDiskFull(int error) {
  return error == ENOSPC || error == EDQUOT;
}
