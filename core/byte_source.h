// A file seen through a read-at-offset function, so that the same rules read a
// file on disk (the viewer reads only what it needs), a buffer in memory (tests,
// fuzzers) or an archive member (the converter).
#ifndef MIRN_CORE_BYTE_SOURCE_H
#define MIRN_CORE_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>

struct ByteSource {
  uint64_t size;  // the whole file's length
  // Copies up to count bytes from offset into out; returns how many it copied,
  // fewer only at the end of the file or on a failed read.
  size_t (*read)(void* context, uint64_t offset, void* out, size_t count);
  void* context;
};

// True when all count bytes at offset lie inside the source and were read.
// A range past the end is an answer, never an access.
bool ReadBytesAt(const ByteSource& source, uint64_t offset, void* out, size_t count);

// A source over bytes held in memory; the bytes outlive the source.
struct MemoryBytes {
  const uint8_t* bytes;
  size_t size;
};
ByteSource MemorySource(MemoryBytes* memory);

// Counts the bytes a source hands out: what a probe costs.
struct CountedSource {
  ByteSource inner;
  uint64_t bytesRead;
};
ByteSource CountingSource(CountedSource* counted);

#endif
