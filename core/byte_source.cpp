// Bounds-checked reads through a read-at-offset function.
#include "core/byte_source.h"

#include <cstring>

bool ReadBytesAt(const ByteSource& source, uint64_t offset, void* out, size_t count) {
  if (offset > source.size || count > source.size - offset) return false;
  if (count == 0) return true;
  return source.read(source.context, offset, out, count) == count;
}

namespace {

size_t ReadMemory(void* context, uint64_t offset, void* out, size_t count) {
  const auto* memory = static_cast<const MemoryBytes*>(context);
  if (offset >= memory->size) return 0;
  const size_t available = memory->size - size_t(offset);
  const size_t n = count < available ? count : available;
  std::memcpy(out, memory->bytes + offset, n);
  return n;
}

size_t ReadCounted(void* context, uint64_t offset, void* out, size_t count) {
  auto* counted = static_cast<CountedSource*>(context);
  const size_t n = counted->inner.read(counted->inner.context, offset, out, count);
  counted->bytesRead += n;
  return n;
}

}  // namespace

ByteSource MemorySource(MemoryBytes* memory) {
  return ByteSource{memory->size, ReadMemory, memory};
}

ByteSource CountingSource(CountedSource* counted) {
  return ByteSource{counted->inner.size, ReadCounted, counted};
}
