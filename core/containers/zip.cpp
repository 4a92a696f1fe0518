// Zip archives, read from the end: the end record (the last 22 bytes, unless a
// comment of up to 64 KiB follows it), ZIP64's end record where its locator
// stands right before, then the central directory, one entry per member in the
// archive's order. A member is read only when its name and stated size could
// be a screen file or a container; its local header then says where its bytes
// begin. Stored and deflated members are read; encrypted ones, other methods,
// and archives inside the archive are passed over.
#include <cstring>

#include "core/containers/container.h"
#include "core/containers/cursor.h"
#include "core/containers/packed_member.h"
#include "core/containers/read_window.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint64_t kEndRecordBytes = 22;
constexpr uint64_t kLongestComment = 0xFFFF;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint64_t kZip64LocatorBytes = 20;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint64_t kZip64EndBytes = 56;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr size_t kCentralEntryBytes = 46;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kLocalHeaderBytes = 30;

constexpr int kSignatureWidth = 4;
constexpr int kWordWidth = 2;
constexpr int kLongWidth = 4;

// Fields of a central directory entry.
constexpr size_t kEntryFlagsAt = 8;
constexpr size_t kEntryMethodAt = 10;
constexpr size_t kEntryCrcAt = 16;
constexpr size_t kEntryPackedAt = 20;
constexpr size_t kEntrySizeAt = 24;
constexpr size_t kEntryNameLengthAt = 28;
constexpr size_t kEntryExtraLengthAt = 30;
constexpr size_t kEntryCommentLengthAt = 32;
constexpr size_t kEntryLocalAt = 42;
// And of a local header.
constexpr size_t kLocalNameLengthAt = 26;
constexpr size_t kLocalExtraLengthAt = 28;

constexpr uint16_t kEncryptedFlag = 0x0001;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// A 32-bit field of all ones says the value is in the ZIP64 extra field.
constexpr uint32_t kInZip64 = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint64_t kExtraHeaderBytes = 4;
constexpr uint64_t kZip64FieldBytes = 8;
constexpr uint64_t kZip64RecordLengthBytes = 8;

struct Directory {
  uint64_t entries;
  uint64_t offset;
  uint64_t bytes;
};

