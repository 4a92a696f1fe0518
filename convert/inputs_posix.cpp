// The listing of folders: readdir, and a look-up of each entry.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/inputs.h"
#include "convert/signals.h"
#include "convert/temp_names.h"

const char kPathSeparators[] = "/";

namespace {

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
