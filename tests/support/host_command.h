// Runs a command of the host system and gives back what it printed; the native
// tests read back with ImageMagick this way.
#ifndef MIRN_TESTS_SUPPORT_HOST_COMMAND_H
#define MIRN_TESTS_SUPPORT_HOST_COMMAND_H

#include <cstdio>
#include <string>

namespace ref {

inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace ref

#endif
