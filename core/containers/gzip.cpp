// Gzip files: a 10-byte header (ID 0x1F 0x8B, method 8, flags), the optional
// fields its flags announce (extra bytes, a file name, a comment, a header CRC),
// one deflate stream, and an 8-byte trailer of the CRC-32 and the length
// unpacked (modulo 2^32). The file inside is named by the header, or else by
// the gzip file's own name without ".gz", and is read like a zip's member.
#include <cstring>

#include "core/containers/container.h"
#include "core/containers/cursor.h"
#include "core/containers/packed_member.h"
#include "core/containers/read_window.h"
#include "core/extension.h"

namespace {

constexpr uint8_t kId1 = 0x1F;
constexpr uint8_t kId2 = 0x8B;
constexpr uint8_t kMethodDeflated = 8;
constexpr size_t kFixedHeaderBytes = 10;
constexpr size_t kMethodAt = 2;
constexpr size_t kFlagsAt = 3;
constexpr uint64_t kTrailerBytes = 8;
constexpr uint64_t kHeaderCrcBytes = 2;
constexpr int kWordWidth = 2;
constexpr int kLongWidth = 4;

constexpr uint8_t kHeaderCrcFlag = 0x02;
constexpr uint8_t kExtraFlag = 0x04;
constexpr uint8_t kNameFlag = 0x08;
constexpr uint8_t kCommentFlag = 0x10;
constexpr uint8_t kReservedFlags = 0xE0;

constexpr char kGzipExtension[] = "gz";
constexpr size_t kGzipSuffixBytes = sizeof kGzipExtension;  // with its '.'

// Steps over a zero-ended field; baseAt gets where its last part after a '/' or
// '\\' begins. False when no zero comes before the end.
bool SkipZeroEnded(Cursor& cursor, uint64_t* baseAt) {
  *baseAt = cursor.offset;
  for (;;) {
    uint8_t c = 0;
    if (!TakeBytes(cursor, &c, sizeof c)) return false;
    if (c == 0) return true;
    if (c == '/' || c == '\\') *baseAt = cursor.offset;
  }
}

// The header's file name, its base name's tail at most; "" when it has none.
bool ReadHeaderName(const ByteSource& file, uint64_t baseAt, uint64_t endAt, char* name) {
  char tail[kMemberNameTailBytes];
  const uint64_t bytes = endAt - baseAt;
  const size_t tailBytes = bytes < sizeof tail ? size_t(bytes) : sizeof tail;
  if (!ReadBytesAt(file, endAt - tailBytes, tail, tailBytes)) return false;
  CopyMemberBaseName(tail, tailBytes, name, kContainerScreenNameBytes);
  return true;
}

// The gzip file's own name without ".gz"; "" when it has no such name.
void NameAfterFile(const char* path, char* name) {
  name[0] = '\0';
  if (!path || !HasExtensionIn(path, kGzipExtension)) return;
  CopyMemberBaseName(path, std::strlen(path) - kGzipSuffixBytes, name, kContainerScreenNameBytes);
}

ContainerResult ListGzipNamed(const ByteSource& raw, const char* path, ScreenFound found,
                              void* context, const char** reason) {
  ReadWindow window;
  const ByteSource file = WindowedSource(&window, raw);
  uint8_t fixed[kFixedHeaderBytes];
  if (!ReadBytesAt(file, 0, fixed, sizeof fixed) || fixed[0] != kId1 || fixed[1] != kId2) {
    if (reason) *reason = "no gzip signature";
    return ContainerResult::kNotThis;
  }
  if (fixed[kMethodAt] != kMethodDeflated) {
    if (reason) *reason = "not deflated";
    return ContainerResult::kNotThis;
  }
  const uint8_t flags = fixed[kFlagsAt];
  if (flags & kReservedFlags) return Lie(reason, "reserved header flags are set");
  Cursor cursor = CursorAt(file, kFixedHeaderBytes);
  if (flags & kExtraFlag) SkipBytes(cursor, TakeLittleEndian(cursor, kWordWidth));
  char name[kContainerScreenNameBytes] = "";
  uint64_t baseAt = 0;
  if (flags & kNameFlag) {
    if (!SkipZeroEnded(cursor, &baseAt)) return Lie(reason, "file name runs past the end");
    if (!ReadHeaderName(file, baseAt, cursor.offset - 1, name))
      return Lie(reason, "file name cannot be read");
  }
  if ((flags & kCommentFlag) && !SkipZeroEnded(cursor, &baseAt))
    return Lie(reason, "comment runs past the end");
  if (flags & kHeaderCrcFlag) SkipBytes(cursor, kHeaderCrcBytes);
  if (cursor.lied || BytesLeft(cursor) < kTrailerBytes)
    return Lie(reason, "header runs past the end");
  Cursor trailer = CursorAt(file, file.size - kTrailerBytes);
  const uint32_t crc = TakeLittleEndian(trailer, kLongWidth);
  const uint32_t size = TakeLittleEndian(trailer, kLongWidth);
  if (trailer.lied) return Lie(reason, "trailer cannot be read");
  if (!name[0]) NameAfterFile(path, name);
  if (!name[0]) return ContainerResult::kNoScreen;
  const PackedMember member = {&file, cursor.offset, file.size - kTrailerBytes - cursor.offset,
                               size,  crc,           PackingMethod::kDeflated};
  const MemberStep step = ListPackedMember(member, name, found, context, reason);
  return step == MemberStep::kLies ? ContainerResult::kLies : ContainerResult::kDone;
}

ContainerResult ListGzip(const ByteSource& file, ScreenFound found, void* context,
                         const char** reason) {
  return ListGzipNamed(file, nullptr, found, context, reason);
}

}  // namespace

extern const ContainerFormat kGzipContainer = {"GZIP", "gz", kLargestArchiveFile, ListGzip,
                                               ListGzipNamed};
