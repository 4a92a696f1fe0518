// How large an archive member may be.
#ifndef MIRN_CONVERT_MEMBER_LIMITS_H
#define MIRN_CONVERT_MEMBER_LIMITS_H

#include <algorithm>
#include <cstdint>

#include "core/containers/container.h"

inline uint64_t LongestMember() {
  return std::max<uint64_t>(LargestScreenFile(), LargestContainerFile());
}

#endif
