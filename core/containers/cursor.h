// A position in a file seen through a ByteSource. Every read is checked against
// the file's length; a read past the end marks the cursor as having been lied
// to and yields zeros, so a lister can read a whole header and ask once.
#ifndef MIRN_CORE_CONTAINERS_CURSOR_H
#define MIRN_CORE_CONTAINERS_CURSOR_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/containers/container.h"

struct Cursor {
  const ByteSource* source;
  uint64_t offset;
  bool lied;  // some read or step ran past the end of the file
};

Cursor CursorAt(const ByteSource& source, uint64_t offset);

// The bytes between the cursor and the end of the file (0 once past it).
uint64_t BytesLeft(const Cursor& cursor);

// Copies count bytes and steps over them; false (and lied) when they run past
// the end, with out zeroed.
bool TakeBytes(Cursor& cursor, void* out, size_t count);

// A little-endian number of width bytes (1 to 4).
uint32_t TakeLittleEndian(Cursor& cursor, int width);

// Steps over count bytes without reading them; false (and lied) when they run
// past the end.
bool SkipBytes(Cursor& cursor, uint64_t count);

// A little-endian number of width bytes (1 to 4) held in memory.
uint32_t ReadLittleEndian(const uint8_t* bytes, int width);

// Copies a fixed-width name into a NUL-terminated field of capacity bytes,
// dropping the trailing spaces that tapes and catalogues pad names with.
void CopyTrimmedName(const uint8_t* name, size_t width, char* out, size_t capacity);

// The answer of a container whose lengths do not fit the file, with the reason.
ContainerResult Lie(const char** reason, const char* text);

#endif