// For the steps that answer yes or no: no, with the reason.
bool Refuse(const char** reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

uint64_t TakeLittleEndian64(Cursor& cursor) {
  const uint64_t low = TakeLittleEndian(cursor, kLongWidth);
  return low | uint64_t(TakeLittleEndian(cursor, kLongWidth)) << 32;
}

// The end record is the last signature whose comment length reaches exactly to
// the end of the file; a comment may itself hold the signature's bytes.
bool FindEndRecord(const ByteSource& file, uint64_t* at) {
  if (file.size < kEndRecordBytes) return false;
  const uint64_t last = file.size - kEndRecordBytes;
  const uint64_t lowest = last > kLongestComment ? last - kLongestComment : 0;
  for (uint64_t pos = last + 1; pos-- > lowest;) {
    Cursor cursor = CursorAt(file, pos);
    if (TakeLittleEndian(cursor, kSignatureWidth) != kEndSignature) continue;
    SkipBytes(cursor, kEndRecordBytes - kSignatureWidth - kWordWidth);
    if (TakeLittleEndian(cursor, kWordWidth) == last - pos && !cursor.lied) {
      *at = pos;
      return true;
    }
  }
  return false;
}

// ZIP64's end record, found by the locator right before the end record, holds
// the directory's place in 64-bit fields.
ContainerResult ReadZip64End(const ByteSource& file, uint64_t locatorAt, Directory* directory,
                             uint64_t* recordsAt, const char** reason) {
  Cursor locator = CursorAt(file, locatorAt + kSignatureWidth + kLongWidth);
  const uint64_t endAt = TakeLittleEndian64(locator);
  if (locator.lied || endAt > locatorAt || locatorAt - endAt < kZip64EndBytes)
    return Lie(reason, "ZIP64 end record runs past its locator");
  Cursor end = CursorAt(file, endAt);
  if (TakeLittleEndian(end, kSignatureWidth) != kZip64EndSignature)
    return Lie(reason, "no ZIP64 end record where its locator says");
  SkipBytes(end, kZip64RecordLengthBytes + kWordWidth + kWordWidth);  // and two versions
  const uint32_t disk = TakeLittleEndian(end, kLongWidth);
  const uint32_t directoryDisk = TakeLittleEndian(end, kLongWidth);
  const uint64_t onDisk = TakeLittleEndian64(end);
  directory->entries = TakeLittleEndian64(end);
  directory->bytes = TakeLittleEndian64(end);
  directory->offset = TakeLittleEndian64(end);
  if (end.lied) return Lie(reason, "ZIP64 end record runs past the end");
  if (disk != 0 || directoryDisk != 0 || onDisk != directory->entries) {
    if (reason) *reason = "split over several disks";
    return ContainerResult::kNotThis;
  }
  *recordsAt = endAt;
  return ContainerResult::kDone;
}

ContainerResult ReadDirectory(const ByteSource& file, Directory* directory, const char** reason) {
  uint64_t endAt = 0;
  if (!FindEndRecord(file, &endAt)) {
    if (reason) *reason = "no zip end record";
    return ContainerResult::kNotThis;
  }
  Cursor end = CursorAt(file, endAt + kSignatureWidth);
  const uint32_t disk = TakeLittleEndian(end, kWordWidth);
  const uint32_t directoryDisk = TakeLittleEndian(end, kWordWidth);
  const uint32_t onDisk = TakeLittleEndian(end, kWordWidth);
  directory->entries = TakeLittleEndian(end, kWordWidth);
  directory->bytes = TakeLittleEndian(end, kLongWidth);
  directory->offset = TakeLittleEndian(end, kLongWidth);
  uint64_t recordsAt = endAt;
  if (endAt >= kZip64LocatorBytes) {
    Cursor locator = CursorAt(file, endAt - kZip64LocatorBytes);
    if (TakeLittleEndian(locator, kSignatureWidth) == kZip64LocatorSignature) {
      const ContainerResult result =
          ReadZip64End(file, endAt - kZip64LocatorBytes, directory, &recordsAt, reason);
      if (result != ContainerResult::kDone) return result;
    } else if (disk != 0 || directoryDisk != 0 || onDisk != directory->entries) {
      if (reason) *reason = "split over several disks";
      return ContainerResult::kNotThis;
    }
  }
  if (directory->offset > recordsAt || directory->bytes > recordsAt - directory->offset)
    return Lie(reason, "central directory runs past its end record");
  if (directory->entries > directory->bytes / kCentralEntryBytes)
    return Lie(reason, "more entries than the central directory holds");
  return ContainerResult::kDone;
}

struct Entry {
  uint16_t flags;
  uint16_t method;
  uint32_t crc;
  uint64_t packedBytes;
  uint64_t size;
  uint64_t localAt;
  char name[kContainerScreenNameBytes];
};

// The 64-bit values of the fields that hold all ones, in the order size, packed
// size, local header offset, from the extra field with ZIP64's id.
bool ReadZip64Sizes(const ByteSource& file, uint64_t extraAt, uint64_t extraBytes, Entry* entry) {
  Cursor cursor = CursorAt(file, extraAt);
  const uint64_t extraEnd = extraAt + extraBytes;
  while (extraEnd - cursor.offset >= kExtraHeaderBytes && !cursor.lied) {
    const uint32_t id = TakeLittleEndian(cursor, kWordWidth);
    const uint32_t length = TakeLittleEndian(cursor, kWordWidth);
    if (length > extraEnd - cursor.offset) return false;
    if (id != kZip64ExtraId) {
      SkipBytes(cursor, length);
      continue;
    }
    uint64_t* fields[] = {&entry->size, &entry->packedBytes, &entry->localAt};
    uint64_t left = length;
    for (uint64_t* field : fields) {
      if (*field != kInZip64) continue;
      if (left < kZip64FieldBytes) return false;
      *field = TakeLittleEndian64(cursor);
      left -= kZip64FieldBytes;
    }
    return !cursor.lied;
  }
  return false;
}

// Reads one entry at the cursor and steps past it; false when it runs past the
// directory's end, with reason set.
bool TakeEntry(Cursor& cursor, uint64_t directoryEnd, Entry* entry, const char** reason) {
  uint8_t fixed[kCentralEntryBytes];
  if (directoryEnd - cursor.offset < kCentralEntryBytes || !TakeBytes(cursor, fixed, sizeof fixed))
    return Refuse(reason, "entry runs past the central directory");
  if (ReadLittleEndian(fixed, kSignatureWidth) != kCentralSignature)
    return Refuse(reason, "central directory entry without its signature");
  entry->flags = uint16_t(ReadLittleEndian(fixed + kEntryFlagsAt, kWordWidth));
  entry->method = uint16_t(ReadLittleEndian(fixed + kEntryMethodAt, kWordWidth));
  entry->crc = ReadLittleEndian(fixed + kEntryCrcAt, kLongWidth);
  entry->packedBytes = ReadLittleEndian(fixed + kEntryPackedAt, kLongWidth);
  entry->size = ReadLittleEndian(fixed + kEntrySizeAt, kLongWidth);
  entry->localAt = ReadLittleEndian(fixed + kEntryLocalAt, kLongWidth);
  const uint64_t nameBytes = ReadLittleEndian(fixed + kEntryNameLengthAt, kWordWidth);
  const uint64_t extraBytes = ReadLittleEndian(fixed + kEntryExtraLengthAt, kWordWidth);
  const uint64_t commentBytes = ReadLittleEndian(fixed + kEntryCommentLengthAt, kWordWidth);
  const uint64_t nameAt = cursor.offset;
  if (nameBytes + extraBytes + commentBytes > directoryEnd - nameAt)
    return Refuse(reason, "entry runs past the central directory");
  char tail[kMemberNameTailBytes];
  const size_t tailBytes = nameBytes < sizeof tail ? size_t(nameBytes) : sizeof tail;
  if (!ReadBytesAt(*cursor.source, nameAt + nameBytes - tailBytes, tail, tailBytes))
    return Refuse(reason, "entry name cannot be read");
  CopyMemberBaseName(tail, tailBytes, entry->name, sizeof entry->name);
  if ((entry->size == kInZip64 || entry->packedBytes == kInZip64 || entry->localAt == kInZip64) &&
      !ReadZip64Sizes(*cursor.source, nameAt + nameBytes, extraBytes, entry))
    return Refuse(reason, "ZIP64 sizes missing from the extra field");
  SkipBytes(cursor, nameBytes + extraBytes + commentBytes);
  return true;
}

bool WorthReading(const Entry& entry) {
  if (entry.flags & kEncryptedFlag) return false;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) return false;
  return MayHoldPackedScreen(entry.name, entry.size);
}

