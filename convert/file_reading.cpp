// Reading an input file's bytes through its descriptor.
#include "convert/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/screen_file.h"

size_t ReadFromDescriptor(void* context, uint64_t offset, void* out, size_t count) {
  const int fd = *static_cast<int*>(context);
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

bool ReadWhole(int fd, size_t size, std::vector<uint8_t>* bytes) {
  // One byte more, so that a file that grew since its size was taken is seen
  // as the length it has now.
  bytes->resize(size + 1);
  size_t have = 0;
  while (have < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + have, bytes->size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    have += size_t(n);
  }
  bytes->resize(have);
  return true;
}

// Whether a file really holds a screen, for the inputs that claim one output:
// only those that will be converted may take the name.
bool HoldsScreen(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool holds = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    int descriptor = fd;
    const ByteSource source = {uint64_t(st.st_size), ReadFromDescriptor, &descriptor};
    static thread_local std::vector<uint8_t> body(kLargestScreenBody);
    FileScreen screen;
    holds = ReadFirstScreen(source, path.c_str(), body.data(), &screen);
  }
  close(fd);
  return holds;
}
