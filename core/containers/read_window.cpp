// Reads through a window of the file held in memory.
#include "core/containers/read_window.h"

#include <cstring>

namespace {

static_assert((kReadWindowBytes & (kReadWindowBytes - 1)) == 0, "windows lie on whole windows");

size_t ReadThroughWindow(void* context, uint64_t offset, void* out, size_t count) {
  auto* window = static_cast<ReadWindow*>(context);
  const ByteSource& file = window->file;
  size_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    if (at < window->start || at - window->start >= window->held) {
      if (at >= file.size) break;
      window->start = at & ~uint64_t(kReadWindowBytes - 1);
      const uint64_t left = file.size - window->start;
      window->held = file.read(file.context, window->start, window->bytes,
                               left < kReadWindowBytes ? size_t(left) : kReadWindowBytes);
      if (window->held <= at - window->start) {
        window->held = 0;
        break;
      }
    }
    const size_t inside = size_t(at - window->start);
    const size_t n = window->held - inside < count - done ? window->held - inside : count - done;
    std::memcpy(static_cast<uint8_t*>(out) + done, window->bytes + inside, n);
    done += n;
  }
  return done;
}

}  // namespace

ByteSource WindowedSource(ReadWindow* window, const ByteSource& file) {
  window->file = file;
  window->start = 0;
  window->held = 0;
  return ByteSource{file.size, ReadThroughWindow, window};
}
