// Names on Linux: any name is a file's, and letters A to Z are compared
// without their case, as the Windows build compares them.
#include "convert/file_names.h"

namespace {

unsigned char FoldedByte(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

}  // namespace

int CompareOutputNames(const std::string& a, const std::string& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = FoldedByte(a[i]), y = FoldedByte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool SameNameCharacter(uint32_t a, uint32_t b) {
  const auto fold = [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return fold(a) == fold(b);
}

std::string UsableFileName(const std::string& name) {
  return name;
}
