// The screens a zip or gzip member holds, its bytes read through a packed-file
// source.
#include "core/archives/packed_member.h"

#include <cstring>

#include "core/archives/packed_source.h"
#include "core/forms/screen_format.h"

extern const ContainerFormat kZipContainer;
extern const ContainerFormat kGzipContainer;

namespace {

bool IsArchive(const ContainerFormat* format) {
  return format == &kZipContainer || format == &kGzipContainer;
}

// The member's container for its name, unless it is too large, or an archive
// inside an archive that is itself inside one.
const ContainerFormat* ContainerToOpen(const char* name, uint64_t size, bool insideArchive) {
  const ContainerFormat* format = ContainerForName(name);
  if (!format) return nullptr;
  if (IsArchive(format) && (insideArchive || size > kLargestNestedArchive)) return nullptr;
  return MayHoldContainerScreen(*format, size) ? format : nullptr;
}

// An opened archive's bytes, marked by their reader so that its own lister
// opens no archive inside it.
size_t ReadInsideArchive(void* context, uint64_t offset, void* out, size_t count) {
  const ByteSource& unpacked = *static_cast<const ArchiveInside*>(context)->unpacked;
  return unpacked.read(unpacked.context, offset, out, count);
}

struct Relay {
  ScreenFound found;
  void* context;
  bool stopped;
  bool handedOut;
};

bool RelayScreen(void* context, const ContainerScreen& screen) {
  auto* relay = static_cast<Relay*>(context);
  relay->handedOut = true;
  if (relay->found(relay->context, screen)) return true;
  relay->stopped = true;
  return false;
}

// A member named as a container is read as that container first, as a file
// is; the size rule applies to it only when the container gives no screen.
MemberStep WalkMember(PackedSource* member, uint64_t size, const char* name, ScreenFound found,
                      void* context, const char** reason, bool insideArchive) {
  const ContainerFormat* container = ContainerToOpen(name, size, insideArchive);
  const char* why = nullptr;
  ContainerResult listed = ContainerResult::kDone;
  Relay relay = {found, context, false, false};
  if (container) {
    const ByteSource unpacked = UnpackedSource(member);
    const ArchiveInside inside = {&unpacked, PackedBudget(member)};
    listed =
        ListContainer(*container, IsArchive(container) ? InsideArchiveSource(&inside) : unpacked,
                      name, RelayScreen, &relay, &why);
    if (relay.stopped) return MemberStep::kStop;
  }
  const uint8_t* whole = !relay.handedOut && !UnpackingFault(member) && MayBeScreenFile(name, size)
                             ? UnpackFirst(member, size)
                             : nullptr;
  IdentifiedScreen identified;
  if (whole && IdentifyScreenBytes(whole, size_t(size), name, &identified)) {
    ContainerScreen screen = {};
    CopyMemberBaseName(name, std::strlen(name), screen.name, sizeof screen.name);
    screen.bytes = whole;
    screen.size = size_t(size);
    return found(context, screen) ? MemberStep::kGoOn : MemberStep::kStop;
  }
  if (UnpackingFault(member)) {
    if (reason) *reason = UnpackingFault(member);
    return MemberStep::kLies;
  }
  if (listed == ContainerResult::kLies) {
    if (reason) *reason = why ? why : "member lies";
    return MemberStep::kLies;
  }
  return MemberStep::kGoOn;
}

}  // namespace

bool MayHoldPackedScreen(const char* name, uint64_t size, bool insideArchive) {
  return size > 0 && (MayBeScreenFile(name, size) || ContainerToOpen(name, size, insideArchive));
}

MemberStep ListPackedMember(const PackedFile& member, const char* name, ScreenFound found,
                            void* context, const char** reason, bool insideArchive) {
  if (!MayHoldPackedScreen(name, member.size, insideArchive)) return MemberStep::kGoOn;
  PackedSource* source = StartUnpacking(member);
  if (!source) return MemberStep::kGoOn;
  const MemberStep step =
      WalkMember(source, member.size, name, found, context, reason, insideArchive);
  StopUnpacking(source);
  return step;
}

ByteSource InsideArchiveSource(const ArchiveInside* inside) {
  return {inside->unpacked->size, ReadInsideArchive, const_cast<ArchiveInside*>(inside)};
}

bool IsInsideArchive(const ByteSource& file) {
  return file.read == ReadInsideArchive;
}

InflateBudget* ArchiveBudget(const ByteSource& file, InflateBudget* own) {
  if (IsInsideArchive(file)) {
    InflateBudget* handed = static_cast<const ArchiveInside*>(file.context)->budget;
    if (handed) return handed;
  }
  *own = ProbeInflateBudget();
  return own;
}

void CopyMemberBaseName(const char* name, size_t length, char* out, size_t capacity) {
  if (capacity == 0) return;
  size_t start = 0;
  for (size_t i = 0; i < length; ++i)
    if (name[i] == '/' || name[i] == '\\') start = i + 1;
  const char* base = name + start;
  const size_t baseBytes = length - start;
  const size_t room = capacity - 1;
  if (baseBytes <= room) {
    std::memcpy(out, base, baseBytes);
    out[baseBytes] = '\0';
    return;
  }
  size_t extension = 0;
  for (size_t i = baseBytes; i-- > 0;) {
    if (base[i] == '.') {
      extension = baseBytes - i;
      break;
    }
  }
  if (extension >= room) extension = 0;
  const size_t stem = room - extension;
  std::memcpy(out, base, stem);
  std::memcpy(out + stem, base + baseBytes - extension, extension);
  out[room] = '\0';
}
