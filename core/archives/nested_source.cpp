// Sliced sources.
#include "core/archives/nested_source.h"

namespace {

size_t ReadSlice(void* context, uint64_t offset, void* out, size_t count) {
  const auto* slice = static_cast<const SlicedSource*>(context);
  return slice->outer->read(slice->outer->context, slice->offset + offset, out, count);
}

}  // namespace

ByteSource SliceSource(SlicedSource* slice, const ByteSource& outer, uint64_t offset,
                       uint64_t size) {
  slice->outer = &outer;
  slice->offset = offset;
  return ByteSource{size, ReadSlice, slice};
}
