// The input through pread, the output through a hidden name and rename(2),
// which replaces a file whole: a file manager waiting for OUTPUT never reads
// half of it, and a failed run leaves none.
#include "thumbs/linux/thumbnail_files_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Another run writing the same OUTPUT at once takes another name.
constexpr int kTemporaryNameTries = 16;

size_t ReadAt(void* context, uint64_t offset, void* out, size_t count) {
  const int descriptor = *static_cast<const int*>(context);
  auto* bytes = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(descriptor, bytes + done, count - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

// 0, or the error that stopped it.
int WriteAll(int descriptor, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t put = write(descriptor, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    bytes += put;
    count -= size_t(put);
  }
  return 0;
}

// ".NAME.PID-TRY" beside path: hidden from a file manager's listing.
std::string TemporaryName(const std::string& path, int attempt) {
  const size_t slash = path.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + "." + path.substr(base) + "." + std::to_string(long(getpid())) +
         "-" + std::to_string(attempt);
}

}  // namespace

bool OpenInputFile(const char* path, InputFile* file, std::string* problem) {
  // Not blocked in open by a pipe that no one writes.
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    *problem = std::strerror(errno);
    return false;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    *problem = "not a regular file";
    close(descriptor);
    return false;
  }
  file->descriptor = descriptor;
  file->source = ByteSource{uint64_t(status.st_size), ReadAt, &file->descriptor};
  return true;
}

void CloseInputFile(InputFile* file) {
  if (file->descriptor >= 0) close(file->descriptor);
  file->descriptor = -1;
}

bool ReplaceOutputFile(const char* path, const std::vector<uint8_t>& bytes, std::string* problem) {
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; descriptor < 0 && attempt < kTemporaryNameTries; ++attempt) {
    temporary = TemporaryName(path, attempt);
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    *problem = std::strerror(errno);
    return false;
  }
  int error = WriteAll(descriptor, bytes.data(), bytes.size());
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path) != 0) error = errno;
  if (error != 0) {
    *problem = std::strerror(error);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
