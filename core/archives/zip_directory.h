// A zip's central directory as a list of its members, read without inflating a
// byte: what each member is called, how it is packed, and where its bytes lie.
// A directory keeps a few bytes an entry (where its central record lies, and
// what the directory shows of it); each entry is read again from its record
// when it is wanted, and its local header only when it is to be opened.
//
// Use:
//   ReadWindow window;                       // a zip's records are small reads
//   const ByteSource zip = WindowedSource(&window, file);
//   ZipDirectory directory;
//   if (ReadZipDirectory(zip, &directory, &reason) != ContainerResult::kDone) ...
//   InflateBudget budget = ProbeInflateBudget();   // one per probe or page step
//   for (size_t i = 0; i < directory.count; ++i) {
//     ZipEntry entry;
//     if (!ReadZipEntry(zip, directory, i, &entry)) break;   // the zip changed
//     if (CheckZipEntry(entry) != ZipEntryUse::kReadable) continue;
//     char name[kContainerScreenNameBytes];
//     CopyZipEntryBaseName(zip, entry, name, sizeof name);
//     PackedFile member;
//     if (LocateZipEntry(zip, directory, &entry) == ZipEntryUse::kReadable &&
//         OpenZipMember(zip, entry, &budget, &member))
//       ListPackedMember(member, name, found, context, &reason);
//   }
//   ReleaseZipDirectory(&directory);
// The source (and the window behind it) must outlive the directory and every
// member opened from it. The names come from zip_names.h: ZipEntryName gives a
// member's whole name, folders and all, as UTF-8, CopyZipEntryBaseName its
// base name.
#ifndef MIRN_CORE_ARCHIVES_ZIP_DIRECTORY_H
#define MIRN_CORE_ARCHIVES_ZIP_DIRECTORY_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/archives/packed_source.h"

enum class ZipEntryState : uint8_t {
  kSound,
  // Its local header lies at or inside another entry's local header or bytes:
  // the same bytes named again, a trick that makes a small zip unpack for ever.
  kOverlaps,
  // Its ZIP64 extra field is shorter than the values it must hold.
  kBadZip64,
  // No local header where the entry says, or its bytes run into the directory,
  // or it is stored with two sizes.
  kMisplaced,
};

constexpr uint16_t kZipEncryptedFlag = 0x0001;
constexpr uint16_t kZipUtf8Flag = 0x0800;  // the name is UTF-8, not the OEM code page
constexpr uint16_t kZipMethodStored = 0;
constexpr uint16_t kZipMethodDeflated = 8;
// Every extra field of an entry starts with its id and its length, two bytes each.
constexpr size_t kZipExtraHeaderBytes = 4;
constexpr size_t kZipExtraLengthAt = 2;

// The fixed parts of a member's local header, of its central entry and of the
// end record; a zip that holds a screen has at least one of each.
constexpr size_t kZipLocalHeaderBytes = 30;
constexpr size_t kZipCentralEntryBytes = 46;
constexpr size_t kZipEndRecordBytes = 22;

// What is read of one directory at most: the entries after these are passed
// over, and counted (ZipDirectory::passedOver), so that what a directory keeps
// stays within a few megabytes.
constexpr size_t kMostZipEntries = 262144;

// One member as the central directory states it, sizes and offset from ZIP64's
// extra field where the 32-bit fields hold all ones.
struct ZipEntry {
  uint64_t localAt;  // its local header
  uint64_t packedBytes;
  uint64_t size;     // unpacked
  uint64_t nameAt;   // its name, in the central directory
  uint64_t extraAt;  // its extra field, in the central directory
  uint32_t crc;
  uint32_t dataSkip;  // from its local header to its bytes; 0 until that header is read
  uint16_t flags;
  uint16_t method;
  uint16_t nameBytes;   // as stored, before any conversion to UTF-8
  uint16_t extraBytes;  // of its extra field, which follows the name
  ZipEntryState state;
};

struct ZipDirectory {
  uint64_t* entryAt;      // each entry's central record, in the directory's order
  ZipEntryState* states;  // what the directory shows of each entry
  size_t count;           // entries read: at most kMostZipEntries
  uint64_t passedOver;    // entries the directory holds after those, not read
  uint64_t directoryAt;   // every member's bytes lie before it
};

// Reads the end record (and ZIP64's) and the directory's entries, and finds
// from them alone the entries that lie: those whose local header lies at or
// inside another's header or bytes, whose ZIP64 field is cut short, or whose
// bytes run into the directory. No local header is read. kNotThis for a file
// without an end record or split over disks, kLies for a directory that does
// not fit the file; directory is then empty. Nothing is inflated.
ContainerResult ReadZipDirectory(const ByteSource& zip, ZipDirectory* directory,
                                 const char** reason);
void ReleaseZipDirectory(ZipDirectory* directory);

// The memory a directory holds, itself included.
size_t ZipDirectoryBytes(const ZipDirectory& directory);

// Entry `index` read again from its central record, with what the directory
// showed of it; its local header is not yet read. False when the record can
// no longer be read as it was (the zip changed).
bool ReadZipEntry(const ByteSource& zip, const ZipDirectory& directory, size_t index,
                  ZipEntry* entry);

// Whether a reader may read an entry, or why not. Every reader of a zip's
// members asks this one rule: the zip lister, the pages, mirn-convert.
enum class ZipEntryUse : uint8_t {
  kReadable,
  kOverlaps,  // the entry lies: ZipEntryState's reasons
  kBadZip64,
  kMisplaced,
  kEncrypted,    // sound, but not read
  kOtherMethod,  // neither stored nor deflated
};

// The rule from the directory alone, before the entry's local header is read.
ZipEntryUse CheckZipEntry(const ZipEntry& entry);

// The same rule, final: for an entry the directory alone allows, its local
// header is read, which must be where the entry says, with its bytes before
// the directory. On kReadable, entry->dataSkip is set; on kMisplaced, state.
ZipEntryUse LocateZipEntry(const ByteSource& zip, const ZipDirectory& directory, ZipEntry* entry);

// The member as a packed file of zip, its inflating drawn from budget (which
// may be null for none). False unless LocateZipEntry found it readable.
bool OpenZipMember(const ByteSource& zip, const ZipEntry& entry, InflateBudget* budget,
                   PackedFile* member);

#endif
