// Reading mirn-thumbnailer's arguments and its INPUT's URI.
#include "thumbs/linux/thumbnailer_command.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <system_error>

namespace {

constexpr char kSizeEquals[] = "--size=";
constexpr char kFileScheme[] = "file:";
constexpr char kAuthority[] = "//";
constexpr char kLocalHost[] = "localhost";
constexpr int kFileOperands = 2;  // INPUT and OUTPUT
constexpr int kEscapeDigits = 2;

// A decimal whole number from 1; any larger than the largest side is read as it.
bool ReadSide(const char* text, int* side) {
  const char* end = text + std::strlen(text);
  unsigned long long value = 0;
  const std::from_chars_result read = std::from_chars(text, end, value);
  if (read.ptr != end || text == end) return false;
  if (read.ec == std::errc::result_out_of_range || value > kLargestThumbnailSide) {
    *side = kLargestThumbnailSide;
    return true;
  }
  if (read.ec != std::errc() || value == 0) return false;
  *side = int(value);
  return true;
}

ThumbnailerCommand UsageError(const std::string& problem) {
  ThumbnailerCommand command;
  command.action = ThumbnailerAction::kUsageError;
  command.problem = problem;
  return command;
}

// RFC 3986's scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
bool HasScheme(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  const size_t end = text.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.", 1);
  return end != std::string::npos && text[end] == ':';
}

// lower is in lower case.
bool StartsWithNoCase(const std::string& text, const char* lower) {
  const size_t length = std::strlen(lower);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  return true;
}

bool EqualsNoCase(const std::string& text, const char* lower) {
  return text.size() == std::strlen(lower) && StartsWithNoCase(text, lower);
}

// %XX escapes, each two hex digits; one of '/' or NUL would split or end a path.
bool DecodePercents(const std::string& text, size_t from, std::string* out) {
  out->clear();
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    if (text.size() - i - 1 < kEscapeDigits) return false;
    const char* digits = text.data() + i + 1;
    unsigned value = 0;
    const std::from_chars_result read = std::from_chars(digits, digits + kEscapeDigits, value, 16);
    if (read.ec != std::errc() || read.ptr != digits + kEscapeDigits) return false;
    if (value == '/' || value == 0) return false;
    out->push_back(char(value));
    i += kEscapeDigits;
  }
  return true;
}

}  // namespace

ThumbnailerCommand ReadThumbnailerCommand(int argc, const char* const* argv) {
  ThumbnailerCommand command;
  const char* operands[kFileOperands] = {};
  int operandCount = 0;
  bool sized = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* size = nullptr;
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      if (operandCount == kFileOperands)
        return UsageError(std::string("one file too many: ") + arg);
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
  if (operandCount < kFileOperands)
    return UsageError(operandCount ? "no OUTPUT" : "no INPUT and OUTPUT");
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
  if (input.compare(start, sizeof kAuthority - 1, kAuthority) == 0) {
    const size_t host = start + sizeof kAuthority - 1;
    const size_t slash = input.find('/', host);
    if (slash == std::string::npos) return false;
    const std::string name = input.substr(host, slash - host);
    if (!name.empty() && !EqualsNoCase(name, kLocalHost)) return false;
    start = slash;
  }
  return DecodePercents(input, start, path);
}
