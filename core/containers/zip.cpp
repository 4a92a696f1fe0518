// Zip archives, read from the end: the end record (the last 22 bytes, unless a
// comment of up to 64 KiB follows it), ZIP64's end record where its locator
// stands right before, then the central directory, one entry per member in the
// archive's order. A member is read only when its name and stated size could
// be a screen file or a container; its local header then says where its bytes
// begin. Stored and deflated members are read; encrypted ones, other methods,
// and archives inside the archive are passed over.
#include "core/containers/container.h"
#include "core/containers/cursor.h"
#include "core/containers/packed_member.h"
#include "core/containers/read_window.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr size_t kEndRecordBytes = 22;
constexpr uint64_t kLongestComment = 0xFFFF;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kZip64LocatorBytes = 20;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr size_t kZip64EndBytes = 56;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr size_t kCentralEntryBytes = 46;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kLocalHeaderBytes = 30;

constexpr int kWord = 2;
constexpr int kLong = 4;

// Fields of the end record, ZIP64's locator and end record.
constexpr size_t kEndDisksAt = 4;  // this disk's number and the directory's, 0 in one file
constexpr size_t kEndEntriesAt = 10;
constexpr size_t kEndDirectoryBytesAt = 12;
constexpr size_t kEndDirectoryAt = 16;
constexpr size_t kEndCommentLengthAt = 20;
constexpr size_t kLocatorEndAt = 8;
constexpr size_t kZip64DisksAt = 16;
constexpr size_t kZip64EntriesAt = 32;
constexpr size_t kZip64DirectoryBytesAt = 40;
constexpr size_t kZip64DirectoryAt = 48;
// Of a central directory entry.
constexpr size_t kEntryFlagsAt = 8;
constexpr size_t kEntryMethodAt = 10;
constexpr size_t kEntryCrcAt = 16;
constexpr size_t kEntryPackedAt = 20;
constexpr size_t kEntrySizeAt = 24;
constexpr size_t kEntryNameLengthAt = 28;
constexpr size_t kEntryExtraLengthAt = 30;
constexpr size_t kEntryCommentLengthAt = 32;
constexpr size_t kEntryLocalAt = 42;
// Of a local header.
constexpr size_t kLocalNameLengthAt = 26;
constexpr size_t kLocalExtraLengthAt = 28;

constexpr uint32_t kEncryptedFlag = 0x0001;
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;

// A 32-bit field of all ones says the value is in the ZIP64 extra field.
constexpr uint32_t kInZip64 = 0xFFFFFFFF;
constexpr uint32_t kZip64ExtraId = 0x0001;
constexpr size_t kExtraHeaderBytes = 4;
constexpr size_t kZip64FieldBytes = 8;

constexpr const char* kBadEntry = "bad central directory entry";
constexpr const char* kBadMember = "member not where its entry says";

uint64_t ReadLittleEndian64(const uint8_t* bytes) {
  return ReadLittleEndian(bytes, kLong) | uint64_t(ReadLittleEndian(bytes + kLong, kLong)) << 32;
}

// The end record is the last signature whose comment length reaches exactly to
// the end of the file; a comment may itself hold the signature's bytes.
bool FindEndRecord(const ByteSource& file, uint8_t* record, uint64_t* at) {
  if (file.size < kEndRecordBytes) return false;
  const uint64_t last = file.size - kEndRecordBytes;
  const uint64_t lowest = last > kLongestComment ? last - kLongestComment : 0;
  for (uint64_t pos = last + 1; pos-- > lowest;) {
    if (!ReadBytesAt(file, pos, record, kEndRecordBytes)) return false;
    if (ReadLittleEndian(record, kLong) == kEndSignature &&
        ReadLittleEndian(record + kEndCommentLengthAt, kWord) == last - pos) {
      *at = pos;
      return true;
    }
  }
  return false;
}

struct Directory {
  uint64_t entries, offset, bytes;
};

