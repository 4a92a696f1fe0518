// Screens among a tape's data blocks.
#include "core/containers/tape_screen.h"

#include <cstring>

#include "core/containers/cursor.h"
#include "core/spectrum_screen.h"

namespace {

// A ROM header block: flag 0x00, type, 10-character name, data length, two
// parameters, checksum.
constexpr uint64_t kHeaderBlockBytes = 19;
constexpr uint8_t kHeaderFlag = 0x00;
constexpr size_t kHeaderTypeAt = 1;
constexpr size_t kHeaderNameAt = 2;
constexpr size_t kHeaderNameBytes = 10;
constexpr size_t kHeaderLengthAt = 12;
constexpr int kHeaderLengthWidth = 2;
constexpr uint8_t kCodeType = 3;

// A block as saved around a screen: one flag byte before it, a checksum after.
constexpr uint64_t kFlagBytes = 1;
constexpr uint64_t kChecksumBytes = 1;
constexpr uint64_t kScreenBlockBytes = kFlagBytes + kScreenBytes + kChecksumBytes;

}  // namespace

TapeWalk StartTapeWalk() {
  TapeWalk walk = {};
  return walk;
}

TapeStep TakeTapeBlock(TapeWalk& walk, const ByteSource& file, uint64_t offset, uint64_t length,
                       ScreenFound found, void* context) {
  if (length == kHeaderBlockBytes) {
    uint8_t header[kHeaderBlockBytes];
    if (ReadBytesAt(file, offset, header, sizeof header) && header[0] == kHeaderFlag) {
      walk.screenAnnounced =
          header[kHeaderTypeAt] == kCodeType &&
          ReadLittleEndian(header + kHeaderLengthAt, kHeaderLengthWidth) == kScreenBytes;
      CopyTrimmedName(header + kHeaderNameAt, kHeaderNameBytes, walk.name, sizeof walk.name);
      return TapeStep::kGoOn;
    }
  }
  const bool announced = walk.screenAnnounced && length >= kScreenBlockBytes;
  const bool headerless = length == kScreenBlockBytes;
  ContainerScreen screen = {};
  static_assert(sizeof screen.name == sizeof walk.name, "a header's name is the screen's");
  if (announced) std::memcpy(screen.name, walk.name, sizeof screen.name);
  walk.screenAnnounced = false;
  if (!announced && !headerless) return TapeStep::kGoOn;
  uint8_t bytes[kScreenBytes];
  // The caller checked the block against the file, so a failed read is a file
  // that could not be read.
  if (!ReadBytesAt(file, offset + kFlagBytes, bytes, sizeof bytes)) return TapeStep::kUnreadable;
  screen.bytes = bytes;
  screen.size = sizeof bytes;
  return found(context, screen) ? TapeStep::kGoOn : TapeStep::kStop;
}

bool TakeTapeDataBlock(Cursor& cursor, TapeWalk& walk, uint64_t length, ScreenFound found,
                       void* context, const char** reason, ContainerResult* result) {
  const uint64_t offset = cursor.offset;
  if (!SkipBytes(cursor, length)) {
    *result = Lie(reason, "block runs past the end");
    return false;
  }
  switch (TakeTapeBlock(walk, *cursor.source, offset, length, found, context)) {
    case TapeStep::kGoOn:
      return true;
    case TapeStep::kStop:
      *result = ContainerResult::kDone;
      return false;
    case TapeStep::kUnreadable:
      *result = Lie(reason, "block could not be read");
      return false;
  }
  return true;
}

void BreakTapeAnnouncement(TapeWalk& walk) {
  walk.screenAnnounced = false;
}
