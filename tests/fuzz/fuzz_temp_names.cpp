// Any file name as a temporary name of an earlier run: the process read off
// it must be the one a plain reading of ".mirn-convert-<digits>-<letters or
// digits>" gives, and never 0 for such a name nor anything else for another.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/temp_names.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The same rule, read from the other end: the letters after the last '-'
// first, then the digits before it.
long long PlainReading(const std::string& name) {
  const std::string prefix = ".mirn-convert-";
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  const size_t dash = name.rfind('-');
  if (dash <= prefix.size() - 1 || dash + 1 == name.size()) return 0;
  for (size_t i = dash + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!IsDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) return 0;
  }
  const std::string digits = name.substr(prefix.size(), dash - prefix.size());
  if (digits.empty() || digits.size() > 10) return 0;
  long long process = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return 0;
    process = process * 10 + (c - '0');
  }
  return process > INT_MAX ? 0 : process;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Half the inputs begin with the prefix, so that the rule past it is reached.
  std::string name(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1)) name = kTempPrefix + name.substr(1);
  MIRN_FUZZ_CHECK(TempNameProcess(name) == PlainReading(name));
  return 0;
}
