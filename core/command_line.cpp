// Start-up argument rules: the program name is skipped with one separator after
// it, and the rest is the argument, quoted or not.
#include "core/command_line.h"

#include <cstring>

namespace {

const char* SkipProgramName(const char* p) {
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (!*p) return p;
    ++p;                    // the closing quote
    return *p ? p + 1 : p;  // and the one character after it
  }
  while (*p == ' ') ++p;
  while (*p && *p != ' ') ++p;
  return *p ? p + 1 : p;
}

}  // namespace

bool ExtractArgument(const char* commandLine, char* out) {
  std::memset(out, 0, kPathBytes);
  const char* start = SkipProgramName(commandLine);
  const char* end;
  if (*start == '"') {
    ++start;
    end = std::strchr(start, '"');
    if (!end) end = start + std::strlen(start);
  } else {
    end = start + std::strlen(start);
  }
  const size_t length = size_t(end - start);
  if (length == 0 || length > kMaxPathChars) return false;
  std::memcpy(out, start, length);
  return true;
}
