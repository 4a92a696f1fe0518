// Gzip files: a 10-byte header (ID 0x1F 0x8B, method 8, flags), the optional
// fields its flags announce (extra bytes, a file name, a comment, a header CRC),
// one deflate stream, and an 8-byte trailer of the CRC-32 and the length
// unpacked (modulo 2^32). The file inside is named by the header, or else by
// the gzip file's own name without ".gz", and is read like a zip's member. A
// gzip file of any size is read: only the inflate budget bounds the walk.
#include <cstring>

#include "core/container.h"
#include "core/cursor.h"
#include "core/archives/packed_member.h"
#include "core/extension.h"

namespace {

constexpr uint8_t kId1 = 0x1F;
constexpr uint8_t kId2 = 0x8B;
constexpr uint8_t kMethodDeflated = 8;
constexpr size_t kFixedHeaderBytes = 10;
constexpr size_t kMethodAt = 2;
constexpr size_t kFlagsAt = 3;
constexpr size_t kTrailerBytes = 8;
constexpr size_t kHeaderCrcBytes = 2;
constexpr size_t kExtraLengthBytes = 2;
constexpr size_t kTrailerSizeAt = 4;  // after the CRC-32
// The header is read in one piece of at most this much: names and comments
// longer than that are not a Spectrum file's.
constexpr size_t kLongestHeader = 4096;

constexpr uint8_t kHeaderCrcFlag = 0x02;
constexpr uint8_t kExtraFlag = 0x04;
constexpr uint8_t kNameFlag = 0x08;
constexpr uint8_t kCommentFlag = 0x10;
constexpr uint8_t kReservedFlags = 0xE0;

// A deflate stream codes its longest match, 258 bytes, in two bits at the
// fewest: none inflates to more than this many bytes for each of its own. A
// trailer that states more (modulo 2^32, which only lowers it) is not the
// stream's: the file was cut short, its last bytes taken for a trailer.
constexpr uint64_t kMostInflatedPerByte = 1032;

// Its header, its trailer and the few bytes a screen deflates to.
constexpr uint64_t kSmallestGzip = kFixedHeaderBytes + kTrailerBytes;

constexpr char kGzipExtension[] = "gz";
constexpr size_t kGzipSuffixBytes = sizeof kGzipExtension;  // with its '.'

// Steps over a zero-ended field of the header; false when it runs on.
bool SkipZeroEnded(const uint8_t* head, size_t headBytes, size_t* at) {
  const void* zero = *at < headBytes ? std::memchr(head + *at, 0, headBytes - *at) : nullptr;
  if (!zero) return false;
  *at = size_t(static_cast<const uint8_t*>(zero) - head) + 1;
  return true;
}

ContainerResult ListGzipNamed(const ByteSource& file, const char* path, ScreenFound found,
                              void* context, const char** reason) {
  uint8_t head[kLongestHeader];
  const size_t headBytes = file.size < sizeof head ? size_t(file.size) : sizeof head;
  if (headBytes < kFixedHeaderBytes || !ReadBytesAt(file, 0, head, headBytes) || head[0] != kId1 ||
      head[1] != kId2 || head[kMethodAt] != kMethodDeflated) {
    if (reason) *reason = "no gzip signature";
    return ContainerResult::kNotThis;
  }
  const uint8_t flags = head[kFlagsAt];
  size_t at = kFixedHeaderBytes;
  if (flags & kExtraFlag)
    at += kExtraLengthBytes +
          (at + kExtraLengthBytes <= headBytes ? ReadLittleEndian16(head + at) : headBytes);
  char name[kContainerScreenNameBytes] = "";
  const size_t nameAt = at;
  bool sound = !(flags & kReservedFlags) && at <= headBytes;
  if (sound && (flags & kNameFlag)) {
    sound = SkipZeroEnded(head, headBytes, &at);
    if (sound)
      CopyMemberBaseName(reinterpret_cast<const char*>(head + nameAt), at - 1 - nameAt, name,
                         sizeof name);
  }
  if (sound && (flags & kCommentFlag)) sound = SkipZeroEnded(head, headBytes, &at);
  if (flags & kHeaderCrcFlag) at += kHeaderCrcBytes;
  uint8_t trailer[kTrailerBytes];
  if (!sound || at > file.size || file.size - at < kTrailerBytes ||
      !ReadBytesAt(file, file.size - kTrailerBytes, trailer, sizeof trailer))
    return Lie(reason, "gzip header runs past the end");
  const uint64_t packedBytes = file.size - kTrailerBytes - at;
  const uint64_t stated = ReadLittleEndian32(trailer + kTrailerSizeAt);
  if (stated > kMostInflatedPerByte * (packedBytes + 1)) return Lie(reason, "damaged (cut short)");
  if (!name[0] && path && HasExtensionIn(path, kGzipExtension))
    CopyMemberBaseName(path, std::strlen(path) - kGzipSuffixBytes, name, sizeof name);
  InflateBudget own;
  const PackedFile member = {&file,
                             at,
                             packedBytes,
                             stated,
                             Packing::kDeflate,
                             true,
                             uint32_t(ReadLittleEndian32(trailer)),
                             ArchiveBudget(file, &own)};
  if (ListPackedMember(member, name, found, context, reason, IsInsideArchive(file)) ==
      MemberStep::kLies)
    return ContainerResult::kLies;
  return ContainerResult::kDone;
}

ContainerResult ListGzip(const ByteSource& file, ScreenFound found, void* context,
                         const char** reason) {
  return ListGzipNamed(file, nullptr, found, context, reason);
}

}  // namespace

extern const ContainerFormat kGzipContainer = {"GZIP",        "gz",     0,
                                               kSmallestGzip, ListGzip, ListGzipNamed};
