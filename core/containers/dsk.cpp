// +3 disks: CPC disk images (standard "MV - CPC" and "EXTENDED CPC DSK File")
// holding the +3DOS file system.
//
// The image: a 256-byte disk information block (the number of tracks at 0x30
// and sides at 0x31; a standard image's track size at 0x32, an extended one's
// table of each track's size / 256 from 0x34), then the tracks in order,
// cylinder by cylinder and side by side within one. Each track is a 256-byte
// "Track-Info" block (sector size code at 0x14, sector count at 0x15, then
// 8 bytes a sector from 0x18: cylinder, head, ID, size code, two status bytes
// and, in an extended image, the bytes stored) and then the sectors' bytes in
// that order.
//
// The file system is CP/M's. Its geometry comes from the disk's format: sector
// IDs from 0xC1 are the CPC data format and from 0x41 the CPC system format;
// otherwise the first sector of track 0 holds the 16-byte format record
// (type, sidedness, tracks a side, sectors a track, log2 of the sector size /
// 128, reserved tracks, log2 of the block size / 128, directory blocks), and
// one that holds none (a type above 3, as a blank boot sector's 0xE5 filler
// reads) is a standard +3 disk. The directory lies in the first blocks after
// the reserved tracks: 32-byte entries of user (0 to 15; 0xE5 is free), name
// (8) and type (3) with attributes in their top bits, extent (low, 5 bits),
// two further bytes (the second the extent's high bits), the 128-byte records
// in the last extent, and the block numbers (one byte each on a disk of fewer
// than 256 blocks, else two).
//
// A file holds a screen when its bytes are a screen file of any form: behind
// a +3DOS header, whose length says where the file ends, or bare, when the file
// ends somewhere in its last record. Files are taken in catalogue order (their
// first extent's place); only files no longer than a screen file are read.
#include <cstring>
#include <memory>
#include <new>

#include "core/container.h"
#include "core/cursor.h"
#include "core/forms/screen_format.h"

