// mirn-convert as the tests of a stopped run start it: MIRN_CONVERT_SIGNAL_AFTER
// ("20", or "20,1" for a signal other than SIGINT) makes the run send itself
// that signal after so many outputs, so that a real signal stops it at a known
// point. The shipped program has no such variable.
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "convert/command_line.h"
#include "convert/signals.h"

int main(int argc, char** argv) {
  if (const char* after = std::getenv("MIRN_CONVERT_SIGNAL_AFTER")) {
    const char* comma = std::strchr(after, ',');
    ArmTestStop(size_t(std::atoll(after)), comma ? std::atoi(comma + 1) : SIGINT);
  }
  return RunCommandLine(argc, argv);
}
