// The device-name and wildcard rules, which only the Windows build follows but
// both build, so that they are tested natively too.
#include "convert/file_names.h"

#include <cstddef>
#include <vector>

#include "convert/inputs.h"

namespace {

constexpr char kDeviceWords[][4] = {"nul", "con", "prn", "aux"};
constexpr char kNumberedDeviceWords[][4] = {"com", "lpt"};
constexpr size_t kDeviceWordLetters = 3;
// A byte that is no UTF-8 is a character of its own, unlike any code point.
constexpr uint32_t kLoneByteBase = 0x110000;
constexpr char kAnyExtension[] = ".*";

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsWord(const std::string& text, const char* word) {
  for (size_t i = 0; i < kDeviceWordLetters; ++i)
    if (LowerAscii(text[i]) != word[i]) return false;
  return true;
}

// The code point at *at, stepping past it.
uint32_t NextCharacter(const std::string& text, size_t* at) {
  const unsigned char lead = static_cast<unsigned char>(text[*at]);
  const size_t length = Utf8SequenceLength(text, *at);
  if (length <= 1) {
    ++*at;
    return length == 1 ? lead : kLoneByteBase + lead;
  }
  uint32_t code = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i)
    code = (code << 6) | (static_cast<unsigned char>(text[*at + i]) & 0x3F);
  *at += length;
  return code;
}

std::vector<uint32_t> Characters(const std::string& text) {
  std::vector<uint32_t> characters;
  for (size_t at = 0; at < text.size();) characters.push_back(NextCharacter(text, &at));
  return characters;
}

// The usual match of '*' by going back to the last star met: linear in the
// name for each star of the pattern.
bool Matches(const std::vector<uint32_t>& pattern, const std::vector<uint32_t>& name) {
  size_t p = 0, n = 0;
  size_t star = SIZE_MAX, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || SameNameCharacter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != SIZE_MAX) {
      p = star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool IsDosDeviceName(const std::string& text) {
  if (text.size() == kDeviceWordLetters)
    for (const char* word : kDeviceWords)
      if (IsWord(text, word)) return true;
  if (text.size() == kDeviceWordLetters + 1 && text.back() >= '1' && text.back() <= '9')
    for (const char* word : kNumberedDeviceWords)
      if (IsWord(text, word)) return true;
  return false;
}

std::string AvoidDeviceName(const std::string& name) {
  size_t end = name.find('.');
  if (end == std::string::npos) end = name.size();
  while (end > 0 && name[end - 1] == ' ') --end;
  if (!IsDosDeviceName(name.substr(0, end))) return name;
  return name.substr(0, end) + "_" + name.substr(end);
}

bool HasWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
  if (Matches(Characters(pattern), Characters(name))) return true;
  const size_t tail = sizeof kAnyExtension - 1;
  return pattern.size() > tail &&
         pattern.compare(pattern.size() - tail, tail, kAnyExtension) == 0 &&
         name.find('.') == std::string::npos &&
         Matches(Characters(pattern.substr(0, pattern.size() - tail)), Characters(name));
}
