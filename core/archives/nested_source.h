// A stretch of another source seen as a file of its own: the snapshot stored
// inside an RZX recording is walked through it as a file on disk is.
#ifndef MIRN_CORE_ARCHIVES_NESTED_SOURCE_H
#define MIRN_CORE_ARCHIVES_NESTED_SOURCE_H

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

#endif
