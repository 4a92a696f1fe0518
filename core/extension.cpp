// Extension matching without the locale: extensions are ASCII.
#include "core/extension.h"

#include <cstring>

const char* ExtensionOf(const char* name) {
  const char* extension = "";
  for (const char* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') extension = "";
    if (*p == '.') extension = p + 1;
  }
  return extension;
}

namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool HasExtensionIn(const char* name, const char* extensions) {
  if (!name || !extensions) return false;
  const char* extension = ExtensionOf(name);
  const size_t length = std::strlen(extension);
  if (length == 0) return false;
  for (const char* p = extensions; *p;) {
    const char* end = std::strchr(p, ';');
    const size_t n = end ? size_t(end - p) : std::strlen(p);
    if (n == length) {
      size_t i = 0;
      while (i < n && Lower(extension[i]) == p[i]) ++i;
      if (i == n) return true;
    }
    p += n + (end ? 1 : 0);
  }
  return false;
}
