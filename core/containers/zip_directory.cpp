// Zip archives, read from the end: the end record (the last 22 bytes, unless a
// comment of up to 64 KiB follows it), ZIP64's end record where its locator
// stands right before, then the central directory, one entry per member in the
// archive's order, and last each member's local header, which says where its
// bytes begin.
#include "core/containers/zip_directory.h"

#include <algorithm>
#include <cstdlib>

#include "core/containers/cursor.h"
#include "core/containers/packed_member.h"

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

constexpr const char* kBadZipEntry = "bad central directory entry";

// Fields of the end record, ZIP64's locator and end record.
constexpr size_t kEndDisksAt = 4;  // this disk's number and the directory's, 0 in one file
constexpr size_t kEndEntriesAt = 10;
constexpr size_t kEndDirectoryBytesAt = 12;
constexpr size_t kEndDirectoryAt = 16;
constexpr size_t kEndCommentLengthAt = 20;
constexpr size_t kLocatorEndAt = 8;
constexpr size_t kZip64DisksAt = 16;
constexpr size_t kZip64DirectoryDiskAt = 20;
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

// A 32-bit field of all ones says the value is in the ZIP64 extra field.
constexpr uint32_t kInZip64 = 0xFFFFFFFF;
constexpr uint32_t kZip64ExtraId = 0x0001;
constexpr size_t kExtraHeaderBytes = 4;  // its id, then its length
constexpr size_t kExtraLengthAt = 2;
constexpr size_t kZip64FieldBytes = 8;

// The end record is the last signature whose comment length reaches exactly to
// the end of the file; a comment may itself hold the signature's bytes.
bool FindEndRecord(const ByteSource& file, uint8_t* record, uint64_t* at) {
  if (file.size < kEndRecordBytes) return false;
  const uint64_t last = file.size - kEndRecordBytes;
  const uint64_t lowest = last > kLongestComment ? last - kLongestComment : 0;
  for (uint64_t pos = last + 1; pos-- > lowest;) {
    if (!ReadBytesAt(file, pos, record, kEndRecordBytes)) return false;
    if (ReadLittleEndian32(record) == kEndSignature &&
        ReadLittleEndian16(record + kEndCommentLengthAt) == last - pos) {
      *at = pos;
      return true;
    }
  }
  return false;
}

struct Extent {
  uint64_t entries, offset, bytes;
};

