// TR-DOS disks: the TRD image of a whole disk, and SCL, the files of one packed
// behind a short catalogue.
//
// TRD: 256-byte sectors, 16 to a track, tracks in order (both sides of a
// cylinder interleaved as the image lays them out). The catalogue is the first
// 8 sectors of track 0: 16-byte entries of name (8), type (1), start (2),
// length (2), sector count (1), first sector (1) and first track (1). A first
// name byte of 0 ends the catalogue and 1 marks a deleted file.
//
// SCL: "SINCLAIR", a count of files, that many 14-byte entries (a TR-DOS entry
// without its place on the disk), then every file's sectors in catalogue
// order, then a 4-byte checksum (not read: it would take the whole file).
//
// A screen is a file whose sectors lie inside the image and that the disk rule
// takes: a standard screen, or a file whose own header proves its form or
// whose 8-letter name ends in the form's extension ("parrot.3"). Files of type
// 'C' come first, in catalogue order, then the others in catalogue order.
#include <cstring>
#include <memory>
#include <new>

#include "core/container.h"
#include "core/cursor.h"
#include "core/archives/nested_source.h"
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_screen.h"

namespace {

constexpr uint64_t kSectorBytes = 256;
constexpr uint64_t kSectorsPerTrack = 16;
constexpr size_t kCatalogueSectors = 8;
constexpr size_t kTrdEntryBytes = 16;
constexpr size_t kCatalogueBytes = kCatalogueSectors * kSectorBytes;
constexpr size_t kCatalogueEntries = kCatalogueBytes / kTrdEntryBytes;
constexpr uint64_t kTracksPerSide = 80;
constexpr uint64_t kSides = 2;
constexpr uint64_t kLargestTrd = kTracksPerSide * kSides * kSectorsPerTrack * kSectorBytes;

// Where the fields of an entry lie; SCL's entries stop after the sector count.
constexpr size_t kNameBytes = 8;
constexpr size_t kTypeAt = 8;
constexpr size_t kLengthAt = 11;
constexpr size_t kSectorCountAt = 13;
constexpr size_t kFirstSectorAt = 14;
constexpr size_t kFirstTrackAt = 15;
constexpr size_t kSclEntryBytes = 14;

constexpr uint8_t kEndOfCatalogue = 0;
constexpr uint8_t kDeleted = 1;
constexpr uint8_t kCodeType = 'C';

constexpr char kSclSignature[] = "SINCLAIR";
constexpr size_t kSclSignatureBytes = sizeof kSclSignature - 1;
constexpr size_t kMostSclFiles = 255;
constexpr uint64_t kSclChecksumBytes = 4;
// The largest SCL holds no more than a disk's worth of sectors.
constexpr uint64_t kLargestScl =
    kSclSignatureBytes + 1 + kMostSclFiles * kSclEntryBytes + kLargestTrd + kSclChecksumBytes;
// A disk's catalogue and one sector of a file; an SCL's header, one entry and
// one sector.
constexpr uint64_t kSmallestTrd = kCatalogueBytes + kSectorBytes;
constexpr uint64_t kSmallestScl =
    kSclSignatureBytes + 1 + kSclEntryBytes + kSectorBytes + kSclChecksumBytes;

// One catalogue entry as the screen rule needs it.
struct DiskFile {
  char name[kContainerScreenNameBytes];
  bool code;
  bool namedScreen;  // a screen by its length and name alone
  uint32_t length;
  bool fits;        // the file's sectors lie inside the image
  uint64_t offset;  // where its bytes start in the image
};

// The catalogue of either image: at most one TRD catalogue's worth of entries.
struct DiskCatalogue {
  DiskFile files[kCatalogueEntries];
  size_t count;
};

// The screen file's bytes must lie inside its sectors and the image.
bool FitsScreen(const ByteSource& file, uint64_t offset, uint8_t sectors, uint32_t length) {
  return uint64_t(sectors) * kSectorBytes >= length && offset <= file.size &&
         file.size - offset >= length;
}

DiskFile DescribeFile(const uint8_t* entry) {
  DiskFile described = {};
  CopyTrimmedName(entry, kNameBytes, described.name, sizeof described.name);
  described.code = entry[kTypeAt] == kCodeType;
  described.length = ReadLittleEndian16(entry + kLengthAt);
  described.namedScreen = IsDiskScreenByName(described.name, described.length);
  return described;
}

ContainerResult DeliverScreen(const ByteSource& file, const DiskFile& screenFile, ScreenFound found,
                              void* context, const char** reason, bool* goOn) {
  // A catalogue's length field is 16 bits: a file is at most 64 KiB, too much
  // for the stack of a thread that Explorer lends a thumbnail handler.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[screenFile.length]);
  if (!bytes || !ReadBytesAt(file, screenFile.offset, bytes.get(), screenFile.length))
    return Lie(reason, "file could not be read");
  ContainerScreen screen = {};
  std::memcpy(screen.name, screenFile.name, sizeof screen.name);
  screen.bytes = bytes.get();
  screen.size = screenFile.length;
  *goOn = found(context, screen);
  return ContainerResult::kDone;
}

// True when the disk rule takes the file, by what its first bytes identify.
bool IsScreenFile(const ByteSource& file, const DiskFile& entry) {
  if (entry.length == 0) return false;
  // A file of a standard screen's length is one whatever its first bytes say,
  // so a probe reads no more of it than the screen itself.
  if (entry.length == kScreenBytes) return true;
  SlicedSource slice;
  const ByteSource bytes = SliceSource(&slice, file, entry.offset, entry.length);
  IdentifiedScreen identified;
  return IdentifyScreen(bytes, entry.name, &identified) && IsDiskScreen(identified, entry.name);
}

// An entry whose sectors lie past the image's end lies only for itself: images
// are often cut after their last used track, and the screens are chosen among
// the entries that fit. The lie is told only when no screen is found and some
// entry that its length and name make a screen does not fit.
ContainerResult DeliverScreens(const ByteSource& file, const DiskCatalogue& catalogue,
                               ScreenFound found, void* context, const char** reason) {
  bool someLie = false;
  bool delivered = false;
  bool goOn = true;
  ContainerResult result = ContainerResult::kDone;
  const bool codeFirst[] = {true, false};
  for (const bool code : codeFirst) {
    for (size_t i = 0; i < catalogue.count && goOn && result == ContainerResult::kDone; ++i) {
      const DiskFile& entry = catalogue.files[i];
      if (entry.code != code) continue;
      if (!entry.fits) {
        someLie = someLie || entry.namedScreen;
        continue;
      }
      if (!IsScreenFile(file, entry)) continue;
      result = DeliverScreen(file, entry, found, context, reason, &goOn);
      delivered = true;
    }
  }
  if (!delivered && someLie) return Lie(reason, "catalogue entry lies outside the image");
  return result;
}

ContainerResult ListTrd(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestTrd) return RefuseTooLarge(reason);
  uint8_t bytes[kCatalogueBytes];
  if (!ReadBytesAt(file, 0, bytes, sizeof bytes)) {
    if (reason) *reason = "too short for a catalogue";
    return ContainerResult::kNotThis;
  }
  DiskCatalogue catalogue = {};
  for (size_t i = 0; i < kCatalogueEntries; ++i) {
    const uint8_t* entry = bytes + i * kTrdEntryBytes;
    if (entry[0] == kEndOfCatalogue) break;
    if (entry[0] == kDeleted) continue;
    DiskFile& described = catalogue.files[catalogue.count++];
    described = DescribeFile(entry);
    const uint8_t sector = entry[kFirstSectorAt];
    described.offset = (uint64_t(entry[kFirstTrackAt]) * kSectorsPerTrack + sector) * kSectorBytes;
    described.fits = sector < kSectorsPerTrack &&
                     FitsScreen(file, described.offset, entry[kSectorCountAt], described.length);
  }
  return DeliverScreens(file, catalogue, found, context, reason);
}

