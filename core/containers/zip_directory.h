// A zip's central directory as a list of its members, read without inflating a
// byte: what each member is called, how it is packed, and where its bytes lie.
//
// Use:
//   ReadWindow window;                       // a zip's records are small reads
//   const ByteSource zip = WindowedSource(&window, file);
//   ZipDirectory directory;
//   if (ReadZipDirectory(zip, &directory, &reason) != ContainerResult::kDone) ...
//   InflateBudget budget = ProbeInflateBudget();   // one per probe or page step
//   for (size_t i = 0; i < directory.count; ++i) {
//     const ZipEntry& entry = directory.entries[i];
//     if (entry.state != ZipEntryState::kSound) continue;   // a lie: pass it over
//     char name[kContainerScreenNameBytes];
//     CopyZipEntryBaseName(zip, entry, name, sizeof name);
//     PackedFile member;
//     if (OpenZipMember(zip, entry, &budget, &member))
//       ListPackedMember(member, name, found, context, &reason);
//   }
//   ReleaseZipDirectory(&directory);
// The source (and the window behind it) must outlive the directory and every
// member opened from it. The names come from zip_names.h: ZipEntryName gives a
// member's whole name, folders and all, as UTF-8, CopyZipEntryBaseName its
// base name.
#ifndef MIRN_CORE_CONTAINERS_ZIP_DIRECTORY_H
#define MIRN_CORE_CONTAINERS_ZIP_DIRECTORY_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/containers/container.h"
#include "core/containers/packed_source.h"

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

// One member as the central directory states it, sizes and offset from ZIP64's
// extra field where the 32-bit fields hold all ones.
struct ZipEntry {
  uint64_t localAt;  // its local header
  uint64_t packedBytes;
  uint64_t size;    // unpacked
  uint64_t nameAt;  // its name, in the central directory
  uint32_t crc;
  uint32_t dataSkip;  // from its local header to its bytes; 0 when misplaced
  uint16_t flags;
  uint16_t method;
  uint16_t nameBytes;   // as stored, before any conversion to UTF-8
  uint16_t extraBytes;  // of its extra field, which follows the name
  ZipEntryState state;
};

struct ZipDirectory {
  ZipEntry* entries;  // in the directory's order
  size_t count;
  uint64_t directoryAt;  // every member's bytes lie before it
};

// Reads the end record (and ZIP64's) and every entry of the directory, then
// each member's local header, in offset order, to find the entries that lie.
// kNotThis for a file without an end record or split over disks, kLies for a
// directory that does not fit the file; directory is then empty. Nothing is
// inflated.
ContainerResult ReadZipDirectory(const ByteSource& zip, ZipDirectory* directory,
                                 const char** reason);
void ReleaseZipDirectory(ZipDirectory* directory);

// The memory a directory holds, itself included.
size_t ZipDirectoryBytes(const ZipDirectory& directory);

// True when the entry could be opened: stored or deflated, not encrypted, not
// a lie.
bool ZipEntryReadable(const ZipEntry& entry);

// The member as a packed file of zip, its inflating drawn from budget (which
// may be null for none). False when the entry cannot be opened.
bool OpenZipMember(const ByteSource& zip, const ZipEntry& entry, InflateBudget* budget,
                   PackedFile* member);

#endif
