// Text in UTF-8, the form every name takes inside the program: whether bytes
// are UTF-8, a character written as UTF-8, and where a text may be cut.
#ifndef MIRN_CORE_UTF8_TEXT_H
#define MIRN_CORE_UTF8_TEXT_H

#include <cstddef>
#include <cstdint>

// The longest UTF-8 sequence, of a character beyond the Basic Multilingual Plane.
constexpr size_t kLongestUtf8Sequence = 4;

// The length of the UTF-8 sequence that starts bytes: 1 to 4, or 0 where the
// bytes there are no UTF-8 (a stray continuation, an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short by count).
size_t Utf8SequenceLength(const uint8_t* bytes, size_t count);

// True when all count bytes are UTF-8.
bool IsUtf8Text(const uint8_t* bytes, size_t count);

// Writes code (at most U+10FFFF) as UTF-8, at most kLongestUtf8Sequence bytes;
// returns its length.
size_t EncodeUtf8(uint32_t code, char* out);

inline bool IsUtf8Continuation(char c) {
  return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

// The most of text's first length bytes that fit in room bytes without cutting
// a character: room itself, or less to a character's start.
size_t Utf8CutLength(const char* text, size_t length, size_t room);

#endif