ContainerResult ReadDirectory(const ByteSource& file, Directory* d, const char** reason) {
  uint8_t end[kZip64EndBytes];
  uint64_t endAt = 0;
  if (!FindEndRecord(file, end, &endAt)) {
    if (reason) *reason = "no zip end record";
    return ContainerResult::kNotThis;
  }
  uint32_t disks = ReadLittleEndian(end + kEndDisksAt, kLong);
  d->entries = ReadLittleEndian(end + kEndEntriesAt, kWord);
  d->bytes = ReadLittleEndian(end + kEndDirectoryBytesAt, kLong);
  d->offset = ReadLittleEndian(end + kEndDirectoryAt, kLong);
  uint64_t limit = endAt;
  uint8_t locator[kZip64LocatorBytes];
  if (endAt >= kZip64LocatorBytes &&
      ReadBytesAt(file, endAt - kZip64LocatorBytes, locator, sizeof locator) &&
      ReadLittleEndian(locator, kLong) == kZip64LocatorSignature) {
    limit = ReadLittleEndian64(locator + kLocatorEndAt);
    if (limit > endAt - kZip64LocatorBytes - kZip64EndBytes ||
        !ReadBytesAt(file, limit, end, kZip64EndBytes) ||
        ReadLittleEndian(end, kLong) != kZip64EndSignature)
      return Lie(reason, "ZIP64 end record missing");
    disks = ReadLittleEndian(end + kZip64DisksAt, kLong) |
            ReadLittleEndian(end + kZip64DisksAt + kLong, kLong);
    d->entries = ReadLittleEndian64(end + kZip64EntriesAt);
    d->bytes = ReadLittleEndian64(end + kZip64DirectoryBytesAt);
    d->offset = ReadLittleEndian64(end + kZip64DirectoryAt);
  }
  if (disks != 0) {
    if (reason) *reason = "split over several disks";
    return ContainerResult::kNotThis;
  }
  if (d->offset > limit || d->bytes > limit - d->offset)
    return Lie(reason, "directory runs past its end");
  return ContainerResult::kDone;
}

struct Entry {
  uint32_t flags, method, crc;
  uint64_t size, packedBytes, localAt;  // in ZIP64's order
  char name[kContainerScreenNameBytes];
};

// The 64-bit values of the fields that hold all ones, from ZIP64's extra field.
bool ReadZip64Sizes(const ByteSource& file, uint64_t at, uint64_t end, Entry* entry) {
  uint8_t field[kZip64FieldBytes];
  while (end - at >= kExtraHeaderBytes && ReadBytesAt(file, at, field, kExtraHeaderBytes)) {
    const uint64_t length = ReadLittleEndian(field + kWord, kWord);
    at += kExtraHeaderBytes;
    if (length > end - at) return false;
    if (ReadLittleEndian(field, kWord) == kZip64ExtraId) {
      uint64_t* const values[] = {&entry->size, &entry->packedBytes, &entry->localAt};
      for (uint64_t* value : values) {
        if (*value != kInZip64) continue;
        if (length < kZip64FieldBytes || !ReadBytesAt(file, at, field, kZip64FieldBytes))
          return false;
        *value = ReadLittleEndian64(field);
        at += kZip64FieldBytes;
      }
      return true;
    }
    at += length;
  }
  return false;
}

