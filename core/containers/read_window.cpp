// Reads through a window of the file held in memory.
#include "core/containers/read_window.h"

#include <cstring>

namespace {

size_t ReadThroughWindow(void* context, uint64_t offset, void* out, size_t count) {
  auto* window = static_cast<ReadWindow*>(context);
  const ByteSource& file = window->file;
  auto* to = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    const size_t want = count - done;
    if (at >= window->start && at - window->start < window->held) {
      const size_t inside = size_t(at - window->start);
      const size_t n = window->held - inside < want ? window->held - inside : want;
      std::memcpy(to + done, window->bytes + inside, n);
      done += n;
      continue;
    }
    if (want >= kReadWindowBytes) return done + file.read(file.context, at, to + done, want);
    if (at >= file.size) return done;
    uint64_t from = at;
    if (window->held > 0 && at < window->start)
      from = at + want > kReadWindowBytes ? at + want - kReadWindowBytes : 0;
    // Near the end of the file the window reaches back instead of running short.
    if (file.size - from < kReadWindowBytes)
      from = file.size > kReadWindowBytes ? file.size - kReadWindowBytes : 0;
    const uint64_t left = file.size - from;
    const size_t fill = left < kReadWindowBytes ? size_t(left) : kReadWindowBytes;
    window->start = from;
    window->held = file.read(file.context, from, window->bytes, fill);
    if (window->held <= at - from) {
      window->held = 0;
      return done;
    }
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