ContainerResult ReadExtent(const ByteSource& file, Extent* d, const char** reason) {
  uint8_t end[kZip64EndBytes];
  uint64_t endAt = 0;
  if (!FindEndRecord(file, end, &endAt)) {
    if (reason) *reason = "no zip end record";
    return ContainerResult::kNotThis;
  }
  uint32_t disks = ReadLittleEndian32(end + kEndDisksAt);
  d->entries = ReadLittleEndian16(end + kEndEntriesAt);
  d->bytes = ReadLittleEndian32(end + kEndDirectoryBytesAt);
  d->offset = ReadLittleEndian32(end + kEndDirectoryAt);
  uint64_t limit = endAt;
  uint8_t locator[kZip64LocatorBytes];
  if (endAt >= kZip64LocatorBytes &&
      ReadBytesAt(file, endAt - kZip64LocatorBytes, locator, sizeof locator) &&
      ReadLittleEndian32(locator) == kZip64LocatorSignature) {
    limit = ReadLittleEndian64(locator + kLocatorEndAt);
    if (limit > endAt - kZip64LocatorBytes - kZip64EndBytes ||
        !ReadBytesAt(file, limit, end, kZip64EndBytes) ||
        ReadLittleEndian32(end) != kZip64EndSignature)
      return Lie(reason, "ZIP64 end record missing");
    disks =
        ReadLittleEndian32(end + kZip64DisksAt) | ReadLittleEndian32(end + kZip64DirectoryDiskAt);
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
  // Every entry takes its fixed part at least.
  if (d->entries > d->bytes / kCentralEntryBytes) return Lie(reason, kBadZipEntry);
  return ContainerResult::kDone;
}

// The 64-bit values of the fields that hold all ones, from ZIP64's extra field,
// each counted against the field's own length.
bool ReadZip64Values(const ByteSource& file, uint64_t at, uint64_t end, ZipEntry* entry) {
  uint8_t field[kZip64FieldBytes];
  while (end - at >= kExtraHeaderBytes && ReadBytesAt(file, at, field, kExtraHeaderBytes)) {
    const uint64_t length = ReadLittleEndian16(field + kExtraLengthAt);
    at += kExtraHeaderBytes;
    if (length > end - at) return false;
    if (ReadLittleEndian16(field) == kZip64ExtraId) {
      uint64_t taken = 0;
      uint64_t* const values[] = {&entry->size, &entry->packedBytes, &entry->localAt};
      for (uint64_t* value : values) {
        if (*value != kInZip64) continue;
        if (length - taken < kZip64FieldBytes ||
            !ReadBytesAt(file, at + taken, field, kZip64FieldBytes))
          return false;
        *value = ReadLittleEndian64(field);
        taken += kZip64FieldBytes;
      }
      return true;
    }
    at += length;
  }
  return false;
}

// Reads the entry at *at and steps past it; false when it does not fit the
// directory, which then cannot be walked further.
bool TakeEntry(const ByteSource& file, uint64_t* at, uint64_t end, ZipEntry* entry) {
  uint8_t fixed[kCentralEntryBytes];
  if (end - *at < kCentralEntryBytes || !ReadBytesAt(file, *at, fixed, sizeof fixed) ||
      ReadLittleEndian32(fixed) != kCentralSignature)
    return false;
  *entry = ZipEntry{};
  entry->flags = ReadLittleEndian16(fixed + kEntryFlagsAt);
  entry->method = ReadLittleEndian16(fixed + kEntryMethodAt);
  entry->crc = ReadLittleEndian32(fixed + kEntryCrcAt);
  entry->packedBytes = ReadLittleEndian32(fixed + kEntryPackedAt);
  entry->size = ReadLittleEndian32(fixed + kEntrySizeAt);
  entry->localAt = ReadLittleEndian32(fixed + kEntryLocalAt);
  entry->nameAt = *at + kCentralEntryBytes;
  entry->nameBytes = ReadLittleEndian16(fixed + kEntryNameLengthAt);
  entry->extraBytes = ReadLittleEndian16(fixed + kEntryExtraLengthAt);
  const uint64_t extraAt = entry->nameAt + entry->nameBytes;
  const uint64_t extraEnd = extraAt + entry->extraBytes;
  *at = extraEnd + ReadLittleEndian16(fixed + kEntryCommentLengthAt);
  if (*at > end) return false;
  const bool inZip64 =
      entry->size == kInZip64 || entry->packedBytes == kInZip64 || entry->localAt == kInZip64;
  if (inZip64 && !ReadZip64Values(file, extraAt, extraEnd, entry))
    entry->state = ZipEntryState::kBadZip64;
  return true;
}

// Reads the local header: where the entry's bytes begin, before the directory.
void LocateEntry(const ByteSource& file, uint64_t directoryAt, ZipEntry* entry) {
  uint8_t header[kLocalHeaderBytes];
  if (entry->localAt > directoryAt || directoryAt - entry->localAt < kLocalHeaderBytes ||
      !ReadBytesAt(file, entry->localAt, header, sizeof header) ||
      ReadLittleEndian32(header) != kLocalSignature) {
    entry->state = ZipEntryState::kMisplaced;
    return;
  }
  const uint32_t skip = uint32_t(kLocalHeaderBytes) +
                        ReadLittleEndian16(header + kLocalNameLengthAt) +
                        ReadLittleEndian16(header + kLocalExtraLengthAt);
  const uint64_t dataAt = entry->localAt + skip;
  if (dataAt > directoryAt || entry->packedBytes > directoryAt - dataAt ||
      (entry->method == kZipMethodStored && entry->packedBytes != entry->size)) {
    entry->state = ZipEntryState::kMisplaced;
    return;
  }
  entry->dataSkip = skip;
}

// Visits the entries in the order of their local headers, reading each, and
// marks every entry whose header lies at or inside an earlier one's header or
// bytes, or at the same place as another's.
bool FindOverlaps(const ByteSource& file, ZipDirectory* d) {
  if (d->count == 0) return true;
  auto* order = static_cast<uint32_t*>(std::malloc(d->count * sizeof(uint32_t)));
  if (!order) return false;
  for (size_t i = 0; i < d->count; ++i) order[i] = uint32_t(i);
  ZipEntry* const entries = d->entries;
  // A heap sort: std::sort's introsort brings a partition and an insertion
  // sort too, some 800 bytes of the viewer's code, whose size is held.
  const auto earlier = [entries](uint32_t a, uint32_t b) {
    return entries[a].localAt < entries[b].localAt ||
           (entries[a].localAt == entries[b].localAt && a < b);
  };
  std::make_heap(order, order + d->count, earlier);
  std::sort_heap(order, order + d->count, earlier);
  uint64_t reach = 0;  // the end of the furthest header or bytes seen so far
  bool any = false;
  for (size_t i = 0; i < d->count; ++i) {
    ZipEntry& entry = entries[order[i]];
    const bool sameAsNext = i + 1 < d->count && entries[order[i + 1]].localAt == entry.localAt;
    const bool sameAsLast = i > 0 && entries[order[i - 1]].localAt == entry.localAt;
    if (entry.state == ZipEntryState::kSound) LocateEntry(file, d->directoryAt, &entry);
    const bool overlaps = sameAsNext || sameAsLast || (any && entry.localAt < reach);
    if (entry.dataSkip != 0) {
      const uint64_t end = entry.localAt + entry.dataSkip + entry.packedBytes;
      if (!any || end > reach) reach = end;
      any = true;
    }
    if (overlaps && entry.state != ZipEntryState::kBadZip64) entry.state = ZipEntryState::kOverlaps;
  }
  std::free(order);
  return true;
}

}  // namespace

