// TZX: "ZXTape!", 0x1A and a version, then blocks each led by an ID byte. The
// standard-speed (0x10), turbo-speed (0x11) and pure data (0x14) blocks carry
// tape blocks, and the tape rule finds screens among them (a turbo or pure data
// block, as custom loaders write them, may hold a screen without a flag); every other block is
// stepped over by the length rule of its ID, an unknown ID by the 32-bit length that every later ID
// puts first.
//
// A header's data block is the next block that carries data: pauses, groups,
// texts, loops and the like between them keep it "right after", while direct,
// CSW and generalized data blocks (data in a form not read here) end the
// header's announcement.
//
// An archivist may keep the tape's loading screen in a custom info block
// (0x35) whose identifier is "Spectrum Screen": a description's length (1) and
// text, the border colour (1), then the 6912 bytes. Wherever it lies on the
// tape, that screen comes first, before any screen among the data blocks.
#include <cstring>

#include "core/container.h"
#include "core/cursor.h"
#include "core/containers/tape_screen.h"
#include "core/forms/spectrum_screen.h"

namespace {

constexpr char kSignature[] = "ZXTape!\x1A";
constexpr size_t kSignatureBytes = sizeof kSignature - 1;
constexpr uint64_t kVersionBytes = 2;
// Direct recordings of whole cassette sides run to several MB; 16 MiB is beyond
// any real TZX.
constexpr uint64_t kLargestTzx = uint64_t(16) << 20;
// Its header, then one block's id and a bare screen.
constexpr uint64_t kSmallestTzx = kSignatureBytes + kVersionBytes + 1 + kBareScreenBlockBytes;

// Block IDs.
constexpr uint8_t kStandardSpeed = 0x10;
constexpr uint8_t kTurboSpeed = 0x11;
constexpr uint8_t kPureTone = 0x12;
constexpr uint8_t kPulseSequence = 0x13;
constexpr uint8_t kPureData = 0x14;
constexpr uint8_t kDirectRecording = 0x15;
constexpr uint8_t kC64RomData = 0x16;
constexpr uint8_t kC64TurboData = 0x17;
constexpr uint8_t kCswRecording = 0x18;
constexpr uint8_t kGeneralizedData = 0x19;
constexpr uint8_t kPause = 0x20;
constexpr uint8_t kGroupStart = 0x21;
constexpr uint8_t kGroupEnd = 0x22;
constexpr uint8_t kJump = 0x23;
constexpr uint8_t kLoopStart = 0x24;
constexpr uint8_t kLoopEnd = 0x25;
constexpr uint8_t kCallSequence = 0x26;
constexpr uint8_t kReturn = 0x27;
constexpr uint8_t kSelect = 0x28;
constexpr uint8_t kStopIf48K = 0x2A;
constexpr uint8_t kSignalLevel = 0x2B;
constexpr uint8_t kText = 0x30;
constexpr uint8_t kMessage = 0x31;
constexpr uint8_t kArchiveInfo = 0x32;
constexpr uint8_t kHardwareType = 0x33;
constexpr uint8_t kEmulationInfo = 0x34;
constexpr uint8_t kCustomInfo = 0x35;
constexpr uint8_t kSnapshot = 0x40;
constexpr uint8_t kGlue = 0x5A;

// Fixed parts of the blocks that carry a length of their own.
constexpr uint64_t kStandardPauseBytes = 2;
constexpr uint64_t kTurboTimingBytes = 15;    // pilot, syncs, bits, pilot length, last bits, pause
constexpr uint64_t kPureDataTimingBytes = 7;  // zero and one pulses, last bits, pause
constexpr uint64_t kDirectTimingBytes = 5;
constexpr int kRecordingLengthWidth = 3;
constexpr int kExtensionLengthWidth = 4;
constexpr uint64_t kCustomInfoIdBytes = 16;
constexpr uint64_t kMessageTimeBytes = 1;
constexpr uint64_t kSnapshotTypeBytes = 1;
constexpr int kSnapshotLengthWidth = 3;
constexpr uint64_t kPulseBytes = 2;
constexpr uint64_t kCallBytes = 2;
constexpr uint64_t kHardwareEntryBytes = 3;
// The widths of the counts that lead blocks, and the size of what texts count.
constexpr int kByteCount = 1;
constexpr int kWordCount = 2;
constexpr uint64_t kCharacterBytes = 1;

// Blocks of fixed length.
constexpr uint64_t kPureToneBytes = 4;
constexpr uint64_t kPauseBytes = 2;
constexpr uint64_t kJumpBytes = 2;
constexpr uint64_t kLoopStartBytes = 2;
constexpr uint64_t kEmulationInfoBytes = 8;
constexpr uint64_t kGlueBytes = 9;

// The length of a block's body from a count of entries of entryBytes each.
bool SkipCounted(Cursor& cursor, int countWidth, uint64_t entryBytes) {
  const uint64_t count = TakeLittleEndian(cursor, countWidth);
  return !cursor.lied && SkipBytes(cursor, count * entryBytes);
}

// Steps over a block the screen rule does not read, the cursor just past its
// ID; false when it runs past the end.
bool SkipBlock(Cursor& cursor, uint8_t id) {
  switch (id) {
    case kPureTone:
      return SkipBytes(cursor, kPureToneBytes);
    case kPulseSequence:
      return SkipCounted(cursor, kByteCount, kPulseBytes);
    case kDirectRecording:
      return SkipBytes(cursor, kDirectTimingBytes) &&
             SkipCounted(cursor, kRecordingLengthWidth, kCharacterBytes);
    case kPause:
      return SkipBytes(cursor, kPauseBytes);
    case kGroupStart:
      return SkipCounted(cursor, kByteCount, kCharacterBytes);
    case kGroupEnd:
      return true;
    case kJump:
      return SkipBytes(cursor, kJumpBytes);
    case kLoopStart:
      return SkipBytes(cursor, kLoopStartBytes);
    case kLoopEnd:
      return true;
    case kCallSequence:
      return SkipCounted(cursor, kWordCount, kCallBytes);
    case kReturn:
      return true;
    case kSelect:
      return SkipCounted(cursor, kWordCount, kCharacterBytes);
    case kText:
      return SkipCounted(cursor, kByteCount, kCharacterBytes);
    case kMessage:
      return SkipBytes(cursor, kMessageTimeBytes) &&
             SkipCounted(cursor, kByteCount, kCharacterBytes);
    case kArchiveInfo:
      return SkipCounted(cursor, kWordCount, kCharacterBytes);
    case kHardwareType:
      return SkipCounted(cursor, kByteCount, kHardwareEntryBytes);
    case kEmulationInfo:
      return SkipBytes(cursor, kEmulationInfoBytes);
    case kCustomInfo:
      return SkipBytes(cursor, kCustomInfoIdBytes) &&
             SkipCounted(cursor, kExtensionLengthWidth, kCharacterBytes);
    case kSnapshot:
      return SkipBytes(cursor, kSnapshotTypeBytes) &&
             SkipCounted(cursor, kSnapshotLengthWidth, kCharacterBytes);
    case kGlue:
      return SkipBytes(cursor, kGlueBytes);
    // These lead with a 32-bit length of what follows it, as does every ID not
    // known here.
    case kC64RomData:
    case kC64TurboData:
    case kCswRecording:
    case kGeneralizedData:
    case kStopIf48K:
    case kSignalLevel:
    default:
      return SkipCounted(cursor, kExtensionLengthWidth, kCharacterBytes);
  }
}

// Blocks that hold data in a form the screen rule does not read.
bool CarriesOtherData(uint8_t id) {
  return id == kDirectRecording || id == kC64RomData || id == kC64TurboData ||
         id == kCswRecording || id == kGeneralizedData;
}

// Steps over the header of a block that carries a tape block (standard speed,
// turbo speed, pure data) and gives the tape block's length; false, reading
// nothing, for every other ID.
bool TakeCarriedLength(Cursor& cursor, uint8_t id, uint64_t* length) {
  if (id == kStandardSpeed) {
    SkipBytes(cursor, kStandardPauseBytes);
    *length = TakeLittleEndian16(cursor);
  } else if (id == kTurboSpeed) {
    SkipBytes(cursor, kTurboTimingBytes);
    *length = TakeLittleEndian24(cursor);
  } else if (id == kPureData) {
    SkipBytes(cursor, kPureDataTimingBytes);
    *length = TakeLittleEndian24(cursor);
  } else {
    return false;
  }
  return true;
}

// The loading screen a custom info block keeps: a description, the border and
// the screen.
constexpr char kLoadingScreenId[] = "Spectrum Screen";
constexpr uint64_t kLoadingScreenBorderBytes = 1;

// Walks the blocks from the cursor for a custom info block of the loading
// screen and delivers its screen. A tape whose lengths do not fit is left to
// the walk of its data blocks to tell; a loading screen block too short for a
// screen is passed over. False when the callback asked to stop.
bool DeliverLoadingScreen(Cursor cursor, ScreenFound found, void* context) {
  while (BytesLeft(cursor) > 0) {
    uint8_t id = 0;
    TakeBytes(cursor, &id, sizeof id);
    uint64_t carried = 0;
    if (TakeCarriedLength(cursor, id, &carried)) {
      if (!SkipBytes(cursor, carried)) return true;
      continue;
    }
    if (id != kCustomInfo) {
      if (!SkipBlock(cursor, id)) return true;
      continue;
    }
    uint8_t identifier[kCustomInfoIdBytes];
    TakeBytes(cursor, identifier, sizeof identifier);
    const uint64_t length = TakeLittleEndian32(cursor);
    const uint64_t body = cursor.offset;
    if (!SkipBytes(cursor, length)) return true;
    char name[kCustomInfoIdBytes + 1];
    CopyTrimmedName(identifier, sizeof identifier, name, sizeof name);
    uint8_t descriptionBytes = 0;
    if (std::strcmp(name, kLoadingScreenId) != 0 || length == 0 ||
        !ReadBytesAt(*cursor.source, body, &descriptionBytes, sizeof descriptionBytes) ||
        length - sizeof descriptionBytes <
            descriptionBytes + kLoadingScreenBorderBytes + uint64_t(kScreenBytes))
      continue;
    uint8_t bytes[kScreenBytes];
    const uint64_t screenAt =
        body + sizeof descriptionBytes + descriptionBytes + kLoadingScreenBorderBytes;
    if (!ReadBytesAt(*cursor.source, screenAt, bytes, sizeof bytes)) return true;
    ContainerScreen screen = {};
    screen.bytes = bytes;
    screen.size = sizeof bytes;
    return found(context, screen);
  }
  return true;
}

ContainerResult ListTzx(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestTzx) return RefuseTooLarge(reason);
  uint8_t signature[kSignatureBytes];
  if (!ReadBytesAt(file, 0, signature, sizeof signature) ||
      std::memcmp(signature, kSignature, kSignatureBytes) != 0) {
    if (reason) *reason = "no TZX signature";
    return ContainerResult::kNotThis;
  }
  Cursor cursor = CursorAt(file, kSignatureBytes);
  if (!SkipBytes(cursor, kVersionBytes)) return Lie(reason, "version runs past the end");
  if (!DeliverLoadingScreen(cursor, found, context)) return ContainerResult::kDone;
  TapeWalk walk = StartTapeWalk();
  while (BytesLeft(cursor) > 0) {
    uint8_t id = 0;
    TakeBytes(cursor, &id, sizeof id);
    uint64_t length = 0;
    if (!TakeCarriedLength(cursor, id, &length)) {
      if (!SkipBlock(cursor, id)) return Lie(reason, "block runs past the end");
      if (CarriesOtherData(id)) BreakTapeAnnouncement(walk);
      continue;
    }
    const TapeBlockKind kind = id == kStandardSpeed ? TapeBlockKind::kRom : TapeBlockKind::kCustom;
    if (cursor.lied) return Lie(reason, "block header runs past the end");
    ContainerResult result;
    if (!TakeTapeDataBlock(cursor, walk, length, found, context, reason, &result, kind))
      return result;
  }
  return ContainerResult::kDone;
}

}  // namespace

extern const ContainerFormat kTzxContainer = {"TZX", "tzx", kLargestTzx, kSmallestTzx, ListTzx};
