// UTF-8 as its definition draws it: each character in its shortest form, and
// none of the values UTF-16 keeps for surrogates.
#include "core/archives/utf8_text.h"

#include <cstring>

namespace {

constexpr size_t kLongestSequence = 4;  // of a character past U+FFFF
constexpr uint32_t kLeastOfLength[kLongestSequence + 1] = {0, 0, 0x80, 0x800, 0x10000};
// The lead byte's marks for each length of sequence.
constexpr uint8_t kLeadMarks[kLongestSequence + 1] = {0, 0x00, 0xC0, 0xE0, 0xF0};
constexpr uint32_t kLastCharacter = 0x10FFFF;
constexpr uint32_t kReplacementCharacter = 0xFFFD;
// UTF-16's surrogates: a high one and then a low one are one character.
constexpr uint32_t kHighSurrogates = 0xD800;
constexpr uint32_t kLowSurrogates = 0xDC00;
constexpr uint32_t kSurrogatesOfAHalf = 0x400;
constexpr uint32_t kPairedPlanes = 0x10000;

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

bool IsSurrogate(uint32_t code) {
  return code - kHighSurrogates < 2 * kSurrogatesOfAHalf;
}

// Writes code as UTF-8, at most kLongestSequence bytes; returns its length.
size_t EncodeUtf8(uint32_t code, char* out) {
  const size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  for (size_t i = length; --i > 0; code >>= 6) out[i] = char(0x80 | (code & 0x3F));
  out[0] = char(kLeadMarks[length] | code);
  return length;
}

}  // namespace

size_t Utf8SequenceLength(const uint8_t* bytes, size_t count) {
  if (count == 0) return 0;
  const uint8_t lead = bytes[0];
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (length > count) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(bytes[i])) return 0;
    code = code << 6 | (bytes[i] & 0x3F);
  }
  if (code < kLeastOfLength[length] || code > kLastCharacter || IsSurrogate(code)) return 0;
  return length;
}

bool IsUtf8Text(const uint8_t* bytes, size_t count) {
  for (size_t i = 0, length; i < count; i += length)
    if ((length = Utf8SequenceLength(bytes + i, count - i)) == 0) return false;
  return true;
}

size_t WriteWideAsUtf8(const wchar_t* characters, size_t count, char* out, size_t capacity) {
  size_t whole = 0, kept = 0;
  bool full = false;
  for (size_t i = 0; i < count; ++i) {
    uint32_t code = uint32_t(characters[i]);
    const uint32_t next = i + 1 < count ? uint32_t(characters[i + 1]) : 0;
    if (code - kHighSurrogates < kSurrogatesOfAHalf && next - kLowSurrogates < kSurrogatesOfAHalf) {
      code = kPairedPlanes + ((code - kHighSurrogates) << 10) + (next - kLowSurrogates);
      ++i;
    } else if (IsSurrogate(code) || code > kLastCharacter) {
      code = kReplacementCharacter;
    }
    // Straight into out while any character fits, then by way of a piece.
    char piece[kLongestSequence];
    char* const to = kept + kLongestSequence < capacity ? out + kept : piece;
    const size_t length = EncodeUtf8(code, to);
    whole += length;
    full = full || kept + length >= capacity;
    if (full) continue;
    if (to == piece) std::memcpy(out + kept, piece, length);
    kept += length;
  }
  out[kept] = '\0';
  return whole;
}

size_t Utf8CutLength(const char* text, size_t length, size_t room) {
  if (length <= room) return length;
  while (room > 0 && IsContinuation(uint8_t(text[room]))) --room;
  return room;
}
