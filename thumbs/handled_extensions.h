// The file extensions whose files get Mirn's thumbnails: every form's and
// container's, and the screen files' own .scr and .$c.
#ifndef MIRN_THUMBS_HANDLED_EXTENSIONS_H
#define MIRN_THUMBS_HANDLED_EXTENSIONS_H

#include <cstddef>

constexpr size_t kExtensionBytes = 16;
constexpr size_t kMostHandledExtensions = 64;

struct HandledExtensions {
  size_t count;
  char names[kMostHandledExtensions][kExtensionBytes];  // lower case, without the dot
};

// Each extension once, in the order the tables give them.
void ListHandledExtensions(HandledExtensions* out);

#endif
