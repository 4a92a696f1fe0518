// Reading mirn-thumbnailer's arguments and its INPUT's URI.
#include "thumbs/linux/thumbnailer_command.h"

#include <cstring>

namespace {

constexpr char kSizeEquals[] = "--size=";
constexpr char kFileScheme[] = "file:";
constexpr char kLocalHost[] = "localhost";

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal whole number from 1, any larger than the largest side read as it.
bool ReadSide(const char* text, int* side) {
  if (!*text) return false;
  long long value = 0;
  for (const char* c = text; *c; ++c) {
    if (!IsAsciiDigit(*c)) return false;
    if (value <= kLargestThumbnailSide) value = value * 10 + (*c - '0');
  }
  if (value < 1) return false;
  *side = value > kLargestThumbnailSide ? kLargestThumbnailSide : int(value);
  return true;
}

ThumbnailerCommand UsageError(const std::string& problem) {
  ThumbnailerCommand command;
  command.action = ThumbnailerAction::kUsageError;
  command.problem = problem;
  return command;
}

// RFC 3986's scheme, then ':'.
bool HasScheme(const std::string& text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return false;
  size_t i = 1;
  while (i < text.size() && (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.'))
    ++i;
  return i < text.size() && text[i] == ':';
}

// start is lower case.
bool StartsWithNoCase(const std::string& text, const char* start) {
  const size_t length = std::strlen(start);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != start[i]) return false;
  }
  return true;
}

bool EqualsNoCase(const std::string& text, const char* lower) {
  return text.size() == std::strlen(lower) && StartsWithNoCase(text, lower);
}

int HexValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool DecodePercents(const std::string& text, size_t from, std::string* out) {
  out->clear();
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]), low = high < 0 ? -1 : HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    const char c = char(high * 16 + low);
    if (c == '/' || c == '\0') return false;
    out->push_back(c);
    i += 2;
  }
  return true;
}

}  // namespace

ThumbnailerCommand ReadThumbnailerCommand(int argc, const char* const* argv) {
  ThumbnailerCommand command;
  const char* operands[2] = {nullptr, nullptr};
  int operandCount = 0;
  bool sized = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* size = nullptr;
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      if (operandCount == 2) return UsageError(std::string("one file too many: ") + arg);
      operands[operandCount++] = arg;
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      command.action = ThumbnailerAction::kHelp;
      return command;
    } else if (std::strcmp(arg, "--version") == 0) {
      command.action = ThumbnailerAction::kVersion;
      return command;
    } else if (std::strcmp(arg, "-s") == 0 || std::strcmp(arg, "--size") == 0) {
      if (i + 1 == argc) return UsageError(std::string(arg) + " needs a size");
      size = argv[++i];
    } else if (std::strncmp(arg, kSizeEquals, sizeof kSizeEquals - 1) == 0) {
      size = arg + sizeof kSizeEquals - 1;
    } else if (arg[1] == 's') {
      size = arg + 2;
    } else {
      return UsageError(std::string("no option ") + arg);
    }
    if (size && !ReadSide(size, &command.side))
      return UsageError(std::string("the size is a whole number from 1, not \"") + size + "\"");
    sized = sized || size != nullptr;
  }
  if (!sized) return UsageError("no size (-s SIZE)");
  if (operandCount < 2) return UsageError(operandCount ? "no OUTPUT" : "no INPUT and OUTPUT");
  command.action = ThumbnailerAction::kDraw;
  command.input = operands[0];
  command.output = operands[1];
  return command;
}

bool PathOfInput(const std::string& input, std::string* path) {
  if (input.empty()) return false;
  if (input[0] == '/' || !HasScheme(input)) {
    *path = input;
    return true;
  }
  if (!StartsWithNoCase(input, kFileScheme) || input.size() == sizeof kFileScheme - 1 ||
      input[sizeof kFileScheme - 1] != '/')
    return false;
  if (input.find('#') != std::string::npos) return false;
  size_t start = sizeof kFileScheme - 1;
  // "file:///path" and "file:/path" name the path; "file://host/path" a host's.
  if (input.compare(start, 2, "//") == 0) {
    const size_t host = start + 2;
    const size_t slash = input.find('/', host);
    if (slash == std::string::npos) return false;
    const std::string name = input.substr(host, slash - host);
    if (!name.empty() && !EqualsNoCase(name, kLocalHost)) return false;
    start = slash;
  }
  return DecodePercents(input, start, path);
}
