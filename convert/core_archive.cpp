// Zip archives read by core's own zip directory and packed files, the readers
// the viewer's pages come from: the members in the central directory's order,
// each unpacked whole, its CRC checked, on an inflate budget of its own. A
// member the directory shows to lie (its bytes inside another's, misplaced) is
// damaged, by the rule every reader of a zip asks, and those after it are
// still read.
#include <cerrno>
#include <cstring>
#include <memory>

#include "convert/archive_readers.h"
#include "core/archives/packed_source.h"
#include "core/archives/read_window.h"
#include "core/archives/zip_directory.h"
#include "core/archives/zip_names.h"
#include "core/extension.h"

namespace {

constexpr char kZipExtension[] = "zip";
constexpr uint8_t kZipMagic[] = {'P', 'K'};
// Member names longer than this are no Spectrum file's, and are cut.
constexpr size_t kLongestMemberName = 4096;

size_t ReadInput(void* context, uint64_t offset, void* out, size_t count) {
  const long long n =
      ReadArchiveInput(*static_cast<const ArchiveInput*>(context), offset, out, count);
  return n < 0 ? 0 : size_t(n);
}

const char* EntryFault(ZipEntryUse use) {
  switch (use) {
    case ZipEntryUse::kReadable:
      break;
    case ZipEntryUse::kOverlaps:
      return "damaged member: its bytes lie inside another member's";
    case ZipEntryUse::kBadZip64:
      return "damaged member: its ZIP64 sizes are cut short";
    case ZipEntryUse::kMisplaced:
      return "damaged member: its bytes are not where the directory says";
    case ZipEntryUse::kEncrypted:
      return "an encrypted member, not read";
    case ZipEntryUse::kOtherMethod:
      return "a member packed by a method not read";
  }
  return nullptr;
}

// The end of a directory that holds more entries than are read.
std::string PassedOverText(uint64_t passedOver) {
  return "more members than are read: the " + std::to_string(passedOver) + " after the first " +
         std::to_string(kMostZipEntries) + " passed over";
}

struct CoreZipReader : ArchiveReader {
  ByteSource file = {};
  std::unique_ptr<ReadWindow> window = std::make_unique<ReadWindow>();
  ByteSource zip = {};
  ZipDirectory directory = {};
  size_t next = 0;
  ZipEntry current = {};

  ~CoreZipReader() override { ReleaseZipDirectory(&directory); }
  ArchiveStep Next(std::string* name, uint64_t* size, std::string* reason) override;
  MemberData Read(size_t limit, uint64_t declared, std::vector<uint8_t>* out,
                  std::string* reason) override;
};

ArchiveStep CoreZipReader::Next(std::string* name, uint64_t* size, std::string* reason) {
  char text[kLongestMemberName];
  while (next < directory.count) {
    ZipEntry entry;
    if (!ReadZipEntry(zip, directory, next++, &entry)) {
      *reason = "damaged archive";
      return ArchiveStep::kDamaged;
    }
    const size_t length = ZipEntryName(zip, entry, text, sizeof text);
    // A folder's entry holds nothing.
    if (length > 0 && length < sizeof text && text[length - 1] == '/') continue;
    *name = text;
    *size = entry.size;
    current = entry;
    return ArchiveStep::kMember;
  }
  if (directory.passedOver > 0) {
    *reason = PassedOverText(directory.passedOver);
    return ArchiveStep::kDamaged;
  }
  return ArchiveStep::kEnd;
}

MemberData CoreZipReader::Read(size_t limit, uint64_t, std::vector<uint8_t>* out,
                               std::string* reason) {
  out->clear();
  if (const char* fault = EntryFault(LocateZipEntry(zip, directory, &current))) {
    *reason = fault;
    return MemberData::kDamaged;
  }
  if (current.size > limit) return MemberData::kTooLarge;
  InflateBudget budget = ProbeInflateBudget();
  PackedFile member;
  if (!OpenZipMember(zip, current, &budget, &member)) {
    *reason = "damaged member";
    return MemberData::kDamaged;
  }
  PackedSource* source = StartUnpacking(member);
  if (!source) {
    *reason = std::string("cannot read: ") + std::strerror(ENOMEM);
    return MemberData::kDamaged;
  }
  const uint8_t* bytes = UnpackFirst(source, member.size);
  const char* fault = UnpackingFault(source);
  if (bytes && !fault) out->assign(bytes, bytes + member.size);
  StopUnpacking(source);
  if (input.stop && input.stop->load()) {
    *reason = "stopped";
    return MemberData::kDamaged;
  }
  if (!bytes || fault) {
    out->clear();
    *reason = fault == kBudgetSpent ? fault : "damaged member";
    return MemberData::kDamaged;
  }
  return MemberData::kRead;
}

}  // namespace

bool IsCoreArchiveName(const std::string& name) {
  return HasExtensionIn(name.c_str(), kZipExtension);
}

ArchiveReader* NewCoreArchiveReader(const std::string&, ArchiveInput input, std::string* reason) {
  auto reader = std::make_unique<CoreZipReader>();
  reader->input = input;
  reader->file = ByteSource{input.size, ReadInput, &reader->input};
  reader->zip = WindowedSource(reader->window.get(), reader->file);
  const char* why = nullptr;
  const ContainerResult result = ReadZipDirectory(reader->zip, &reader->directory, &why);
  if (result == ContainerResult::kDone) return reader.release();
  // A file that begins as a zip does but has no whole directory is a damaged
  // one, a cut download; anything else is no zip at all.
  uint8_t magic[sizeof kZipMagic] = {};
  const bool zipLike = ReadBytesAt(reader->file, 0, magic, sizeof magic) &&
                       std::memcmp(magic, kZipMagic, sizeof magic) == 0;
  *reason = result == ContainerResult::kLies || zipLike ? "damaged archive" : "not an archive";
  if (input.stop && input.stop->load()) *reason = "stopped";
  reader->input.fd = -1;  // the caller closes it
  return nullptr;
}