namespace {

constexpr char kStandardSignature[] = "MV - CPC";
constexpr char kExtendedSignature[] = "EXTENDED";
constexpr size_t kSignatureBytes = sizeof kStandardSignature - 1;
static_assert(sizeof kExtendedSignature - 1 == kSignatureBytes,
              "both signatures are compared alike");
constexpr size_t kInfoBytes = 256;
constexpr size_t kTracksAt = 0x30;
constexpr size_t kSidesAt = 0x31;
constexpr size_t kTrackSizeAt = 0x32;
constexpr size_t kTrackSizeTableAt = 0x34;
constexpr size_t kMostTrackEntries = kInfoBytes - kTrackSizeTableAt;
constexpr uint64_t kTrackSizeUnit = 256;
constexpr unsigned kMostSides = 2;
// Every track entry at its largest.
constexpr uint64_t kLargestDsk = kInfoBytes + kMostTrackEntries * 0xFFFF;

constexpr char kTrackSignature[] = "Track-Info";
constexpr size_t kTrackSignatureBytes = sizeof kTrackSignature - 1;
constexpr size_t kTrackHeaderBytes = 256;
// Its disk information block and one track's header.
constexpr uint64_t kSmallestDsk = kInfoBytes + kTrackHeaderBytes;
constexpr size_t kTrackSizeCodeAt = 0x14;
constexpr size_t kSectorCountAt = 0x15;
constexpr size_t kSectorListAt = 0x18;
constexpr size_t kSectorEntryBytes = 8;
constexpr size_t kMostSectors = (kTrackHeaderBytes - kSectorListAt) / kSectorEntryBytes;
constexpr size_t kSectorIdAt = 2;
constexpr size_t kSectorSizeCodeAt = 3;
constexpr size_t kStoredBytesAt = 6;
constexpr unsigned kLargestSizeCode = 6;  // 8K sectors
constexpr uint32_t kRecordBytes = 128;

// Formats told by their sector IDs, and the format record.
constexpr uint8_t kFormatIdMask = 0xC0;
constexpr uint8_t kDataFormatIds = 0xC0;
constexpr uint8_t kSystemFormatIds = 0x40;
constexpr size_t kFormatRecordBytes = 16;
constexpr uint8_t kLastFormatRecordType = 3;
constexpr uint8_t kSidednessMask = 0x03;

// The directory.
constexpr size_t kEntryBytes = 32;
constexpr uint8_t kLastUser = 15;
constexpr size_t kNameAt = 1;
constexpr size_t kNameBytes = 8;
constexpr size_t kTypeAt = 9;
constexpr size_t kTypeBytes = 3;
constexpr uint8_t kAttributeBit = 0x80;
constexpr size_t kExtentLowAt = 12;
constexpr size_t kExtentHighAt = 14;
constexpr size_t kRecordCountAt = 15;
constexpr size_t kBlocksAt = 16;
constexpr size_t kBlockListBytes = 16;
constexpr uint8_t kExtentLowMask = 0x1F;
constexpr uint8_t kExtentHighMask = 0x3F;
constexpr uint32_t kExtentsPerHigh = 32;
constexpr uint32_t kLogicalExtentBytes = 16384;
constexpr uint32_t kMostRecordsInExtent = kLogicalExtentBytes / kRecordBytes;
constexpr uint32_t kMostNarrowBlocks = 256;
constexpr uint32_t kMostDirectoryBytes = 16 * 16384;  // 16 directory blocks of 16K at most

// The +3DOS header: a signature, then at 11 the file's length with the header.

struct Disk {
  const ByteSource* file;
  bool extended;
  unsigned sides;
  size_t trackCount;  // cylinders × sides
  uint64_t trackAt[kMostTrackEntries];
  uint64_t trackBytes[kMostTrackEntries];  // 0: not formatted
  size_t cachedTrack;                      // the track whose header is held, or trackCount
  uint8_t header[kTrackHeaderBytes];
};

struct Geometry {
  unsigned sidedness;  // 0 one side, 1 sides alternate, 2 side 0 then side 1
  unsigned tracksPerSide;
  unsigned sectorsPerTrack;
  unsigned firstSectorId;
  uint32_t sectorBytes;
  uint32_t blockBytes;
  unsigned reservedTracks;
  unsigned directoryBlocks;
  uint32_t blockCount;
  bool wideBlocks;  // two-byte block numbers
  uint32_t extentsPerEntry;
};

ContainerResult OpenDisk(const ByteSource& file, Disk* disk, const char** reason) {
  uint8_t info[kInfoBytes];
  if (!ReadBytesAt(file, 0, info, sizeof info)) {
    if (reason) *reason = "too short for a disk information block";
    return ContainerResult::kNotThis;
  }
  disk->file = &file;
  disk->extended = std::memcmp(info, kExtendedSignature, kSignatureBytes) == 0;
  if (!disk->extended && std::memcmp(info, kStandardSignature, kSignatureBytes) != 0) {
    if (reason) *reason = "no CPC disk signature";
    return ContainerResult::kNotThis;
  }
  disk->sides = info[kSidesAt];
  disk->trackCount = size_t(info[kTracksAt]) * disk->sides;
  if (disk->sides == 0 || disk->sides > kMostSides || disk->trackCount > kMostTrackEntries)
    return Lie(reason, "disk information block has no sound geometry");
  const uint64_t standardBytes = ReadLittleEndian16(info + kTrackSizeAt);
  uint64_t at = kInfoBytes;
  for (size_t i = 0; i < disk->trackCount; ++i) {
    const uint64_t bytes =
        disk->extended ? info[kTrackSizeTableAt + i] * kTrackSizeUnit : standardBytes;
    disk->trackAt[i] = at;
    disk->trackBytes[i] = bytes;
    at += bytes;
  }
  disk->cachedTrack = disk->trackCount;
  return ContainerResult::kDone;
}

// The track header of a cylinder and side, read and checked; null when the
// track is not in the image or its header lies.
const uint8_t* ReadTrackHeader(Disk* disk, unsigned cylinder, unsigned side) {
  const size_t track = size_t(cylinder) * disk->sides + side;
  if (side >= disk->sides || track >= disk->trackCount) return nullptr;
  if (disk->cachedTrack == track) return disk->header;
  disk->cachedTrack = disk->trackCount;
  if (disk->trackBytes[track] < kTrackHeaderBytes ||
      !ReadBytesAt(*disk->file, disk->trackAt[track], disk->header, kTrackHeaderBytes) ||
      std::memcmp(disk->header, kTrackSignature, kTrackSignatureBytes) != 0 ||
      disk->header[kSectorCountAt] > kMostSectors)
    return nullptr;
  disk->cachedTrack = track;
  return disk->header;
}

// Where the sector of this ID lies, with at least bytes stored; false when the
// track holds no such sector or the image lies about it.
bool LocateSector(Disk* disk, unsigned cylinder, unsigned side, unsigned id, uint32_t bytes,
                  uint64_t* offset) {
  const uint8_t* header = ReadTrackHeader(disk, cylinder, side);
  if (!header) return false;
  const size_t track = size_t(cylinder) * disk->sides + side;
  const unsigned trackCode = header[kTrackSizeCodeAt];
  uint64_t at = kTrackHeaderBytes;
  for (size_t i = 0; i < header[kSectorCountAt]; ++i) {
    const uint8_t* entry = header + kSectorListAt + i * kSectorEntryBytes;
    uint64_t stored = 0;
    if (disk->extended) {
      stored = ReadLittleEndian16(entry + kStoredBytesAt);
    } else if (trackCode <= kLargestSizeCode) {
      stored = uint64_t(kRecordBytes) << trackCode;
    } else {
      return false;
    }
    if (entry[kSectorIdAt] == id) {
      const unsigned code = entry[kSectorSizeCodeAt];
      const uint64_t size = code <= kLargestSizeCode ? uint64_t(kRecordBytes) << code : 0;
      if (size < bytes || stored < bytes || at + bytes > disk->trackBytes[track]) return false;
      *offset = disk->trackAt[track] + at;
      return true;
    }
    at += stored;
  }
  return false;
}

// The lowest sector ID on track 0, side 0; false for a track that is not there.
bool FindFirstSectorId(Disk* disk, unsigned* id) {
  const uint8_t* header = ReadTrackHeader(disk, 0, 0);
  if (!header || header[kSectorCountAt] == 0) return false;
  unsigned lowest = 0xFF;
  for (size_t i = 0; i < header[kSectorCountAt]; ++i) {
    const unsigned sector = header[kSectorListAt + i * kSectorEntryBytes + kSectorIdAt];
    if (sector < lowest) lowest = sector;
  }
  *id = lowest;
  return true;
}

// Geometry from the CPC formats' fixed values, or from a format record.
Geometry MakeGeometry(const uint8_t* record) {
  Geometry g = {};
  g.sidedness = record[1] & kSidednessMask;
  g.tracksPerSide = record[2];
  g.sectorsPerTrack = record[3];
  g.sectorBytes = record[4] <= kLargestSizeCode ? kRecordBytes << record[4] : 0;
  g.reservedTracks = record[5];
  g.blockBytes = record[6] < 8 ? kRecordBytes << record[6] : 0;
  g.directoryBlocks = record[7];
  return g;
}

// The standard +3 disk, and the CPC data and system formats, as format records.
constexpr uint8_t kPlus3FormatRecord[kFormatRecordBytes] = {0, 0, 40, 9, 2, 1, 3, 2};
constexpr uint8_t kCpcDataFormatRecord[kFormatRecordBytes] = {2, 0, 40, 9, 2, 0, 3, 2};
constexpr uint8_t kCpcSystemFormatRecord[kFormatRecordBytes] = {1, 0, 40, 9, 2, 2, 3, 2};

ContainerResult ReadGeometry(Disk* disk, Geometry* g, const char** reason) {
  unsigned firstId = 0;
  if (!FindFirstSectorId(disk, &firstId)) return Lie(reason, "track 0 is not in the image");
  const uint8_t* record = kPlus3FormatRecord;
  uint8_t sector[kFormatRecordBytes];
  uint64_t offset = 0;
  if ((firstId & kFormatIdMask) == kDataFormatIds) {
    record = kCpcDataFormatRecord;
  } else if ((firstId & kFormatIdMask) == kSystemFormatIds) {
    record = kCpcSystemFormatRecord;
  } else {
    if (!LocateSector(disk, 0, 0, firstId, kFormatRecordBytes, &offset) ||
        !ReadBytesAt(*disk->file, offset, sector, sizeof sector))
      return Lie(reason, "first sector could not be read");
    if (sector[0] <= kLastFormatRecordType) record = sector;
  }
  *g = MakeGeometry(record);
  g->firstSectorId = firstId;
  const unsigned sides = g->sidedness == 0 ? 1 : 2;
  if (g->sectorsPerTrack == 0 || g->sectorsPerTrack > kMostSectors || g->sectorBytes == 0 ||
      g->blockBytes < g->sectorBytes || g->blockBytes < kEntryBytes || g->directoryBlocks == 0 ||
      uint64_t(g->directoryBlocks) * g->blockBytes > kMostDirectoryBytes ||
      g->tracksPerSide * sides <= g->reservedTracks)
    return Lie(reason, "format record has no sound geometry");
  const uint64_t dataBytes =
      uint64_t(g->tracksPerSide * sides - g->reservedTracks) * g->sectorsPerTrack * g->sectorBytes;
  g->blockCount = uint32_t(dataBytes / g->blockBytes);
  if (g->blockCount <= g->directoryBlocks)
    return Lie(reason, "format record leaves no room for files");
  g->wideBlocks = g->blockCount > kMostNarrowBlocks - 1;
  // An entry covers whole logical extents: two-byte block numbers need blocks
  // of 2K or more.
  const uint32_t blocksPerEntry = g->wideBlocks ? kBlockListBytes / 2 : kBlockListBytes;
  g->extentsPerEntry = blocksPerEntry * g->blockBytes / kLogicalExtentBytes;
  if (g->extentsPerEntry == 0) return Lie(reason, "format record has no sound geometry");
  return ContainerResult::kDone;
}

// Reads one whole block; false when its sectors are not all in the image.
bool ReadBlock(Disk* disk, const Geometry& g, uint32_t block, uint8_t* out) {
  const uint32_t sectorsPerBlock = g.blockBytes / g.sectorBytes;
  const uint64_t first =
      uint64_t(g.reservedTracks) * g.sectorsPerTrack + uint64_t(block) * sectorsPerBlock;
  for (uint32_t i = 0; i < sectorsPerBlock; ++i) {
    const uint64_t logical = first + i;
    const uint64_t track = logical / g.sectorsPerTrack;
    const unsigned id = g.firstSectorId + unsigned(logical % g.sectorsPerTrack);
    uint64_t cylinder = track;
    unsigned side = 0;
    if (g.sidedness == 1) {
      cylinder = track / 2;
      side = unsigned(track % 2);
    } else if (g.sidedness == 2 && track >= g.tracksPerSide) {
      cylinder = track - g.tracksPerSide;
      side = 1;
    }
    uint64_t offset = 0;
    if (cylinder > 0xFF ||
        !LocateSector(disk, unsigned(cylinder), side, id, g.sectorBytes, &offset) ||
        !ReadBytesAt(*disk->file, offset, out + size_t(i) * g.sectorBytes, g.sectorBytes))
      return false;
  }
  return true;
}

bool IsFileEntry(const uint8_t* entry) {
  return entry[0] <= kLastUser;
}

uint32_t LogicalExtent(const uint8_t* entry) {
  return uint32_t(entry[kExtentHighAt] & kExtentHighMask) * kExtentsPerHigh +
         (entry[kExtentLowAt] & kExtentLowMask);
}

bool SameFile(const uint8_t* a, const uint8_t* b) {
  if (a[0] != b[0]) return false;
  for (size_t i = kNameAt; i < kTypeAt + kTypeBytes; ++i)
    if ((a[i] & ~kAttributeBit) != (b[i] & ~kAttributeBit)) return false;
  return true;
}

// "NAME.TYP", as the screen's name (its type may choose a form).
void NameFile(const uint8_t* entry, char* out, size_t capacity) {
  uint8_t name[kNameBytes + 1 + kTypeBytes];
  for (size_t i = 0; i < kNameBytes; ++i) name[i] = entry[kNameAt + i] & ~kAttributeBit;
  char stem[kNameBytes + 1];
  CopyTrimmedName(name, kNameBytes, stem, sizeof stem);
  uint8_t type[kTypeBytes];
  for (size_t i = 0; i < kTypeBytes; ++i) type[i] = entry[kTypeAt + i] & ~kAttributeBit;
  char suffix[kTypeBytes + 1];
  CopyTrimmedName(type, kTypeBytes, suffix, sizeof suffix);
  std::memcpy(name, stem, std::strlen(stem));
  size_t length = std::strlen(stem);
  if (suffix[0]) {
    name[length++] = '.';
    std::memcpy(name + length, suffix, std::strlen(suffix));
    length += std::strlen(suffix);
  }
  CopyTrimmedName(name, length, out, capacity);
}

struct DiskWalk {
  Disk* disk;
  const Geometry* geometry;
  const uint8_t* directory;
  size_t entries;
  uint8_t* bytes;  // room for the largest file read
  uint8_t* block;  // one block
};

// Reads the file's blocks, in the order of its entries, until at least want
// of its fileBytes are in walk.bytes; *filled counts what is there.
ContainerResult ReadFileBytes(DiskWalk& walk, const uint8_t* first, uint64_t want,
                              uint64_t fileBytes, uint64_t* filled, const char** reason) {
  const Geometry& g = *walk.geometry;
  const uint32_t blocksPerEntry = g.wideBlocks ? kBlockListBytes / 2 : kBlockListBytes;
  const uint64_t entryBytes = uint64_t(blocksPerEntry) * g.blockBytes;
  if (want > fileBytes) want = fileBytes;
  while (*filled < want) {
    const uint32_t number = uint32_t(*filled / entryBytes);
    const uint8_t* entry = nullptr;
    for (size_t i = 0; i < walk.entries && !entry; ++i) {
      const uint8_t* candidate = walk.directory + i * kEntryBytes;
      if (SameFile(candidate, first) && LogicalExtent(candidate) / g.extentsPerEntry == number)
        entry = candidate;
    }
    if (!entry) return Lie(reason, "file has an extent missing");
    const uint32_t k = uint32_t(*filled % entryBytes / g.blockBytes);
    const uint32_t block =
        g.wideBlocks ? ReadLittleEndian16(entry + kBlocksAt + 2 * k) : entry[kBlocksAt + k];
    if (block < g.directoryBlocks || block >= g.blockCount)
      return Lie(reason, "file's block lies outside the disk");
    if (!ReadBlock(walk.disk, g, block, walk.block))
      return Lie(reason, "file's block is not in the image");
    const uint64_t take = fileBytes - *filled < g.blockBytes ? fileBytes - *filled : g.blockBytes;
    std::memcpy(walk.bytes + *filled, walk.block, size_t(take));
    *filled += take;
  }
  return ContainerResult::kDone;
}

// True when size bytes of the file, of which identification reads only the
// head, are a screen by the disk rule.
bool IsScreenBody(const uint8_t* bytes, size_t size, const char* name) {
  IdentifiedScreen identified;
  return IdentifyScreenBytes(bytes, size, name, &identified) && IsDiskScreen(identified, name);
}

// Considers the file whose first entry is first; *goOn false when the callback
// asked to stop.
ContainerResult TakeFile(DiskWalk& walk, const uint8_t* first, ScreenFound found, void* context,
                         const char** reason, bool* goOn) {
  // The file's length is its last entry's: the logical extents before it and
  // the records in it.
  const uint8_t* last = first;
  for (size_t i = 0; i < walk.entries; ++i) {
    const uint8_t* entry = walk.directory + i * kEntryBytes;
    if (SameFile(entry, first) && LogicalExtent(entry) > LogicalExtent(last)) last = entry;
  }
  const uint32_t records = LogicalExtent(last) * kMostRecordsInExtent + last[kRecordCountAt];
  const uint64_t fileBytes = uint64_t(records) * kRecordBytes;
  const uint64_t largest = LargestScreenFile() + kRecordBytes - 1;
  if (fileBytes == 0 || fileBytes > largest) return ContainerResult::kDone;
  // The file's length, and a +3DOS header's, lie within its last record.
  char name[kContainerScreenNameBytes];
  NameFile(first, name, sizeof name);
  bool namedScreen = false;
  for (uint64_t size = fileBytes; size + kRecordBytes > fileBytes && size > 0 && !namedScreen;
       --size)
    namedScreen = MayBeScreenFile(name, size);
  // The first blocks hold the head that identification reads; the rest of the
  // file is read only when the head makes it a screen.
  uint64_t filled = 0;
  ContainerResult result =
      ReadFileBytes(walk, first, kIdentifyHeadBytes, fileBytes, &filled, reason);
  if (result != ContainerResult::kDone) return result;
  size_t size = 0;
  if (fileBytes >= kPlus3DosHeaderBytes && IsPlus3DosHeader(walk.bytes)) {
    const uint64_t length = Plus3DosFileBytes(walk.bytes);
    // Told as a lie only of a file that its name and length made a candidate.
    if (length > fileBytes)
      return namedScreen ? Lie(reason, "+3DOS header says more than the file holds")
                         : ContainerResult::kDone;
    if (!IsScreenBody(walk.bytes, size_t(length), name)) return ContainerResult::kDone;
    size = size_t(length);
  } else {
    // A bare file ends somewhere in its last record: the longest length there
    // that is a screen file is taken.
    size = size_t(fileBytes);
    while (size + kRecordBytes > fileBytes && !IsScreenBody(walk.bytes, size, name)) --size;
    if (size + kRecordBytes <= fileBytes) return ContainerResult::kDone;
  }
  result = ReadFileBytes(walk, first, fileBytes, fileBytes, &filled, reason);
  if (result != ContainerResult::kDone) return result;
  ContainerScreen screen = {};
  std::memcpy(screen.name, name, sizeof screen.name);
  screen.bytes = walk.bytes;
  screen.size = size;
  *goOn = found(context, screen);
  return ContainerResult::kDone;
}

ContainerResult ListDsk(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestDsk) return RefuseTooLarge(reason);
  Disk disk;
  ContainerResult result = OpenDisk(file, &disk, reason);
  if (result != ContainerResult::kDone) return result;
  Geometry g;
  result = ReadGeometry(&disk, &g, reason);
  if (result != ContainerResult::kDone) return result;
  const size_t directoryBytes = size_t(g.directoryBlocks) * g.blockBytes;
  std::unique_ptr<uint8_t[]> directory(new (std::nothrow) uint8_t[directoryBytes]);
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[LargestScreenFile() + kRecordBytes]);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[g.blockBytes]);
  if (!directory || !bytes || !block) return Lie(reason, "no memory for the disk");
  for (unsigned b = 0; b < g.directoryBlocks; ++b)
    if (!ReadBlock(&disk, g, b, directory.get() + size_t(b) * g.blockBytes))
      return Lie(reason, "directory is not in the image");
  DiskWalk walk = {&disk,       &g,         directory.get(), directoryBytes / kEntryBytes,
                   bytes.get(), block.get()};
  bool goOn = true;
  for (size_t i = 0; i < walk.entries && goOn; ++i) {
    const uint8_t* entry = directory.get() + i * kEntryBytes;
    if (!IsFileEntry(entry) || LogicalExtent(entry) / g.extentsPerEntry != 0) continue;
    // A file is listed once, at its first entry.
    bool seen = false;
    for (size_t k = 0; k < i && !seen; ++k) {
      const uint8_t* earlier = directory.get() + k * kEntryBytes;
      seen = SameFile(earlier, entry) && LogicalExtent(earlier) / g.extentsPerEntry == 0;
    }
    if (seen) continue;
    result = TakeFile(walk, entry, found, context, reason, &goOn);
    if (result != ContainerResult::kDone) return result;
  }
  return ContainerResult::kDone;
}

}  // namespace

extern const ContainerFormat kDskContainer = {"DSK", "dsk", kLargestDsk, kSmallestDsk, ListDsk};