ContainerResult ReadZipDirectory(const ByteSource& zip, ZipDirectory* directory,
                                 const char** reason) {
  *directory = ZipDirectory{};
  Extent extent = {};
  const ContainerResult read = ReadExtent(zip, &extent, reason);
  if (read != ContainerResult::kDone) return read;
  directory->directoryAt = extent.offset;
  if (extent.entries > 0) {
    directory->entries =
        static_cast<ZipEntry*>(std::malloc(size_t(extent.entries) * sizeof(ZipEntry)));
    if (!directory->entries) return Lie(reason, "directory too large to hold");
  }
  const uint64_t end = extent.offset + extent.bytes;
  uint64_t at = extent.offset;
  for (uint64_t i = 0; i < extent.entries; ++i) {
    if (!TakeEntry(zip, &at, end, &directory->entries[i])) {
      ReleaseZipDirectory(directory);
      return Lie(reason, kBadZipEntry);
    }
    directory->count = size_t(i + 1);
  }
  if (at != end || !FindOverlaps(zip, directory)) {
    ReleaseZipDirectory(directory);
    return Lie(reason, kBadZipEntry);
  }
  return ContainerResult::kDone;
}

void ReleaseZipDirectory(ZipDirectory* directory) {
  std::free(directory->entries);
  *directory = ZipDirectory{};
}

size_t ZipDirectoryBytes(const ZipDirectory& directory) {
  return sizeof directory + directory.count * sizeof(ZipEntry);
}

bool ZipEntryReadable(const ZipEntry& entry) {
  return entry.state == ZipEntryState::kSound && !(entry.flags & kZipEncryptedFlag) &&
         (entry.method == kZipMethodStored || entry.method == kZipMethodDeflated);
}

bool OpenZipMember(const ByteSource& zip, const ZipEntry& entry, InflateBudget* budget,
                   PackedFile* member) {
  if (!ZipEntryReadable(entry)) return false;
  const bool stored = entry.method == kZipMethodStored;
  *member = PackedFile{&zip,
                       entry.localAt + entry.dataSkip,
                       entry.packedBytes,
                       entry.size,
                       stored ? Packing::kStored : Packing::kDeflate,
                       true,
                       entry.crc,
                       budget};
  return true;
}
