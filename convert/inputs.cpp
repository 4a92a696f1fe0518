// The naming of outputs and of names in messages. Paths are UTF-8 on every
// system, and taken apart as such (u8path).
#include "convert/inputs.h"

#include <cstdio>
#include <filesystem>

#include "core/extension.h"
#include "core/forms/screen_format.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLongestExtension = 5;
constexpr char kGzipExtension[] = "gz";
const std::string kGzipSuffix = ".gz";
constexpr char kScrExtension[] = "scr";

}  // namespace

const char* OutputExtension(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng:
      return ".png";
    case OutputFormat::kBmp:
      return ".bmp";
    case OutputFormat::kGif:
      return ".gif";
    case OutputFormat::kScr:
      return ".scr";
  }
  return "";
}

bool IsExtension(const std::string& text) {
  if (text.empty() || text.size() > kLongestExtension) return false;
  return text.find_first_of(" ()[]{}") == std::string::npos;
}

// The extension of the screen's own bytes named after fileName: ".scr", which
// reads back as the same form wherever its size or header proves it; but a
// form told only by its extension (a .mlt, an .nxi) keeps the one it has.
std::string ExtensionFor(const std::string& fileName, OutputFormat format) {
  if (format != OutputFormat::kScr) return OutputExtension(format);
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return OutputExtension(format);
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    if (forms[i]->byExtension && HasExtensionIn(fileName.c_str(), forms[i]->extensions) &&
        !HasExtensionIn(fileName.c_str(), kScrExtension))
      return fileName.substr(dot);
  return OutputExtension(format);
}

std::string OutputNameFor(const std::string& fileName, OutputFormat format, int number) {
  std::string stem = fileName;
  // A gzip file is named after the one file inside: "Game.tap.gz" as "Game.tap".
  if (stem.size() > kGzipSuffix.size() && HasExtensionIn(stem.c_str(), kGzipExtension))
    stem.resize(stem.size() - kGzipSuffix.size());
  const size_t dot = stem.rfind('.');
  // A leading dot makes a hidden name, not an extension.
  if (dot != std::string::npos && dot > 0 && IsExtension(stem.substr(dot + 1))) stem.resize(dot);
  if (number > 0) stem += "-" + std::to_string(number);
  return stem + ExtensionFor(fileName, format);
}

std::string OutputPathFor(const std::string& input, const std::string& outputDir,
                          OutputFormat format, int number, const std::string& subfolder) {
  const fs::path in = fs::u8path(input);
  const fs::path name = fs::u8path(OutputNameFor(in.filename().u8string(), format, number));
  const fs::path folder =
      outputDir.empty() ? in.parent_path() : fs::u8path(outputDir) / fs::u8path(subfolder);
  return (folder / name).lexically_normal().u8string();
}

std::string OtherOutputPathFor(const std::string& firstPath, const std::string& input,
                               OutputFormat format, int number, int attempt) {
  const std::string inputName = fs::u8path(input).filename().u8string();
  std::string name = inputName;
  if (number > 0) name += "-" + std::to_string(number);
  if (attempt > 1) name += "~" + std::to_string(attempt);
  name += ExtensionFor(inputName, format);
  return (fs::u8path(firstPath).parent_path() / fs::u8path(name)).u8string();
}

std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return folded;
}

size_t Utf8SequenceLength(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::string EscapeName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const unsigned char u = static_cast<unsigned char>(c);
    const size_t sequence = u >= 0x80 ? Utf8SequenceLength(name, i) : 1;
    if (u >= 0x80 && sequence > 0) {
      out.append(name, i, sequence);
      i += sequence - 1;
    } else if (u >= 0x20 && u != 0x7f && u < 0x80) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    }
  }
  return out;
}
