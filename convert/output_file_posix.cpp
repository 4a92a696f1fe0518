// Writing an output file so that its name only ever holds a whole file: an
// unnamed file linked in whole, or a temporary name renamed.
#include "convert/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "convert/file_reading.h"
#include "convert/temp_names.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int64_t> runStart{0};
std::atomic<bool> tempNamesOnly{false};
std::atomic<int> tempNamePauseMs{0};

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

// Moves the finished file onto its name. Without force an existing file is
// never replaced, not even one that appears while the run goes on.
int PlaceFile(const char* temp, const std::string& target, bool force) {
  if (force) return rename(temp, target.c_str()) == 0 ? 0 : errno;
  if (renameat2(AT_FDCWD, temp, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (link(temp, target.c_str()) == 0) {
    unlink(temp);
    return 0;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return EEXIST;
  return rename(temp, target.c_str()) == 0 ? 0 : errno;
}

// Writes under a temporary name in the target's folder, then renames, so the
// target is either absent or complete. For file systems without unnamed files.
// No fsync: a batch of thousands would spend most of its time waiting on it.
int WriteThroughTempName(const std::string& folder, const std::string& target,
                         const std::vector<uint8_t>& bytes, bool force, mode_t mode) {
  std::string pattern = TempNameStart(folder) + "XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, bytes.data(), bytes.size())) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && tempNamePauseMs.load() > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(tempNamePauseMs.load()));
  if (error == 0) error = PlaceFile(pattern.c_str(), target, force);
  if (error != 0) unlink(pattern.c_str());
  return error;
}

// A name in the folder for a file about to be renamed over its output: this
// process's number and a count, so that no two workers ever share one.
std::string TempNameIn(const std::string& folder) {
  static std::atomic<uint64_t> count{0};
  return TempNameStart(folder) + std::to_string(count.fetch_add(1));
}

// Writes the file with no name until it is complete: nothing is left behind
// however the run ends, and the folder changes once per file. Under force the
// whole new file is linked under a temporary name and renamed over the old
// one, so that the name always holds one of the two whole. Gives EOPNOTSUPP
// where the system has no unnamed files, and the caller falls back.
int WriteAsUnnamedFile(const std::string& folder, const std::string& target,
                       const std::vector<uint8_t>& bytes, bool force) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0)
    return (errno == EISDIR || errno == EINVAL || errno == EOPNOTSUPP) ? EOPNOTSUPP : errno;
  int error = WriteAll(fd, bytes.data(), bytes.size()) ? 0 : errno;
  if (error == 0) {
    // Linking by the descriptor itself needs a privilege; through /proc it does not.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      error = 0;
    } else {
      error = (errno == ENOENT && access(self, F_OK) != 0) ? EOPNOTSUPP : errno;
      while (error == EEXIST && force) {
        const std::string temp = TempNameIn(folder);
        if (linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
          error = errno;
          if (error == EEXIST) continue;  // a crashed run's file of that name
          break;
        }
        error = rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
        if (error != 0) unlink(temp.c_str());  // a folder in the output's place says EISDIR
      }
    }
  }
  close(fd);
  return error;
}

mode_t FileMode() {
  // New files get the mode the user's umask allows, as a plain create would.
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

// True when the file at target already holds exactly these bytes. Under force
// or --update such an output is left as it is: replacing it would free its
// blocks and inode for nothing, and on ext4 that costs more than the
// conversion. Its time is set to now, as a write would have set it, so that
// it is newer than its input and a later --update (or make) sees it so.
bool HoldsAlready(const std::string& target, const std::vector<uint8_t>& bytes,
                  std::vector<uint8_t>* scratch) {
  const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  bool same = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == bytes.size()) {
    OpenedInput file;
    file.handle = fd;
    scratch->resize(bytes.size());
    same = ReadInputAt(&file, 0, scratch->data(), bytes.size()) == bytes.size() &&
           std::memcmp(scratch->data(), bytes.data(), bytes.size()) == 0 &&
           futimens(fd, nullptr) == 0;
  }
  close(fd);
  return same;
}

}  // namespace

void PrepareOutputs() {
  FileMode();
  runStart.store(int64_t(std::time(nullptr)));
}

void UseTempNamesForTest(int pauseMs) {
  tempNamesOnly.store(true);
  tempNamePauseMs.store(pauseMs);
}

int WriteOutput(const std::string& target, const std::vector<uint8_t>& bytes, bool force) {
  static thread_local std::vector<uint8_t> existing;
  if (force && HoldsAlready(target, bytes, &existing)) return 0;
  std::string folder = fs::path(target).parent_path().string();
  if (folder.empty()) folder = ".";
  RemoveLeftoversOnce(folder, runStart.load());
  if (!tempNamesOnly.load()) {
    int error = WriteAsUnnamedFile(folder, target, bytes, force);
    if (error == ENOENT) {
      // A folder of the input tree under the output folder, made at its first output.
      std::error_code ec;
      fs::create_directories(folder, ec);
      error = WriteAsUnnamedFile(folder, target, bytes, force);
    }
    if (error != EOPNOTSUPP) return error;
  } else {
    std::error_code ec;
    fs::create_directories(folder, ec);
  }
  return WriteThroughTempName(folder, target, bytes, force, FileMode());
}

std::string MakeFolders(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return ec ? ec.message() : std::string();
}

int CheckOutputFolder(const std::string& folder) {
  fs::path place = fs::absolute(fs::path(folder)).lexically_normal();
  for (;;) {
    struct stat st;
    if (stat(place.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      return access(place.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
    }
    if (errno != ENOENT) return errno;
    if (!place.has_relative_path()) return ENOENT;
    place = place.parent_path();
  }
}
