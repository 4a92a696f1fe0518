// Extension matching without the locale: extensions are ASCII.
#include "core/extension.h"

#include <cstring>

const char* ExtensionOf(const char* name) {
  // Read backwards, from where the answer lies: each of a folder's thousands
  // of names is asked about many times.
  const char* const end = name + std::strlen(name);
  for (const char* p = end; p != name;) {
    --p;
    if (*p == '.') return p + 1;
    if (*p == '\\' || *p == '/' || *p == ':') break;
  }
  return end;
}

namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool HasExtensionIn(const char* name, const char* extensions) {
  if (!name) return false;
  const char* extension = ExtensionOf(name);
  return ExtensionIsIn(extension, std::strlen(extension), extensions);
}

bool ExtensionIsIn(const char* extension, size_t length, const char* extensions) {
  if (!extensions || length == 0) return false;
  for (const char* p = extensions; *p;) {
    size_t n = 0;
    while (p[n] && p[n] != ';') ++n;
    if (n == length) {
      size_t i = 0;
      while (i < n && Lower(extension[i]) == p[i]) ++i;
      if (i == n) return true;
    }
    p += n + (p[n] == ';' ? 1 : 0);
  }
  return false;
}
