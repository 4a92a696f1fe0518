// RZX input recordings: "RZX!", a version (2) and flags (4), then blocks of an
// ID byte and a 32-bit length that counts the whole block, its five bytes of ID
// and length included. A recording starts from the snapshot in the first
// snapshot block (0x30): flags (bit 0: only a reference to a file elsewhere;
// bit 1: zlib-compressed), the snapshot's extension in four bytes ("z80",
// "szx"), its length once inflated, and the snapshot.
//
// The screen is that snapshot's, found by the lister of its own format over the
// snapshot's bytes (inflated as far as that lister reads). An input recording
// block before any snapshot starts from a machine no file describes, which has
// no screen.
#include <cstring>

#include "core/container.h"
#include "core/cursor.h"
#include "core/archives/nested_source.h"
#include "core/archives/packed_source.h"
#include "core/extension.h"

namespace {

constexpr char kSignature[] = "RZX!";
constexpr size_t kSignatureBytes = sizeof kSignature - 1;
constexpr uint64_t kHeaderBytes = 10;
constexpr uint64_t kBlockHeaderBytes = 5;

constexpr uint8_t kSnapshotBlock = 0x30;
constexpr uint8_t kInputRecordingBlock = 0x80;
constexpr uint64_t kSnapshotHeaderBytes = 12;  // flags, extension, inflated length
constexpr size_t kExtensionAt = 4;
constexpr size_t kExtensionBytes = 4;
constexpr size_t kInflatedLengthAt = 8;
constexpr uint32_t kExternalBit = 0x01;
constexpr uint32_t kCompressedBit = 0x02;

// The snapshot formats a recording may start from.
constexpr char kSnapshotExtensions[] = "z80;szx;sna;sp";
constexpr size_t kNameBytes = sizeof "snapshot." + kExtensionBytes;

constexpr uint64_t kLargestRzx = uint64_t(16) << 20;
// Its header and a snapshot block's, the snapshot itself compressed into few bytes.
constexpr uint64_t kSmallestRzx = kHeaderBytes + kBlockHeaderBytes + kSnapshotHeaderBytes;

ContainerResult ListSnapshot(const ByteSource& file, uint64_t offset, uint64_t bytes,
                             ScreenFound found, void* context, const char** reason) {
  uint8_t header[kSnapshotHeaderBytes];
  if (bytes < kSnapshotHeaderBytes || !ReadBytesAt(file, offset, header, sizeof header))
    return Lie(reason, "snapshot block too short");
  const uint32_t flags = ReadLittleEndian32(header);
  if (flags & kExternalBit) return ContainerResult::kDone;
  char name[kNameBytes] = "snapshot.";
  const size_t stem = std::strlen(name);
  for (size_t i = 0; i < kExtensionBytes && header[kExtensionAt + i]; ++i)
    name[stem + i] = char(header[kExtensionAt + i]);
  const ContainerFormat* inner = ContainerForName(name);
  if (!inner || !HasExtensionIn(name, kSnapshotExtensions))
    return Lie(reason, "snapshot of no known format");
  const uint64_t inflatedBytes = ReadLittleEndian32(header + kInflatedLengthAt);
  if (inner->largestFile && inflatedBytes > inner->largestFile)
    return Lie(reason, "snapshot larger than its format allows");
  const uint64_t dataAt = offset + kSnapshotHeaderBytes;
  const uint64_t dataBytes = bytes - kSnapshotHeaderBytes;
  ContainerResult result;
  const char* innerReason = nullptr;
  if (!(flags & kCompressedBit)) {
    if (dataBytes != inflatedBytes) return Lie(reason, "snapshot length does not fit its block");
    SlicedSource slice;
    const ByteSource snapshot = SliceSource(&slice, file, dataAt, dataBytes);
    result = inner->list(snapshot, found, context, &innerReason);
  } else {
    const PackedFile packed = {&file, dataAt, dataBytes, inflatedBytes, Packing::kZlib, false, 0};
    PackedSource* inflating = StartUnpacking(packed);
    if (!inflating) return Lie(reason, "no memory for the snapshot");
    result = inner->list(UnpackedSource(inflating), found, context, &innerReason);
    StopUnpacking(inflating);
  }
  // A snapshot that is not what its extension says is a recording that lies.
  if (result == ContainerResult::kNotThis) return Lie(reason, "snapshot is not of its format");
  if (result == ContainerResult::kLies && reason) *reason = innerReason;
  return result;
}

ContainerResult ListRzx(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestRzx) return RefuseTooLarge(reason);
  uint8_t header[kHeaderBytes];
  if (!ReadBytesAt(file, 0, header, sizeof header) ||
      std::memcmp(header, kSignature, kSignatureBytes) != 0) {
    if (reason) *reason = "no RZX signature";
    return ContainerResult::kNotThis;
  }
  Cursor cursor = CursorAt(file, kHeaderBytes);
  while (BytesLeft(cursor) > 0) {
    uint8_t id = 0;
    TakeBytes(cursor, &id, sizeof id);
    const uint64_t length = TakeLittleEndian32(cursor);
    if (cursor.lied) return Lie(reason, "block header runs past the end");
    if (length < kBlockHeaderBytes) return Lie(reason, "block shorter than its header");
    const uint64_t body = cursor.offset;
    if (!SkipBytes(cursor, length - kBlockHeaderBytes))
      return Lie(reason, "block runs past the end");
    if (id == kInputRecordingBlock) return ContainerResult::kDone;
    if (id == kSnapshotBlock)
      return ListSnapshot(file, body, length - kBlockHeaderBytes, found, context, reason);
  }
  return ContainerResult::kDone;
}

}  // namespace

extern const ContainerFormat kRzxContainer = {"RZX", "rzx", kLargestRzx, kSmallestRzx, ListRzx};
