// UTF-8 as its definition draws it: each character in its shortest form, and
// none of the values UTF-16 keeps for surrogates.
#include "core/utf8_text.h"

namespace {

constexpr uint32_t kLeastOfLength[kLongestUtf8Sequence + 1] = {0, 0, 0x80, 0x800, 0x10000};
constexpr uint32_t kLastCode = 0x10FFFF;
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;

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
    if (!IsUtf8Continuation(char(bytes[i]))) return 0;
    code = code << 6 | (bytes[i] & 0x3F);
  }
  if (code < kLeastOfLength[length] || code > kLastCode ||
      (code >= kFirstSurrogate && code <= kLastSurrogate))
    return 0;
  return length;
}

bool IsUtf8Text(const uint8_t* bytes, size_t count) {
  for (size_t i = 0, length; i < count; i += length)
    if ((length = Utf8SequenceLength(bytes + i, count - i)) == 0) return false;
  return true;
}

size_t EncodeUtf8(uint32_t code, char* out) {
  // The lead byte's marks for each length of sequence.
  constexpr uint8_t kLeadMarks[kLongestUtf8Sequence + 1] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  const size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  for (size_t i = length; --i > 0; code >>= 6) out[i] = char(0x80 | (code & 0x3F));
  out[0] = char(kLeadMarks[length] | code);
  return length;
}

size_t Utf8CutLength(const char* text, size_t length, size_t room) {
  if (length <= room) return length;
  while (room > 0 && IsUtf8Continuation(text[room])) --room;
  return room;
}
