// Screens among a tape's data blocks.
#include "core/containers/tape_screen.h"

#include <cstring>

#include "core/cursor.h"
#include "core/forms/spectrum_screen.h"

namespace {

// A ROM header block: flag 0x00, type, 10-character name, data length, two
// parameters (for CODE, the first is where it loads), checksum.
constexpr uint64_t kHeaderBlockBytes = 19;
constexpr uint8_t kHeaderFlag = 0x00;
constexpr size_t kHeaderTypeAt = 1;
constexpr size_t kHeaderNameAt = 2;
constexpr size_t kHeaderNameBytes = 10;
constexpr size_t kHeaderLengthAt = 12;
constexpr size_t kHeaderStartAt = 14;
constexpr uint8_t kCodeType = 3;

// A block as saved around a screen: one flag byte before it, a checksum after.
constexpr uint64_t kFlagBytes = 1;
constexpr uint64_t kChecksumBytes = 1;
constexpr uint64_t kScreenBlockBytes = kFlagBytes + kScreenBytes + kChecksumBytes;
static_assert(kScreenBlockBytes == kRomScreenBlockBytes,
              "a ROM block is a flag, its data, a checksum");

// A CODE block loaded at the screen's address puts its first bytes there.
bool AnnouncesScreen(const uint8_t* header) {
  if (header[kHeaderTypeAt] != kCodeType) return false;
  const uint32_t length = ReadLittleEndian16(header + kHeaderLengthAt);
  const uint32_t start = ReadLittleEndian16(header + kHeaderStartAt);
  return length == kScreenBytes || (start == kScreenAddress && length > kScreenBytes);
}

TapeStep ConsiderBlock(TapeWalk& walk, Cursor& cursor, uint64_t offset, uint64_t length,
                       TapeBlockKind kind, ScreenFound found, void* context) {
  if (length == kHeaderBlockBytes) {
    uint8_t header[kHeaderBlockBytes];
    if (ReadThroughCursor(cursor, offset, header, sizeof header) && header[0] == kHeaderFlag) {
      walk.screenAnnounced = AnnouncesScreen(header);
      CopyTrimmedName(header + kHeaderNameAt, kHeaderNameBytes, walk.name, sizeof walk.name);
      return TapeStep::kGoOn;
    }
  }
  const bool bare = kind == TapeBlockKind::kCustom && length == kScreenBytes;
  const bool announced = walk.screenAnnounced && (length >= kScreenBlockBytes || bare);
  const bool headerless = length == kScreenBlockBytes || bare;
  walk.screenAnnounced = false;
  if (!announced && !headerless) return TapeStep::kGoOn;
  ContainerScreen screen = {};
  static_assert(sizeof screen.name == sizeof walk.name, "a header's name is the screen's");
  if (announced) std::memcpy(screen.name, walk.name, sizeof screen.name);
  uint8_t bytes[kScreenBytes];
  // The caller checked the block against the file, so a failed read is a file
  // that could not be read.
  if (!ReadThroughCursor(cursor, offset + (bare ? 0 : kFlagBytes), bytes, sizeof bytes))
    return TapeStep::kUnreadable;
  screen.bytes = bytes;
  screen.size = sizeof bytes;
  return found(context, screen) ? TapeStep::kGoOn : TapeStep::kStop;
}

}  // namespace

TapeWalk StartTapeWalk() {
  TapeWalk walk = {};
  return walk;
}

TapeStep TakeTapeBlock(TapeWalk& walk, const ByteSource& file, uint64_t offset, uint64_t length,
                       ScreenFound found, void* context) {
  Cursor cursor = CursorAt(file, offset);
  return ConsiderBlock(walk, cursor, offset, length, TapeBlockKind::kRom, found, context);
}

bool TakeTapeDataBlock(Cursor& cursor, TapeWalk& walk, uint64_t length, ScreenFound found,
                       void* context, const char** reason, ContainerResult* result,
                       TapeBlockKind kind) {
  const uint64_t offset = cursor.offset;
  if (!SkipBytes(cursor, length)) {
    *result = Lie(reason, "block runs past the end");
    return false;
  }
  switch (ConsiderBlock(walk, cursor, offset, length, kind, found, context)) {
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
