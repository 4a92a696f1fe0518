// Temporary names, read back.
#include "convert/temp_names.h"

#include <climits>

namespace {

constexpr size_t kMostProcessDigits = 10;

bool IsNameLetter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

int64_t TempNameProcess(const std::string& name) {
  const size_t prefix = sizeof kTempPrefix - 1;
  if (name.compare(0, prefix, kTempPrefix) != 0) return 0;
  size_t i = prefix;
  uint64_t process = 0;
  while (i < name.size() && i - prefix < kMostProcessDigits && name[i] >= '0' && name[i] <= '9')
    process = process * 10 + uint64_t(name[i++] - '0');
  if (i == prefix || i + 1 >= name.size() || name[i] != '-') return 0;
  for (size_t j = i + 1; j < name.size(); ++j)
    if (!IsNameLetter(name[j])) return 0;
  if (process == 0 || process > uint64_t(INT_MAX)) return 0;
  return int64_t(process);
}
