// Zip archives, read from the end: the end record (the last 22 bytes, unless a
// comment of up to 64 KiB follows it), ZIP64's end record where its locator
// stands right before, then the central directory, one entry per member in the
// archive's order. A member's local header, which says where its bytes begin,
// is read only when the member is opened.
#include "core/archives/zip_directory.h"

#include <algorithm>
#include <cstdlib>

#include "core/cursor.h"
#include "core/archives/packed_member.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr size_t kEndRecordBytes = kZipEndRecordBytes;
constexpr uint64_t kLongestComment = 0xFFFF;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kZip64LocatorBytes = 20;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr size_t kZip64EndBytes = 56;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr size_t kCentralEntryBytes = kZipCentralEntryBytes;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kLocalHeaderBytes = kZipLocalHeaderBytes;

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
  while (end - at >= kZipExtraHeaderBytes && ReadBytesAt(file, at, field, kZipExtraHeaderBytes)) {
    const uint64_t length = ReadLittleEndian16(field + kZipExtraLengthAt);
    at += kZipExtraHeaderBytes;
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
  entry->extraAt = entry->nameAt + entry->nameBytes;
  entry->extraBytes = ReadLittleEndian16(fixed + kEntryExtraLengthAt);
  const uint64_t extraEnd = entry->extraAt + entry->extraBytes;
  *at = extraEnd + ReadLittleEndian16(fixed + kEntryCommentLengthAt);
  if (*at > end) return false;
  const bool inZip64 =
      entry->size == kInZip64 || entry->packedBytes == kInZip64 || entry->localAt == kInZip64;
  if (inZip64 && !ReadZip64Values(file, entry->extraAt, extraEnd, entry))
    entry->state = ZipEntryState::kBadZip64;
  return true;
}

// What the entry alone shows of where its bytes lie: a local header and the
// bytes after it, all before the directory, and one size if it is stored.
void PlaceEntry(uint64_t directoryAt, ZipEntry* entry) {
  if (entry->state != ZipEntryState::kSound) return;
  if (entry->localAt > directoryAt || directoryAt - entry->localAt < kLocalHeaderBytes ||
      entry->packedBytes > directoryAt - entry->localAt - kLocalHeaderBytes ||
      (entry->method == kZipMethodStored && entry->packedBytes != entry->size))
    entry->state = ZipEntryState::kMisplaced;
}

// Where an entry's local header lies and how far its bytes reach at least,
// from the directory alone: the header's fixed part and the packed bytes.
struct Span {
  uint64_t at, end;
  uint32_t entry;
  bool headerSeen;  // a local header's signature was found at `at`
};

bool SpanEarlier(const Span& a, const Span& b) {
  return a.at < b.at || (a.at == b.at && a.entry < b.entry);
}

bool HasLocalHeaderAt(const ByteSource& zip, uint64_t at) {
  uint8_t signature[4];
  return ReadBytesAt(zip, at, signature, sizeof signature) &&
         ReadLittleEndian32(signature) == kLocalSignature;
}

// Visits the entries in the order of their local headers and marks every
// entry whose header lies at or inside an earlier one's header or bytes, or
// at the same place as another's. An entry's reach condemns another only once
// its own local header is seen where it says: an entry that points at junk is
// misplaced, and the members after it stay readable. The entries whose reach
// still counts are kept as a stack of growing ends, so that each local header
// is read once at most.
// reaching holds count places.
void FindOverlaps(const ByteSource& zip, Span* spans, size_t count, uint32_t* reaching,
                  ZipEntryState* states) {
  // Writers put the directory in the order of the members: then there is
  // nothing to sort.
  if (!std::is_sorted(spans, spans + count, SpanEarlier))
    std::sort(spans, spans + count, SpanEarlier);
  size_t held = 0;  // of reaching: spans whose ends grow from the bottom up
  for (size_t i = 0; i < count; ++i) {
    const Span& span = spans[i];
    ZipEntryState& state = states[span.entry];
    const bool sameAsNext = i + 1 < count && spans[i + 1].at == span.at;
    const bool sameAsLast = i > 0 && spans[i - 1].at == span.at;
    bool inside = false;
    while (held > 0 && span.at < spans[reaching[held - 1]].end) {
      Span& holder = spans[reaching[held - 1]];
      if (holder.headerSeen || HasLocalHeaderAt(zip, holder.at)) {
        holder.headerSeen = true;
        inside = true;
        break;
      }
      if (states[holder.entry] != ZipEntryState::kBadZip64)
        states[holder.entry] = ZipEntryState::kMisplaced;
      --held;
    }
    if (state == ZipEntryState::kSound && (held == 0 || span.end > spans[reaching[held - 1]].end))
      reaching[held++] = uint32_t(i);
    if ((sameAsNext || sameAsLast || inside) && state != ZipEntryState::kBadZip64)
      state = ZipEntryState::kOverlaps;
  }
}

}  // namespace

