// Prints the extensions that the thumbnail handler takes, one a line, without
// the dot: the installer offers Mirn in "Open with" for exactly these.
//
// Usage: list_extensions
#include <cstdio>

#include "thumbs/handled_extensions.h"

int main() {
  HandledExtensions extensions;
  ListHandledExtensions(&extensions);
  for (size_t i = 0; i < extensions.count; ++i) std::printf("%s\n", extensions.names[i]);
  return 0;
}