// Where a member's bytes lie, by its local header; they must end before the
// central directory.
ContainerResult LocateMember(const ByteSource& file, const Entry& entry, const Directory& directory,
                             PackedMember* member, const char** reason) {
  if (entry.localAt > directory.offset || directory.offset - entry.localAt < kLocalHeaderBytes)
    return Lie(reason, "local header lies outside the members");
  uint8_t header[kLocalHeaderBytes];
  if (!ReadBytesAt(file, entry.localAt, header, sizeof header))
    return Lie(reason, "local header cannot be read");
  if (ReadLittleEndian(header, kSignatureWidth) != kLocalSignature)
    return Lie(reason, "no local header where the directory says");
  const uint64_t dataAt = entry.localAt + kLocalHeaderBytes +
                          ReadLittleEndian(header + kLocalNameLengthAt, kWordWidth) +
                          ReadLittleEndian(header + kLocalExtraLengthAt, kWordWidth);
  if (dataAt > directory.offset || entry.packedBytes > directory.offset - dataAt)
    return Lie(reason, "member runs into the central directory");
  if (entry.method == kMethodStored && entry.packedBytes != entry.size)
    return Lie(reason, "stored member's two sizes differ");
  *member = PackedMember{
      &file,
      dataAt,
      entry.packedBytes,
      entry.size,
      entry.crc,
      entry.method == kMethodStored ? PackingMethod::kStored : PackingMethod::kDeflated};
  return ContainerResult::kDone;
}

ContainerResult ListZip(const ByteSource& raw, ScreenFound found, void* context,
                        const char** reason) {
  ReadWindow window;
  const ByteSource file = WindowedSource(&window, raw);
  Directory directory = {};
  const ContainerResult read = ReadDirectory(file, &directory, reason);
  if (read != ContainerResult::kDone) return read;
  const uint64_t directoryEnd = directory.offset + directory.bytes;
  Cursor cursor = CursorAt(file, directory.offset);
  for (uint64_t i = 0; i < directory.entries; ++i) {
    Entry entry = {};
    if (!TakeEntry(cursor, directoryEnd, &entry, reason)) return ContainerResult::kLies;
    if (!WorthReading(entry)) continue;
    PackedMember member;
    const ContainerResult located = LocateMember(file, entry, directory, &member, reason);
    if (located != ContainerResult::kDone) return located;
    const MemberStep step = ListPackedMember(member, entry.name, found, context, reason);
    if (step == MemberStep::kStop) return ContainerResult::kDone;
    if (step == MemberStep::kLies) return ContainerResult::kLies;
  }
  if (cursor.offset != directoryEnd)
    return Lie(reason, "central directory's length does not match its entries");
  return ContainerResult::kDone;
}

}  // namespace

extern const ContainerFormat kZipContainer = {"ZIP", "zip", kLargestArchiveFile, ListZip};
