// mirn-convert: converts Spectrum screen files of every common form, and the
// screens in tapes, disks, snapshots and archives, to PNG, BMP or animated GIF,
// many at a time.
#include <clocale>

#include "convert/command_line.h"

int main(int argc, char** argv) {
  // libarchive gives a member's name in the C library's character set, and in
  // the "C" locale a program starts in, a 7z's names (kept in UTF-16) have no
  // form: the names are kept in UTF-8, whatever locale the user runs in.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
  return RunCommandLine(argc, argv);
}
