// A few kilobytes of a file kept in memory, so that a lister reading many small
// records (a zip's end record and central directory, its members' local headers
// and input) asks the file for them a window at a time, not record by record.
#ifndef MIRN_CORE_ARCHIVES_READ_WINDOW_H
#define MIRN_CORE_ARCHIVES_READ_WINDOW_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"

constexpr size_t kReadWindowBytes = 4096;
// A zip is read in two places at once, its directory at the end and its members
// from the start: a pane for each keeps both in memory.
constexpr size_t kReadWindowPanes = 2;

struct ReadWindow {
  ByteSource file;
  struct Pane {
    uint64_t start;  // where the held bytes lie in the file
    size_t held;
    uint8_t bytes[kReadWindowBytes];
  } panes[kReadWindowPanes];
  size_t lastUsed;  // the pane read from last, kept when another must be refilled
};

// A source of the same file that reads through window. Each pane holds one
// whole window's worth of the file, from a multiple of its size, so that a walk
// forwards or backwards (as the search for a zip's end record goes) reads each
// part of the file once.
ByteSource WindowedSource(ReadWindow* window, const ByteSource& file);

#endif
