// Text in UTF-8, the form every name takes inside the program: whether bytes
// are UTF-8, wide characters written as UTF-8, and where a text may be cut.
#ifndef MIRN_CORE_ARCHIVES_UTF8_TEXT_H
#define MIRN_CORE_ARCHIVES_UTF8_TEXT_H

#include <cstddef>
#include <cstdint>

// The length of the UTF-8 sequence that starts bytes: 1 to 4, or 0 where the
// bytes there are no UTF-8 (a stray continuation, an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short by count).
size_t Utf8SequenceLength(const uint8_t* bytes, size_t count);

// True when all count bytes are UTF-8.
bool IsUtf8Text(const uint8_t* bytes, size_t count);

// Wide characters (UTF-16 on Windows, UCS-4 elsewhere) as UTF-8 into out,
// NUL-terminated, whole characters while they fit in capacity (at least 1).
// Returns the length of them all. A surrogate pair is one character; a lone
// surrogate, or a value past U+10FFFF, is U+FFFD.
size_t WriteWideAsUtf8(const wchar_t* characters, size_t count, char* out, size_t capacity);

// The most of text's first length bytes that fit in room bytes without cutting
// a character: room itself, or less to a character's start.
size_t Utf8CutLength(const char* text, size_t length, size_t room);

#endif
