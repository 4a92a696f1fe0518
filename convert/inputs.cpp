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

#include "convert/output_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLongestExtension = 5;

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
}

// Names are kept as plain strings: a path object per entry would hold its parsed
// parts too, and a folder of 20,000 screens would cost megabytes. Each entry is
// looked up here, before any worker writes into the folder, so that the look-ups
// never wait on a folder that the workers hold.
void ListFolder(const std::string& folder, bool recursive, const FolderId& skip,
                std::vector<InputFile>* out) {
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
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (std::strncmp(name, kTempPrefix, sizeof kTempPrefix - 1) == 0) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  const int dirFd = dirfd(dir);
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : names) {
    InputFile file;
    file.path = prefix + name;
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
      if (recursive && !link && !skipped) ListFolder(file.path, recursive, skip, out);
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
        ListFolder(input, recursive, skip, &files);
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
  }
  return "";
}

bool IsExtension(const std::string& text) {
  if (text.empty() || text.size() > kLongestExtension) return false;
  return text.find_first_of(" ()[]{}") == std::string::npos;
}

std::string OutputNameFor(const std::string& fileName, OutputFormat format, int number) {
  std::string stem = fileName;
  const size_t dot = fileName.rfind('.');
  // A leading dot makes a hidden name, not an extension.
  if (dot != std::string::npos && dot > 0 && IsExtension(fileName.substr(dot + 1)))
    stem.resize(dot);
  if (number > 0) stem += "-" + std::to_string(number);
  return stem + OutputExtension(format);
}

std::string OutputPathFor(const std::string& input, const std::string& outputDir,
                          OutputFormat format, int number) {
  const fs::path in(input);
  const fs::path name = OutputNameFor(in.filename().string(), format, number);
  const fs::path folder = outputDir.empty() ? in.parent_path() : fs::path(outputDir);
  return (folder / name).lexically_normal().string();
}

std::string EscapeName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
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
