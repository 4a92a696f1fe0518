// mirn-convert as the tests of a stopped run start it: MIRN_CONVERT_SIGNAL_AFTER
// ("20", or "20,1" for a signal other than SIGINT) makes the run send itself
// that signal after so many outputs, so that a real signal stops it at a known
// point; MIRN_CONVERT_TEMP_NAMES=<ms> writes every output under a temporary
// name held that long, as on a file system without unnamed files. The shipped
// program reads neither variable.
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "convert/command_line.h"
#include "convert/output_file.h"
#include "convert/signals.h"

int main(int argc, char** argv) {
  if (const char* after = std::getenv("MIRN_CONVERT_SIGNAL_AFTER")) {
    const char* comma = std::strchr(after, ',');
    ArmTestStop(size_t(std::atoll(after)), comma ? std::atoi(comma + 1) : SIGINT);
  }
  if (const char* pause = std::getenv("MIRN_CONVERT_TEMP_NAMES"))
    UseTempNamesForTest(std::atoi(pause));
  return RunCommandLine(argc, argv);
}
