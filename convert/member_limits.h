// How large an archive member may be: each is held in memory whole, so each is
// capped by the largest real file of its own format.
#ifndef MIRN_CONVERT_MEMBER_LIMITS_H
#define MIRN_CONVERT_MEMBER_LIMITS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/container.h"
#include "core/archives/packed_member.h"
#include "core/extension.h"
#include "core/forms/screen_format.h"

// The largest file of a kind: a screen's (no container), or the container's.
inline uint64_t KindLimit(const ContainerFormat* container) {
  if (!container) return LargestScreenFile();
  return container->largestFile ? container->largestFile : LargestContainerFile();
}

// The largest file of a name's own kind.
inline uint64_t FileLimit(const char* name) {
  return KindLimit(ContainerForName(name));
}

inline bool IsGzipName(const char* name) {
  return HasExtensionIn(name, "gz");
}

inline uint64_t MemberLimit(const char* name) {
  // A gzip file in an archive is an archive inside an archive, held so.
  return IsGzipName(name) ? kLargestNestedArchive : FileLimit(name);
}

// What a member too large for its limit is larger than.
inline const char* MemberKind(const char* name) {
  return ContainerForName(name) ? "file of its kind" : "screen";
}

// True when the name says what it holds: a container's extension or a screen
// form's. Such a file larger than its kind allows is told, not passed over.
inline bool IsNamedAsScreenOrContainer(const char* name) {
  if (ContainerForName(name)) return true;
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    if (HasExtensionIn(name, forms[i]->extensions)) return true;
  return false;
}

// The line of a file or member too large for its kind.
inline std::string TooLargeText(const char* name, uint64_t size) {
  return std::string("larger than any ") + MemberKind(name) + ": " + std::to_string(size) +
         " bytes";
}

#endif