// Reads the entry at *at and steps past it; false when it does not fit.
bool TakeEntry(const ByteSource& file, uint64_t* at, uint64_t end, Entry* entry) {
  uint8_t fixed[kCentralEntryBytes];
  if (end - *at < kCentralEntryBytes || !ReadBytesAt(file, *at, fixed, sizeof fixed) ||
      ReadLittleEndian(fixed, kLong) != kCentralSignature)
    return false;
  entry->flags = ReadLittleEndian(fixed + kEntryFlagsAt, kWord);
  entry->method = ReadLittleEndian(fixed + kEntryMethodAt, kWord);
  entry->crc = ReadLittleEndian(fixed + kEntryCrcAt, kLong);
  entry->packedBytes = ReadLittleEndian(fixed + kEntryPackedAt, kLong);
  entry->size = ReadLittleEndian(fixed + kEntrySizeAt, kLong);
  entry->localAt = ReadLittleEndian(fixed + kEntryLocalAt, kLong);
  const uint64_t nameAt = *at + kCentralEntryBytes;
  const uint64_t extraAt = nameAt + ReadLittleEndian(fixed + kEntryNameLengthAt, kWord);
  const uint64_t extraEnd = extraAt + ReadLittleEndian(fixed + kEntryExtraLengthAt, kWord);
  *at = extraEnd + ReadLittleEndian(fixed + kEntryCommentLengthAt, kWord);
  if (*at > end) return false;
  char tail[kMemberNameTailBytes];
  const size_t tailBytes = extraAt - nameAt < sizeof tail ? size_t(extraAt - nameAt) : sizeof tail;
  if (!ReadBytesAt(file, extraAt - tailBytes, tail, tailBytes)) return false;
  CopyMemberBaseName(tail, tailBytes, entry->name, sizeof entry->name);
  return (entry->size != kInZip64 && entry->packedBytes != kInZip64 &&
          entry->localAt != kInZip64) ||
         ReadZip64Sizes(file, extraAt, extraEnd, entry);
}

// Where a member's bytes lie, by its local header: before the central directory.
bool LocateMember(const ByteSource& file, const Entry& entry, uint64_t directoryAt,
                  PackedFile* member) {
  uint8_t header[kLocalHeaderBytes];
  if (entry.localAt > directoryAt || directoryAt - entry.localAt < kLocalHeaderBytes ||
      !ReadBytesAt(file, entry.localAt, header, sizeof header) ||
      ReadLittleEndian(header, kLong) != kLocalSignature)
    return false;
  const uint64_t dataAt = entry.localAt + kLocalHeaderBytes +
                          ReadLittleEndian(header + kLocalNameLengthAt, kWord) +
                          ReadLittleEndian(header + kLocalExtraLengthAt, kWord);
  const bool stored = entry.method == kMethodStored;
  if (dataAt > directoryAt || entry.packedBytes > directoryAt - dataAt ||
      (stored && entry.packedBytes != entry.size))
    return false;
  *member = PackedFile{
      &file, dataAt,   entry.packedBytes, entry.size, stored ? Packing::kStored : Packing::kDeflate,
      true,  entry.crc};
  return true;
}

ContainerResult ListZip(const ByteSource& raw, ScreenFound found, void* context,
                        const char** reason) {
  if (raw.size > kLargestArchiveFile) return RefuseTooLarge(reason);
  ReadWindow window;
  const ByteSource file = WindowedSource(&window, raw);
  Directory directory = {};
  const ContainerResult read = ReadDirectory(file, &directory, reason);
  if (read != ContainerResult::kDone) return read;
  const uint64_t end = directory.offset + directory.bytes;
  uint64_t at = directory.offset;
  for (uint64_t i = 0; i < directory.entries; ++i) {
    Entry entry = {};
    if (!TakeEntry(file, &at, end, &entry)) return Lie(reason, kBadEntry);
    if ((entry.flags & kEncryptedFlag) ||
        (entry.method != kMethodStored && entry.method != kMethodDeflated) ||
        !MayHoldPackedScreen(entry.name, entry.size))
      continue;
    PackedFile member;
    if (!LocateMember(file, entry, directory.offset, &member)) return Lie(reason, kBadMember);
    const MemberStep step = ListPackedMember(member, entry.name, found, context, reason);
    if (step == MemberStep::kStop) return ContainerResult::kDone;
    if (step == MemberStep::kLies) return ContainerResult::kLies;
  }
  if (at != end) return Lie(reason, kBadEntry);
  return ContainerResult::kDone;
}

}  // namespace

extern const ContainerFormat kZipContainer = {"ZIP", "zip", kLargestArchiveFile, ListZip};
