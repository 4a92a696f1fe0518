// A few kilobytes of a file kept in memory, so that a lister reading many small
// records (a zip's end record and central directory, its members' local headers
// and input) asks the file for them a window at a time, not record by record.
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

// A source of the same file that reads through window. The window holds one
// whole window's worth of the file, from a multiple of its size, so that a walk
// forwards or backwards (as the search for a zip's end record goes) reads each
// part of the file once.
ByteSource WindowedSource(ReadWindow* window, const ByteSource& file);

#endif
