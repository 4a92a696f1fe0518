// A position in a file seen through a ByteSource. Every read is checked against
// the file's length; a read past the end marks the cursor as having been lied
// to and yields zeros, so a lister can read a whole header and ask once.
//
// The cursor reads ahead: where reads follow one another closely (a tape of
// short blocks, a run of headers) each read from the source takes up to a few
// KiB, so a walk costs one read per stretch of bytes rather than one per field;
// where the walk steps far over data, it reads only what it is asked for.
#ifndef MIRN_CORE_CURSOR_H
#define MIRN_CORE_CURSOR_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/little_endian.h"

constexpr size_t kCursorBlockBytes = 4096;

struct Cursor {
  const ByteSource* source;
  uint64_t offset;
  bool lied;  // some read or step ran past the end of the file
  // The bytes read ahead: the file's bytes from aheadAt, aheadBytes of them.
  uint64_t aheadAt;
  size_t aheadBytes;
  size_t window;        // how much the last read from the source took
  unsigned closeFills;  // reads from the source in a row that came close together
  uint8_t ahead[kCursorBlockBytes];
};

Cursor CursorAt(const ByteSource& source, uint64_t offset);

// The bytes between the cursor and the end of the file (0 once past it).
uint64_t BytesLeft(const Cursor& cursor);

// Copies count bytes and steps over them; false (and lied) when they run past
// the end, with out zeroed.
bool TakeBytes(Cursor& cursor, void* out, size_t count);

// Copies count bytes from anywhere in the file through the cursor's read-ahead,
// leaving the cursor where it is; false when they do not lie inside the file or
// could not be read.
bool ReadThroughCursor(Cursor& cursor, uint64_t offset, void* out, size_t count);

// A little-endian number of width bytes (1 to 4), or of 2, 3 or 4.
uint32_t TakeLittleEndian(Cursor& cursor, int width);
uint32_t TakeLittleEndian16(Cursor& cursor);
uint32_t TakeLittleEndian24(Cursor& cursor);
uint32_t TakeLittleEndian32(Cursor& cursor);

// Steps over count bytes without reading them; false (and lied) when they run
// past the end.
bool SkipBytes(Cursor& cursor, uint64_t count);

// Copies a fixed-width name into a NUL-terminated field of capacity bytes,
// dropping the trailing spaces that tapes and catalogues pad names with.
void CopyTrimmedName(const uint8_t* name, size_t width, char* out, size_t capacity);

// The answer of a container whose lengths do not fit the file, with the reason.
ContainerResult Lie(const char** reason, const char* text);

// The answer of a snapshot (or any file of one screen) that ends before its
// screen does: the same words whatever the format.
ContainerResult CutShortBeforeScreen(const char** reason);

// The answer to a file larger than any real one of its format: refused before a
// byte of it is read.
ContainerResult RefuseTooLarge(const char** reason);

#endif