ContainerResult ReadZipDirectory(const ByteSource& zip, ZipDirectory* directory,
                                 const char** reason) {
  *directory = ZipDirectory{};
  Extent extent = {};
  const ContainerResult read = ReadExtent(zip, &extent, reason);
  if (read != ContainerResult::kDone) return read;
  directory->directoryAt = extent.offset;
  const size_t count = extent.entries < kMostZipEntries ? size_t(extent.entries) : kMostZipEntries;
  directory->passedOver = extent.entries - count;
  if (count == 0) return extent.bytes == 0 ? ContainerResult::kDone : Lie(reason, kBadZipEntry);
  directory->entryAt = static_cast<uint64_t*>(std::malloc(count * sizeof(uint64_t)));
  directory->states = static_cast<ZipEntryState*>(std::malloc(count * sizeof(ZipEntryState)));
  // Held only while the directory is read.
  auto* spans = static_cast<Span*>(std::malloc(count * sizeof(Span)));
  auto* reaching = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
  if (!directory->entryAt || !directory->states || !spans || !reaching) {
    std::free(spans);
    std::free(reaching);
    ReleaseZipDirectory(directory);
    return Lie(reason, "directory too large to hold");
  }
  const uint64_t end = extent.offset + extent.bytes;
  uint64_t at = extent.offset;
  bool whole = true;
  for (size_t i = 0; i < count && whole; ++i) {
    directory->entryAt[i] = at;
    ZipEntry entry;
    whole = TakeEntry(zip, &at, end, &entry);
    PlaceEntry(directory->directoryAt, &entry);
    directory->states[i] = entry.state;
    spans[i] = Span{entry.localAt, entry.localAt + kLocalHeaderBytes + entry.packedBytes,
                    uint32_t(i), false};
    directory->count = i + 1;
  }
  // Entries passed over are not walked, so the directory's end is not met.
  if (!whole || (directory->passedOver == 0 && at != end)) {
    std::free(spans);
    std::free(reaching);
    ReleaseZipDirectory(directory);
    return Lie(reason, kBadZipEntry);
  }
  FindOverlaps(zip, spans, count, reaching, directory->states);
  std::free(spans);
  std::free(reaching);
  return ContainerResult::kDone;
}

void ReleaseZipDirectory(ZipDirectory* directory) {
  std::free(directory->entryAt);
  std::free(directory->states);
  *directory = ZipDirectory{};
}

size_t ZipDirectoryBytes(const ZipDirectory& directory) {
  return sizeof directory + directory.count * (sizeof(uint64_t) + sizeof(ZipEntryState));
}

bool ReadZipEntry(const ByteSource& zip, const ZipDirectory& directory, size_t index,
                  ZipEntry* entry) {
  if (index >= directory.count) return false;
  uint64_t at = directory.entryAt[index];
  if (!TakeEntry(zip, &at, zip.size, entry)) return false;
  entry->state = directory.states[index];
  return true;
}

ZipEntryUse CheckZipEntry(const ZipEntry& entry) {
  switch (entry.state) {
    case ZipEntryState::kSound:
      break;
    case ZipEntryState::kOverlaps:
      return ZipEntryUse::kOverlaps;
    case ZipEntryState::kBadZip64:
      return ZipEntryUse::kBadZip64;
    case ZipEntryState::kMisplaced:
      return ZipEntryUse::kMisplaced;
  }
  if (entry.flags & kZipEncryptedFlag) return ZipEntryUse::kEncrypted;
  if (entry.method != kZipMethodStored && entry.method != kZipMethodDeflated)
    return ZipEntryUse::kOtherMethod;
  return ZipEntryUse::kReadable;
}

ZipEntryUse LocateZipEntry(const ByteSource& zip, const ZipDirectory& directory, ZipEntry* entry) {
  const ZipEntryUse use = CheckZipEntry(*entry);
  if (use != ZipEntryUse::kReadable || entry->dataSkip != 0) return use;
  const uint64_t directoryAt = directory.directoryAt;
  uint8_t header[kLocalHeaderBytes];
  if (!ReadBytesAt(zip, entry->localAt, header, sizeof header) ||
      ReadLittleEndian32(header) != kLocalSignature) {
    entry->state = ZipEntryState::kMisplaced;
    return ZipEntryUse::kMisplaced;
  }
  const uint32_t skip = uint32_t(kLocalHeaderBytes) +
                        ReadLittleEndian16(header + kLocalNameLengthAt) +
                        ReadLittleEndian16(header + kLocalExtraLengthAt);
  const uint64_t dataAt = entry->localAt + skip;
  if (dataAt > directoryAt || entry->packedBytes > directoryAt - dataAt) {
    entry->state = ZipEntryState::kMisplaced;
    return ZipEntryUse::kMisplaced;
  }
  entry->dataSkip = skip;
  return ZipEntryUse::kReadable;
}

bool OpenZipMember(const ByteSource& zip, const ZipEntry& entry, InflateBudget* budget,
                   PackedFile* member) {
  if (CheckZipEntry(entry) != ZipEntryUse::kReadable || entry.dataSkip == 0) return false;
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
