// A file held inside an archive (a zip member, a gzip file's one file), stored
// or deflated, and the rule for the screens it holds.
#ifndef MIRN_CORE_CONTAINERS_PACKED_MEMBER_H
#define MIRN_CORE_CONTAINERS_PACKED_MEMBER_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/containers/container.h"
#include "core/containers/packed_source.h"

// The largest zip or gzip file that a caller holding files in memory hands a
// lister whole: an archive of one tape, disk or snapshot (16 MiB at most) with
// room for its headers and deflate's stored blocks.
constexpr uint64_t kLargestArchiveFile = (uint64_t(16) << 20) + (uint64_t(64) << 10);

enum class MemberStep {
  kGoOn,  // no screen here, or the callback wants more
  kStop,  // the callback asked to stop
  kLies,  // the member or a container inside it does not fit what is stated
};

// An archive inside an archive (a zip in a zip, a .scr.gz in a zip) is read one
// level deep, unpacked as far as its own reader reaches: at most this large.
constexpr uint64_t kLargestNestedArchive = uint64_t(8) << 20;

// True when a member of this name and size is worth reading: a screen file's
// size, or a container's name within that container's largest file. A zip or
// gzip member is opened only in an archive that is not itself inside one
// (insideArchive false).
bool MayHoldPackedScreen(const char* name, uint64_t size, bool insideArchive = false);

// The screens of a member called name (its base name): a screen file of any form
// is read whole, its CRC checked and its bytes handed to found; a tape, disk or
// snapshot is walked by its own lister over the member's bytes, and so is an
// archive, one level deep. For kLies, reason gets why.
MemberStep ListPackedMember(const PackedFile& member, const char* name, ScreenFound found,
                            void* context, const char** reason, bool insideArchive = false);

// The bytes of an archive opened inside another (unpacked must outlive it),
// marked so that its own lister opens no archive inside it: IsInsideArchive.
ByteSource InsideArchiveSource(const ByteSource* unpacked);
bool IsInsideArchive(const ByteSource& file);

// Copies a member's name, from its last '/' or '\\' on, into a ContainerScreen
// name; a name too long to fit loses letters before its extension, which is what
// identification reads. length is the name's length, which need not end in 0.
void CopyMemberBaseName(const char* name, size_t length, char* out, size_t capacity);

#endif
