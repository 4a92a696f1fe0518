// The naming of outputs and of names in messages. Paths are UTF-8 on every
// system, and taken apart as such (u8path).
#include "convert/inputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "convert/file_names.h"
#include "core/archives/utf8_text.h"
#include "core/extension.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLongestExtension = 5;
constexpr char kGzipExtension[] = "gz";
const std::string kGzipSuffix = ".gz";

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

std::string ScreenExtension(const IdentifiedScreen& screen, const char* name) {
  const std::string extensions = screen.format->extensions;
  if (HasExtensionIn(name, extensions.c_str())) return "." + FoldedName(ExtensionOf(name));
  if (extensions.empty()) return OutputExtension(OutputFormat::kScr);
  return "." + extensions.substr(0, extensions.find(';'));
}

std::string OutputNameFor(const std::string& fileName, OutputFormat format, int number,
                          const std::string& extension) {
  std::string stem = fileName;
  // A gzip file is named after the one file inside: "Game.tap.gz" as "Game.tap".
  if (stem.size() > kGzipSuffix.size() && HasExtensionIn(stem.c_str(), kGzipExtension))
    stem.resize(stem.size() - kGzipSuffix.size());
  const size_t dot = stem.rfind('.');
  // A leading dot makes a hidden name, not an extension.
  if (dot != std::string::npos && dot > 0 && IsExtension(stem.substr(dot + 1))) stem.resize(dot);
  if (number > 0) stem += "-" + std::to_string(number);
  return UsableFileName(stem + (extension.empty() ? OutputExtension(format) : extension));
}

std::string OutputPathFor(const std::string& input, const std::string& outputDir,
                          OutputFormat format, int number, const std::string& subfolder,
                          const std::string& extension) {
  const fs::path in = fs::u8path(input);
  const fs::path name =
      fs::u8path(OutputNameFor(in.filename().u8string(), format, number, extension));
  fs::path folder = outputDir.empty() ? in.parent_path() : fs::u8path(outputDir);
  // The folders made under the output folder are named as outputs are.
  if (!outputDir.empty())
    for (size_t at = 0; at < subfolder.size();) {
      size_t end = subfolder.find('/', at);
      if (end == std::string::npos) end = subfolder.size();
      folder /= fs::u8path(UsableFileName(subfolder.substr(at, end - at)));
      at = end + 1;
    }
  return (folder / name).lexically_normal().u8string();
}

std::string OtherOutputPathFor(const std::string& firstPath, const std::string& input, int number,
                               int attempt) {
  std::string name = fs::u8path(input).filename().u8string();
  const std::string first = fs::u8path(firstPath).filename().u8string();
  // Every output's name ends in its extension.
  const std::string extension = first.substr(std::min(first.rfind('.'), first.size()));
  int tilde = attempt;
  if (number == 0 && name.size() > extension.size() &&
      FoldedName(name.substr(name.size() - extension.size())) == FoldedName(extension)) {
    name.resize(name.size() - extension.size());
    ++tilde;
  }
  if (number > 0) name += "-" + std::to_string(number);
  if (tilde > 1) name += "~" + std::to_string(tilde);
  return (fs::u8path(firstPath).parent_path() / fs::u8path(UsableFileName(name + extension)))
      .u8string();
}

std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return folded;
}

size_t Utf8SequenceLength(const std::string& text, size_t at) {
  if (at >= text.size()) return 0;
  return Utf8SequenceLength(reinterpret_cast<const uint8_t*>(text.data()) + at, text.size() - at);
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
