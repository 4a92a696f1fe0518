// The listing of folders and the naming of outputs.
#include "convert/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "convert/temp_names.h"
#include "convert/signals.h"
#include "core/extension.h"
#include "core/forms/screen_format.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLongestExtension = 5;
constexpr char kGzipExtension[] = "gz";
const std::string kGzipSuffix = ".gz";
constexpr char kScrExtension[] = "scr";

struct FolderId {
  bool known;
  dev_t device;
  ino_t inode;
};

void TakeStat(const struct stat& st, InputFile* file) {
  file->regular = S_ISREG(st.st_mode);
  file->folder = S_ISDIR(st.st_mode);
  file->size = uint64_t(st.st_size);
  file->device = st.st_dev;
  file->inode = st.st_ino;
  file->modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Names are kept as plain strings: a path object per entry would hold its parsed
// parts too, and a folder of 20,000 screens would cost megabytes. Each entry is
// looked up here, before any worker writes into the folder, so that the look-ups
// never wait on a folder that the workers hold.
void ListFolder(const std::string& folder, const std::string& subfolder, bool recursive,
                const FolderId& skip, std::vector<InputFile>* out) {
  if (StopRequested()) return;
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    InputFile failed;
    failed.path = folder;
    failed.listing = true;
    failed.error = errno;
    out->push_back(failed);
    return;
  }
  std::vector<std::string> names;
  int listError = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) {
      listError = errno;
      break;
    }
    const char* name = entry->d_name;
    if (StopRequested()) break;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (std::strncmp(name, kTempPrefix, sizeof kTempPrefix - 1) == 0) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  const int dirFd = dirfd(dir);
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : names) {
    if (StopRequested()) break;
    InputFile file;
    file.path = prefix + name;
    file.subfolder = subfolder;
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, 0) != 0) {
      file.error = errno;  // a dangling link among them
      out->push_back(std::move(file));
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // A linked folder may lead back up the tree; it is never entered.
      struct stat self;
      const bool link =
          fstatat(dirFd, name.c_str(), &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode);
      const bool skipped = skip.known && st.st_dev == skip.device && st.st_ino == skip.inode;
      if (recursive && !link && !skipped)
        ListFolder(file.path, subfolder.empty() ? name : subfolder + "/" + name, recursive, skip,
                   out);
      continue;
    }
    TakeStat(st, &file);
    out->push_back(std::move(file));
  }
  closedir(dir);
  if (listError != 0) {
    InputFile failed;
    failed.path = folder;
    failed.listing = true;
    failed.error = listError;
    out->push_back(failed);
  }
}

}  // namespace

std::vector<InputFile> CollectInputFiles(const std::vector<std::string>& inputs, bool recursive,
                                         const std::string& skipFolder) {
  FolderId skip = {false, 0, 0};
  struct stat st;
  if (!skipFolder.empty() && stat(skipFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    skip = FolderId{true, st.st_dev, st.st_ino};

  std::vector<InputFile> files;
  for (const std::string& input : inputs) {
    InputFile file;
    file.path = input;
    file.named = true;
    if (stat(input.c_str(), &st) != 0) {
      file.error = errno;
    } else {
      TakeStat(st, &file);
      if (file.folder) {
        ListFolder(input, std::string(), recursive, skip, &files);
        continue;
      }
    }
    files.push_back(std::move(file));
  }
  return files;
}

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
  const fs::path in(input);
  const fs::path name = OutputNameFor(in.filename().string(), format, number);
  const fs::path folder = outputDir.empty() ? in.parent_path() : fs::path(outputDir) / subfolder;
  return (folder / name).lexically_normal().string();
}

std::string OtherOutputPathFor(const std::string& firstPath, const std::string& input,
                               OutputFormat format, int number, int attempt) {
  const std::string inputName = fs::path(input).filename().string();
  std::string name = inputName;
  if (number > 0) name += "-" + std::to_string(number);
  if (attempt > 1) name += "~" + std::to_string(attempt);
  name += ExtensionFor(inputName, format);
  return (fs::path(firstPath).parent_path() / name).string();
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
