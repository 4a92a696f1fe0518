// Bounds-checked reading through a ByteSource, with read-ahead.
#include "core/cursor.h"

#include <cstring>

namespace {

constexpr int kLargestNumberWidth = 4;
constexpr char kNamePadding = ' ';

// Reads this close after the read-ahead's end are a walk over short records;
// after this many such reads in a row the walk is taken as one over a stretch
// of short records, and the read-ahead grows.
constexpr uint64_t kCloseStep = 64;
constexpr unsigned kCloseFillsBeforeAhead = 4;

// Fills the read-ahead from offset with at least count bytes (count is less
// than a block). While reads come close together the window doubles, up to a
// block; a step far away starts it again from what is asked, so that a walk
// stepping over long data reads only its fields.
bool FillAhead(Cursor& cursor, uint64_t offset, size_t count) {
  const uint64_t aheadEnd = cursor.aheadAt + cursor.aheadBytes;
  const bool close = offset >= aheadEnd && offset - aheadEnd <= kCloseStep;
  cursor.closeFills = close ? cursor.closeFills + 1 : 0;
  size_t window = count;
  if (cursor.closeFills > kCloseFillsBeforeAhead) {
    window = 2 * (cursor.window > count ? cursor.window : count);
    if (window > kCursorBlockBytes) window = kCursorBlockBytes;
  }
  const uint64_t left = cursor.source->size - offset;
  const size_t take = left < window ? size_t(left) : window;
  cursor.window = window;
  cursor.aheadAt = offset;
  cursor.aheadBytes = 0;
  if (cursor.source->read(cursor.source->context, offset, cursor.ahead, take) != take) return false;
  cursor.aheadBytes = take;
  return true;
}

}  // namespace

Cursor CursorAt(const ByteSource& source, uint64_t offset) {
  Cursor cursor;
  cursor.source = &source;
  cursor.offset = offset;
  cursor.lied = offset > source.size;
  cursor.aheadAt = 0;
  cursor.aheadBytes = 0;
  cursor.window = 0;
  cursor.closeFills = 0;
  return cursor;
}

uint64_t BytesLeft(const Cursor& cursor) {
  if (cursor.lied || cursor.offset > cursor.source->size) return 0;
  return cursor.source->size - cursor.offset;
}

bool ReadThroughCursor(Cursor& cursor, uint64_t offset, void* out, size_t count) {
  const uint64_t size = cursor.source->size;
  if (offset > size || count > size - offset) return false;
  auto* to = static_cast<uint8_t*>(out);
  if (offset >= cursor.aheadAt && offset - cursor.aheadAt < cursor.aheadBytes) {
    const size_t at = size_t(offset - cursor.aheadAt);
    const size_t have = cursor.aheadBytes - at < count ? cursor.aheadBytes - at : count;
    std::memcpy(to, cursor.ahead + at, have);
    to += have;
    offset += have;
    count -= have;
  }
  if (count == 0) return true;
  // A long read goes straight to the caller: the bytes after it are as likely
  // to be stepped over as read.
  if (count >= kCursorBlockBytes)
    return cursor.source->read(cursor.source->context, offset, to, count) == count;
  if (!FillAhead(cursor, offset, count)) return false;
  std::memcpy(to, cursor.ahead, count);
  return true;
}

bool TakeBytes(Cursor& cursor, void* out, size_t count) {
  if (cursor.lied || !ReadThroughCursor(cursor, cursor.offset, out, count)) {
    std::memset(out, 0, count);
    cursor.lied = true;
    return false;
  }
  cursor.offset += count;
  return true;
}

uint32_t TakeLittleEndian16(Cursor& cursor) {
  return TakeLittleEndian(cursor, 2);
}

uint32_t TakeLittleEndian24(Cursor& cursor) {
  return TakeLittleEndian(cursor, 3);
}

uint32_t TakeLittleEndian32(Cursor& cursor) {
  return TakeLittleEndian(cursor, 4);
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

ContainerResult CutShortBeforeScreen(const char** reason) {
  return Lie(reason, "cut short before its screen");
}

ContainerResult RefuseTooLarge(const char** reason) {
  if (reason) *reason = "larger than any real file of its kind";
  return ContainerResult::kNotThis;
}
