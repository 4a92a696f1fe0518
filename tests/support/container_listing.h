// Lists a file built in memory with one container format, keeping every screen
// it delivers, the names, how the walk ended and how much it read and inflated.
#ifndef MIRN_TESTS_SUPPORT_CONTAINER_LISTING_H
#define MIRN_TESTS_SUPPORT_CONTAINER_LISTING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/archives/packed_source.h"

struct ContainerListing {
  ContainerResult result;
  std::vector<std::vector<uint8_t>> screens;
  std::vector<std::string> names;
  std::string reason;
  uint64_t bytesRead;
  uint64_t bytesInflated;
};

struct ListingCollector {
  ContainerListing* listing;
  size_t stopAfter;
};

inline bool CollectListedScreen(void* context, const ContainerScreen& screen) {
  auto* collector = static_cast<ListingCollector*>(context);
  collector->listing->screens.emplace_back(screen.bytes, screen.bytes + screen.size);
  collector->listing->names.emplace_back(screen.name);
  return collector->listing->screens.size() < collector->stopAfter;
}

// The walk stops after stopAfter screens, as a probe that wants only the first.
inline ContainerListing ListContainerScreens(const ContainerFormat& format,
                                             const std::vector<uint8_t>& file,
                                             size_t stopAfter = size_t(-1)) {
  MemoryBytes memory = {file.data(), file.size()};
  CountedSource counted = {MemorySource(&memory), 0};
  const ByteSource source = CountingSource(&counted);
  ContainerListing listing = {};
  ListingCollector collector = {&listing, stopAfter};
  const char* reason = nullptr;
  const uint64_t inflatedBefore = BytesInflated();
  listing.result = format.list(source, CollectListedScreen, &collector, &reason);
  listing.bytesInflated = BytesInflated() - inflatedBefore;
  listing.reason = reason ? reason : "";
  listing.bytesRead = counted.bytesRead;
  return listing;
}

#endif  // MIRN_TESTS_SUPPORT_CONTAINER_LISTING_H
