// The listing of folders: readdir, and a look-up of each entry.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "convert/inputs.h"
#include "convert/machine.h"
#include "convert/signals.h"
#include "convert/temp_names.h"

const char kPathSeparators[] = "/";

namespace {

struct FolderId {
  bool known;
  dev_t device;
  ino_t inode;
};

// Each entry's path (the folder's, then its name) with its kind as the
// listing gives it (DT_REG, DT_LNK, or DT_UNKNOWN where the file system does
// not say).
using FolderNames = std::vector<std::pair<std::string, unsigned char>>;

struct EntryFacts {
  struct stat st;
  int error;  // errno of the look-up, 0 when it worked
};

// A large folder's entries are looked up on every usable core: each look-up
// is a system call, and they are most of the time an --update run takes over
// a folder of screens converted beside them.
constexpr size_t kLookUpsPerThread = 2048;

std::vector<EntryFacts> LookUpEntries(int dirFd, const FolderNames& names, size_t prefix) {
  std::vector<EntryFacts> facts(names.size());
  const size_t threads = std::min(size_t(UsableCores()), 1 + names.size() / kLookUpsPerThread);
  const auto lookUp = [&](size_t part) {
    const size_t end = names.size() * (part + 1) / threads;
    for (size_t i = names.size() * part / threads; i < end && !StopRequested(); ++i)
      facts[i].error =
          fstatat(dirFd, names[i].first.c_str() + prefix, &facts[i].st, 0) == 0 ? 0 : errno;
  };
  std::vector<std::thread> helpers;
  for (size_t part = 1; part < threads; ++part) helpers.emplace_back(lookUp, part);
  lookUp(0);
  for (std::thread& helper : helpers) helper.join();
  return facts;
}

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
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  FolderNames names;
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
    names.emplace_back(prefix + name, entry->d_type);
  }
  // Sorted by path, the entries are in the order of their names.
  std::sort(names.begin(), names.end());
  const int dirFd = dirfd(dir);
  const std::vector<EntryFacts> facts = LookUpEntries(dirFd, names, prefix.size());
  // Room for the folder at once, growing as push_back would: a tree of many
  // small folders must not move the whole list at each of them.
  if (out->capacity() < out->size() + names.size())
    out->reserve(std::max(2 * out->capacity(), out->size() + names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    if (StopRequested()) break;
    InputFile file;
    file.path = std::move(names[i].first);
    const char* name = file.path.c_str() + prefix.size();
    file.subfolder = subfolder;
    const struct stat& st = facts[i].st;
    if (facts[i].error != 0) {
      file.error = facts[i].error;  // a dangling link among them
      out->push_back(std::move(file));
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // A linked folder may lead back up the tree; it is never entered.
      struct stat self;
      const bool link =
          fstatat(dirFd, name, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode);
      const bool skipped = skip.known && st.st_dev == skip.device && st.st_ino == skip.inode;
      if (recursive && !link && !skipped)
        ListFolder(file.path, subfolder.empty() ? name : subfolder + "/" + name, recursive, skip,
                   out);
      continue;
    }
    TakeStat(st, &file);
    file.ownFacts = names[i].second == DT_REG;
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
