// How large an archive member may be: each is held in memory whole, so each is
// capped by the largest real file of its own format.
#ifndef MIRN_CONVERT_MEMBER_LIMITS_H
#define MIRN_CONVERT_MEMBER_LIMITS_H

#include <algorithm>
#include <cstdint>

#include "core/containers/container.h"
#include "core/forms/screen_format.h"

// An archive inside an archive is read one level deep, from memory: it is held
// whole while its members are read, so it is capped well within the run's
// memory bound.
constexpr uint64_t kLargestNestedArchive = uint64_t(8) << 20;

inline uint64_t MemberLimit(const char* name) {
  const ContainerFormat* container = ContainerForName(name);
  if (!container) return LargestScreenFile();
  return container->largestFile ? container->largestFile : LargestContainerFile();
}

// What a member too large for its limit is larger than.
inline const char* MemberKind(const char* name) {
  return ContainerForName(name) ? "file of its kind" : "screen";
}

#endif
