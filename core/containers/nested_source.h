// Files inside files: a stretch of another source seen as a file of its own, and
// a zlib stream inflated as far as its reader asks. SZX pages and the snapshots
// inside RZX recordings are read through these, so that the snapshot listers
// walk them as they walk a file on disk.
#ifndef MIRN_CORE_CONTAINERS_NESTED_SOURCE_H
#define MIRN_CORE_CONTAINERS_NESTED_SOURCE_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"

// The bytes [offset, offset + size) of outer; the caller has checked that they
// lie inside it.
struct SlicedSource {
  const ByteSource* outer;
  uint64_t offset;
};
ByteSource SliceSource(SlicedSource* slice, const ByteSource& outer, uint64_t offset,
                       uint64_t size);

// A zlib stream of compressedBytes at offset in outer, seen as a file of
// inflatedBytes. Reads may go back and forth: what was inflated is kept, and
// the stream is inflated only as far as the furthest byte asked for. A stream
// that is damaged or ends short of a byte asked for reads as ending there, so
// the reader meets it as a file shorter than it said.
struct InflatingSource;

// Null when there is no memory for inflatedBytes (kept whole, as readers of a
// snapshot step back to its header).
InflatingSource* StartInflating(const ByteSource& outer, uint64_t offset, uint64_t compressedBytes,
                                uint64_t inflatedBytes);
ByteSource InflatedSource(InflatingSource* inflating);
// True when the stream was found damaged, or ended short, by some read.
bool InflatingFailed(const InflatingSource* inflating);
void StopInflating(InflatingSource* inflating);

// Every byte inflated by these sources in this process so far, modulo 2^32:
// the difference across a probe is what it inflated.
uint32_t InflatedByteCount();

#endif
