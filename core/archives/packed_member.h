// A file held inside an archive (a zip member, a gzip file's one file), stored
// or deflated, and the rule for the screens it holds.
#ifndef MIRN_CORE_ARCHIVES_PACKED_MEMBER_H
#define MIRN_CORE_ARCHIVES_PACKED_MEMBER_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/archives/packed_source.h"


enum class MemberStep {
  kGoOn,  // no screen here, or the callback wants more
  kStop,  // the callback asked to stop
  kLies,  // the member or a container inside it does not fit what is stated
};

// An archive inside an archive (a zip in a zip, a .scr.gz in a zip) is read one
// level deep, unpacked as far as its own reader reaches: at most this large.
// The one cap on an archive's size; a zip or gzip file itself may be of any.
constexpr uint64_t kLargestNestedArchive = uint64_t(8) << 20;

// True when a member of this name and size is worth reading: a screen file's
// size, or a container's name within that container's smallest and largest
// files. A zip or gzip member is opened only in an archive that is not itself
// inside one (insideArchive false).
bool MayHoldPackedScreen(const char* name, uint64_t size, bool insideArchive = false);

// The screens of a member called name (its base name): a screen file of any form
// is read whole, its CRC checked and its bytes handed to found; a tape, disk or
// snapshot is walked by its own lister over the member's bytes, and so is an
// archive, one level deep. For kLies, reason gets why.
MemberStep ListPackedMember(const PackedFile& member, const char* name, ScreenFound found,
                            void* context, const char** reason, bool insideArchive = false);

// An archive opened inside another: its unpacked bytes, and the budget of the
// probe or step that opened it (null for none), which its lister draws on.
struct ArchiveInside {
  const ByteSource* unpacked;
  InflateBudget* budget;
};

// The bytes of an archive opened inside another (inside, and what it points
// to, must outlive the source), marked so that its own lister opens no
// archive inside it: IsInsideArchive.
ByteSource InsideArchiveSource(const ArchiveInside* inside);
bool IsInsideArchive(const ByteSource& file);

// The budget an archive's lister draws on, by the rule of
// core/archives/packed_source.h: the one handed down with the source of an
// archive inside another, else own, started here.
InflateBudget* ArchiveBudget(const ByteSource& file, InflateBudget* own);

// Copies a member's name, from its last '/' or '\\' on, into a ContainerScreen
// name; a name too long to fit loses letters before its extension, which is what
// identification reads. length is the name's length, which need not end in 0.
void CopyMemberBaseName(const char* name, size_t length, char* out, size_t capacity);

#endif