ContainerResult ListScl(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestScl) return RefuseTooLarge(reason);
  uint8_t signature[kSclSignatureBytes + 1];
  if (!ReadBytesAt(file, 0, signature, sizeof signature) ||
      std::memcmp(signature, kSclSignature, kSclSignatureBytes) != 0) {
    if (reason) *reason = "no SCL signature";
    return ContainerResult::kNotThis;
  }
  const size_t count = signature[kSclSignatureBytes];
  uint8_t bytes[kMostSclFiles * kSclEntryBytes];
  const uint64_t entriesAt = sizeof signature;
  if (!ReadBytesAt(file, entriesAt, bytes, count * kSclEntryBytes))
    return Lie(reason, "catalogue runs past the end");
  // An SCL can list more files than a disk catalogue holds; those past it could
  // never be copied to a disk and are not looked at.
  DiskCatalogue catalogue = {};
  uint64_t offset = entriesAt + count * kSclEntryBytes;
  for (size_t i = 0; i < count && catalogue.count < kCatalogueEntries; ++i) {
    const uint8_t* entry = bytes + i * kSclEntryBytes;
    const uint8_t sectors = entry[kSectorCountAt];
    DiskFile& described = catalogue.files[catalogue.count++];
    described = DescribeFile(entry);
    described.offset = offset;
    described.fits = FitsScreen(file, offset, sectors, described.length);
    offset += uint64_t(sectors) * kSectorBytes;
  }
  return DeliverScreens(file, catalogue, found, context, reason);
}

}  // namespace

extern const ContainerFormat kTrdContainer = {"TRD", "trd", kLargestTrd, kSmallestTrd, ListTrd};
extern const ContainerFormat kSclContainer = {"SCL", "scl", kLargestScl, kSmallestScl, ListScl};
