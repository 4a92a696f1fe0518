// Reading input files through descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/file_reading.h"

namespace {

void TakeStat(const struct stat& st, FileFacts* facts) {
  facts->regular = S_ISREG(st.st_mode);
  facts->folder = S_ISDIR(st.st_mode);
  facts->size = uint64_t(st.st_size);
  facts->device = uint64_t(st.st_dev);
  facts->inode = uint64_t(st.st_ino);
  facts->modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

int OpenInput(const std::string& path, OpenedInput* input) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return error;
  }
  input->handle = fd;
  TakeStat(st, &input->facts);
  return 0;
}

void CloseInput(OpenedInput* input) {
  if (input->handle >= 0) close(int(input->handle));
  input->handle = -1;
}

size_t ReadInputAt(void* context, uint64_t offset, void* out, size_t count) {
  const int fd = int(static_cast<OpenedInput*>(context)->handle);
  size_t have = 0;
  while (have < count) {
    const ssize_t n =
        pread(fd, static_cast<uint8_t*>(out) + have, count - have, off_t(offset + have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += size_t(n);
  }
  return have;
}

long long ReadInputPart(const OpenedInput& input, uint64_t offset, void* out, size_t count) {
  for (;;) {
    const ssize_t n = pread(int(input.handle), out, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

int ReadWholeInput(const OpenedInput& input, size_t size, std::vector<uint8_t>* bytes) {
  // One byte more, so that a file that grew since its size was taken is seen
  // as the length it has now.
  bytes->resize(size + 1);
  const int fd = int(input.handle);
  size_t have = 0;
  while (have < bytes->size()) {
    const ssize_t n = pread(fd, bytes->data() + have, bytes->size() - have, off_t(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    have += size_t(n);
  }
  bytes->resize(have);
  return 0;
}

int LookUpPath(const std::string& path, FileFacts* facts) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  TakeStat(st, facts);
  return 0;
}

bool LookUpName(const std::string& path, FileFacts* facts) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  TakeStat(st, facts);
  return true;
}

bool LookUpNameInFolder(FolderLookUp* lookUp, const std::string& path, FileFacts* facts) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return LookUpName(path, facts);
  const std::string folder = path.substr(0, slash + 1);
  if (folder != lookUp->folder) {
    EndFolderLookUp(lookUp);
    lookUp->handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lookUp->handle < 0) return LookUpName(path, facts);
    lookUp->folder = folder;
  }
  struct stat st;
  if (fstatat(int(lookUp->handle), path.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  TakeStat(st, facts);
  return true;
}

void EndFolderLookUp(FolderLookUp* lookUp) {
  if (lookUp->handle >= 0) close(int(lookUp->handle));
  lookUp->handle = -1;
  lookUp->folder.clear();
}
