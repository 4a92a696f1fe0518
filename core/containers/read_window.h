// A few kilobytes of a file kept in memory, so that a lister reading many small
// records (a zip's central directory, a gzip header's names, a packed member's
// input) asks the file for them a window at a time rather than record by record.
#ifndef MIRN_CORE_CONTAINERS_READ_WINDOW_H
#define MIRN_CORE_CONTAINERS_READ_WINDOW_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"

constexpr size_t kReadWindowBytes = 4096;

struct ReadWindow {
  ByteSource file;
  uint64_t start;  // where the held bytes lie in the file
  size_t held;
  uint8_t bytes[kReadWindowBytes];
};

// A source of the same file that reads through window. A read that misses the
// window refills it from the read's offset onwards, or, for a read before the
// window, ending at the read's end, so that walking backwards from the end of
// the file (as the search for a zip's end record does) refills it rarely.
ByteSource WindowedSource(ReadWindow* window, const ByteSource& file);

#endif
