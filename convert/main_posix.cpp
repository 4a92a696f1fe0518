// mirn-convert: converts Spectrum screen files of every common form, and the
// screens in tapes, disks, snapshots and archives, to PNG, BMP or animated GIF,
// many at a time.
#include "convert/command_line.h"

int main(int argc, char** argv) {
  return RunCommandLine(argc, argv);
}
