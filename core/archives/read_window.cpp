// Reads through the panes of a window of the file held in memory.
#include "core/archives/read_window.h"

#include <cstring>

namespace {

static_assert((kReadWindowBytes & (kReadWindowBytes - 1)) == 0, "windows lie on whole windows");

using Pane = ReadWindow::Pane;

bool Holds(const Pane& pane, uint64_t at) {
  return at >= pane.start && at - pane.start < pane.held;
}

// The pane holding at, refilled from the file when none does; null at the end
// of the file or on a failed read.
Pane* PaneFor(ReadWindow& window, uint64_t at) {
  for (size_t i = 0; i < kReadWindowPanes; ++i) {
    if (Holds(window.panes[i], at)) {
      window.lastUsed = i;
      return &window.panes[i];
    }
  }
  const ByteSource& file = window.file;
  if (at >= file.size) return nullptr;
  const size_t refill = (window.lastUsed + 1) % kReadWindowPanes;
  Pane& pane = window.panes[refill];
  pane.start = at & ~uint64_t(kReadWindowBytes - 1);
  const uint64_t left = file.size - pane.start;
  pane.held = file.read(file.context, pane.start, pane.bytes,
                        left < kReadWindowBytes ? size_t(left) : kReadWindowBytes);
  if (pane.held <= at - pane.start) {
    pane.held = 0;
    return nullptr;
  }
  window.lastUsed = refill;
  return &pane;
}

size_t ReadThroughWindow(void* context, uint64_t offset, void* out, size_t count) {
  auto* window = static_cast<ReadWindow*>(context);
  size_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    const Pane* pane = PaneFor(*window, at);
    if (!pane) break;
    const size_t inside = size_t(at - pane->start);
    const size_t n = pane->held - inside < count - done ? pane->held - inside : count - done;
    std::memcpy(static_cast<uint8_t*>(out) + done, pane->bytes + inside, n);
    done += n;
  }
  return done;
}

}  // namespace

ByteSource WindowedSource(ReadWindow* window, const ByteSource& file) {
  window->file = file;
  for (Pane& pane : window->panes) pane.start = 0, pane.held = 0;
  window->lastUsed = 0;
  return ByteSource{file.size, ReadThroughWindow, window};
}
