// Bounds-checked reading through a ByteSource.
#include "core/containers/cursor.h"

#include <cstring>

namespace {

constexpr int kLargestNumberWidth = 4;
constexpr char kNamePadding = ' ';

}  // namespace

Cursor CursorAt(const ByteSource& source, uint64_t offset) {
  return Cursor{&source, offset, offset > source.size};
}

uint64_t BytesLeft(const Cursor& cursor) {
  if (cursor.lied || cursor.offset > cursor.source->size) return 0;
  return cursor.source->size - cursor.offset;
}

bool TakeBytes(Cursor& cursor, void* out, size_t count) {
  if (cursor.lied || !ReadBytesAt(*cursor.source, cursor.offset, out, count)) {
    std::memset(out, 0, count);
    cursor.lied = true;
    return false;
  }
  cursor.offset += count;
  return true;
}

uint32_t TakeLittleEndian(Cursor& cursor, int width) {
  uint8_t bytes[kLargestNumberWidth] = {};
  if (width < 1 || width > kLargestNumberWidth) return 0;
  TakeBytes(cursor, bytes, size_t(width));
  return ReadLittleEndian(bytes, width);
}

bool SkipBytes(Cursor& cursor, uint64_t count) {
  if (cursor.lied || count > BytesLeft(cursor)) {
    cursor.lied = true;
    return false;
  }
  cursor.offset += count;
  return true;
}

uint32_t ReadLittleEndian(const uint8_t* bytes, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

void CopyTrimmedName(const uint8_t* name, size_t width, char* out, size_t capacity) {
  if (capacity == 0) return;
  size_t length = width < capacity - 1 ? width : capacity - 1;
  while (length > 0 && name[length - 1] == kNamePadding) --length;
  std::memcpy(out, name, length);
  out[length] = '\0';
}

ContainerResult Lie(const char** reason, const char* text) {
  if (reason) *reason = text;
  return ContainerResult::kLies;
}
