// PZX tapes: blocks of a four-letter tag and a 32-bit length of what follows,
// the first one the "PZXT" header. A DATA block holds a bit count (bit 31 is the
// starting pulse level), a tail pulse (2), the lengths of the 0 and 1 bit pulse
// sequences (1 each), those sequences (2 bytes a pulse) and then the bits, as
// the ROM saved them: flag, data, checksum. The tape rule finds screens among
// the DATA blocks of whole bytes; pulses, pauses, browse points and stops
// between a header and its data keep it "right after", as does any tag not
// known here.
#include <cstring>

#include "core/container.h"
#include "core/cursor.h"
#include "core/containers/tape_screen.h"

namespace {

constexpr char kHeaderTag[] = "PZXT";
constexpr char kDataTag[] = "DATA";
constexpr size_t kTagBytes = sizeof kHeaderTag - 1;

constexpr uint64_t kDataHeadBytes = 8;  // bit count, tail, two sequence lengths
constexpr uint32_t kBitCountMask = 0x7FFFFFFF;
constexpr size_t kZeroPulsesAt = 6;
constexpr size_t kOnePulsesAt = 7;
constexpr uint64_t kPulseBytes = 2;
constexpr uint32_t kBitsPerByte = 8;

constexpr uint64_t kLargestPzx = uint64_t(16) << 20;
// Its header block and a data block, each a tag and a length, then a bare screen.
constexpr uint64_t kSmallestPzx = 2 * (kTagBytes + 4) + kDataHeadBytes + kBareScreenBlockBytes;

ContainerResult ListPzx(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestPzx) return RefuseTooLarge(reason);
  char tag[kTagBytes];
  if (!ReadBytesAt(file, 0, tag, sizeof tag) || std::memcmp(tag, kHeaderTag, kTagBytes) != 0) {
    if (reason) *reason = "no PZX header";
    return ContainerResult::kNotThis;
  }
  Cursor cursor = CursorAt(file, 0);
  TapeWalk walk = StartTapeWalk();
  while (BytesLeft(cursor) > 0) {
    TakeBytes(cursor, tag, sizeof tag);
    const uint64_t length = TakeLittleEndian32(cursor);
    if (cursor.lied) return Lie(reason, "block header runs past the end");
    const uint64_t body = cursor.offset;
    if (!SkipBytes(cursor, length)) return Lie(reason, "block runs past the end");
    if (std::memcmp(tag, kDataTag, kTagBytes) != 0) continue;
    uint8_t head[kDataHeadBytes];
    if (length < kDataHeadBytes || !ReadBytesAt(file, body, head, sizeof head))
      return Lie(reason, "data block too short");
    const uint32_t bits = ReadLittleEndian32(head) & kBitCountMask;
    const uint64_t pulses = (uint64_t(head[kZeroPulsesAt]) + head[kOnePulsesAt]) * kPulseBytes;
    const uint64_t dataBytes = (uint64_t(bits) + kBitsPerByte - 1) / kBitsPerByte;
    if (length - kDataHeadBytes < pulses || length - kDataHeadBytes - pulses < dataBytes)
      return Lie(reason, "data runs past its block");
    if (bits % kBitsPerByte != 0) {
      BreakTapeAnnouncement(walk);
      continue;
    }
    switch (TakeTapeBlock(walk, file, body + kDataHeadBytes + pulses, dataBytes, found, context)) {
      case TapeStep::kGoOn:
        break;
      case TapeStep::kStop:
        return ContainerResult::kDone;
      case TapeStep::kUnreadable:
        return Lie(reason, "block could not be read");
    }
  }
  return ContainerResult::kDone;
}

}  // namespace

extern const ContainerFormat kPzxContainer = {"PZX", "pzx", kLargestPzx, kSmallestPzx, ListPzx};
