// Neighbour choice that opens as few files as possible: the listing's sizes rule
// out every entry that cannot be a screen, and the rest are tried nearest first.
#include "core/neighbour.h"

#include <cstdlib>
#include <cstring>

#include "core/screen_file.h"

namespace {

int Sign(int v) {
  return (v > 0) - (v < 0);
}

const char* NameAt(const NameList& list, size_t i) {
  return list.names + list.starts[i];
}

// Grows a block to hold at least `need` items of `size` bytes.
bool Reserve(void** block, size_t* capacity, size_t need, size_t size) {
  if (need <= *capacity) return true;
  size_t grown = *capacity ? *capacity * 2 : 256;
  while (grown < need) grown *= 2;
  void* p = std::realloc(*block, grown * size);
  if (!p) return false;
  *block = p;
  *capacity = grown;
  return true;
}

// False, with the list as it was, for want of memory or of room for a start
// below kTakenCandidate.
bool KeepName(NameList* list, const char* name) {
  const size_t bytes = std::strlen(name) + 1;
  void* names = list->names;
  void* starts = list->starts;
  const bool ok = list->namesUsed + bytes <= kTakenCandidate &&
                  Reserve(&names, &list->namesCapacity, list->namesUsed + bytes, 1) &&
                  Reserve(&starts, &list->startsCapacity, list->count + 1, sizeof(uint32_t));
  list->names = static_cast<char*>(names);
  list->starts = static_cast<uint32_t*>(starts);
  if (!ok) return false;
  std::memcpy(list->names + list->namesUsed, name, bytes);
  list->starts[list->count++] = uint32_t(list->namesUsed);
  list->namesUsed += bytes;
  return true;
}

void FreeNameList(NameList* list) {
  std::free(list->names);
  std::free(list->starts);
  std::memset(list, 0, sizeof *list);
}

}  // namespace

void BeginNeighbourSearch(NeighbourSearch* search, int direction, const char* current,
                          NameCompare compare) {
  std::memset(search, 0, sizeof *search);
  search->direction = direction;
  search->current = current;
  search->compare = compare;
  search->nearest = -1;
  search->complete = true;
}

void BeginFolderEndSearch(NeighbourSearch* search, int end, NameCompare compare) {
  // The first screen is the nearest after a name that sorts before every name.
  BeginNeighbourSearch(search, -end, nullptr, compare);
}

void EndNeighbourSearch(NeighbourSearch* search) {
  FreeNameList(&search->candidates);
}

namespace {

// What the listing alone rules out: hidden names, names too long to load, sizes
// that no screen has, unless the entry is a link whose listed size says nothing.
bool MayBeNeighbour(const char* name, uint64_t size, uint32_t attributes) {
  // A name that cannot fit a path block with its terminating zero cannot be loaded.
  return name[0] != '.' && std::strlen(name) <= kMaxPathChars &&
         ((attributes & kReparsePointAttribute) || MayHoldScreen(name, size));
}

bool LiesInDirection(const NeighbourSearch& search, const char* name) {
  if (!search.current) return true;
  const int c = Sign(search.compare(search.current, name));
  return c != 0 && c + search.direction == 0;
}

}  // namespace

bool IsNeighbourCandidate(const NeighbourSearch& search, const char* name, uint64_t size,
                          uint32_t attributes) {
  return MayBeNeighbour(name, size, attributes) && LiesInDirection(search, name);
}

void OfferNeighbourEntry(NeighbourSearch* search, const char* name, uint64_t size,
                         uint32_t attributes) {
  if (!MayBeNeighbour(name, size, attributes)) return;
  // One comparison for most entries: a name that is not nearer than the nearest
  // candidate lies beyond the current name too. Only a nearer one needs the
  // second comparison, with the current name. A tie stays with the first listed.
  const bool known = search->nearest >= 0;
  const bool nearer =
      !known || Sign(search->compare(NameAt(search->candidates, size_t(search->nearest)), name)) ==
                    search->direction;
  if (nearer && !LiesInDirection(*search, name)) return;
  if (!KeepName(&search->candidates, name)) {
    search->complete = false;
    return;
  }
  // After a candidate was taken the nearest is unknown until the next take looks.
  const size_t count = search->candidates.count;
  if (nearer && (known || count == 1)) search->nearest = ptrdiff_t(count) - 1;
}

bool TakeNearestCandidate(NeighbourSearch* search, char* name) {
  if (search->nearest < 0) {
    for (size_t i = 0; i < search->candidates.count; ++i) {
      if (search->candidates.starts[i] == kTakenCandidate) continue;
      if (search->nearest < 0 ||
          Sign(search->compare(NameAt(search->candidates, size_t(search->nearest)),
                               NameAt(search->candidates, i))) == search->direction)
        search->nearest = ptrdiff_t(i);
    }
    if (search->nearest < 0) return false;
  }
  std::memset(name, 0, kPathBytes);
  std::strcpy(name, NameAt(search->candidates, size_t(search->nearest)));
  search->candidates.starts[search->nearest] = kTakenCandidate;
  search->nearest = -1;
  return true;
}

void BeginFolderListing(FolderListing* listing) {
  std::memset(listing, 0, sizeof *listing);
  listing->complete = true;
}

void EndFolderListing(FolderListing* listing) {
  FreeNameList(&listing->entries);
  std::free(listing->order);
  std::free(listing->gaveNothing);
  BeginFolderListing(listing);
}

void KeepListedEntry(FolderListing* listing, const char* name, uint64_t size, uint32_t attributes) {
  if (listing->complete && MayBeNeighbour(name, size, attributes))
    listing->complete = KeepName(&listing->entries, name);
}

namespace {

const char* ListedName(const FolderListing& listing, uint32_t entry) {
  return NameAt(listing.entries, entry);
}

const char* SortedName(const FolderListing& listing, ptrdiff_t position) {
  return ListedName(listing, listing.order[position]);
}

}  // namespace

bool SortFolderListing(FolderListing* listing, NameCompare compare) {
  if (listing->order || !listing->complete) return listing->order != nullptr;
  const size_t n = listing->entries.count;
  auto* order = static_cast<uint32_t*>(std::malloc((n ? n : 1) * sizeof(uint32_t)));
  auto* spare = static_cast<uint32_t*>(std::malloc((n ? n : 1) * sizeof(uint32_t)));
  auto* nothing = static_cast<uint8_t*>(std::calloc(n / 8 + 1, 1));
  if (!order || !spare || !nothing) {
    std::free(order);
    std::free(spare);
    std::free(nothing);
    return false;
  }
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
  // A merge sort keeps equal names in listing order, which is how a search
  // breaks ties, and asks for no more comparisons than it needs.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t left = 0; left < n; left += 2 * width) {
      const size_t middle = left + width < n ? left + width : n;
      const size_t right = middle + width < n ? middle + width : n;
      size_t a = left, b = middle, out = left;
      while (a < middle && b < right) {
        const bool later =
            Sign(compare(ListedName(*listing, order[b]), ListedName(*listing, order[a]))) < 0;
        spare[out++] = later ? order[b++] : order[a++];
      }
      while (a < middle) spare[out++] = order[a++];
      while (b < right) spare[out++] = order[b++];
    }
    uint32_t* t = order;
    order = spare;
    spare = t;
  }
  std::free(spare);
  listing->order = order;
  listing->gaveNothing = nothing;
  return true;
}

void RememberGaveNothing(FolderListing* listing, uint32_t entry) {
  if (listing->gaveNothing && entry < listing->entries.count)
    listing->gaveNothing[entry / 8] |= uint8_t(1u << (entry % 8));
}

bool GaveNothing(const FolderListing& listing, uint32_t entry) {
  return listing.gaveNothing && entry < listing.entries.count &&
         (listing.gaveNothing[entry / 8] >> (entry % 8) & 1) != 0;
}

void BeginListingTrials(ListingTrials* trials, const FolderListing* listing, NameCompare compare,
                        int direction, const char* current) {
  trials->listing = listing;
  trials->compare = compare;
  trials->direction = direction;
  const ptrdiff_t n = ptrdiff_t(listing->order ? listing->entries.count : 0);
  // The first position whose name sorts after current (Next), or after or equal
  // to it (Prev): the names before it are the ones Prev may choose.
  ptrdiff_t low = 0, high = n;
  if (!current) low = high = direction == kNext ? 0 : n;
  while (low < high) {
    const ptrdiff_t middle = low + (high - low) / 2;
    const int c = Sign(compare(current, SortedName(*listing, middle)));
    if (c > 0 || (c == 0 && direction == kNext)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  trials->next = direction == kNext && low < n ? low : -1;
  trials->runStart = trials->runEnd = direction == kNext ? -1 : low - 1;
}

bool TakeListingTrial(ListingTrials* trials, char* name) {
  const FolderListing& listing = *trials->listing;
  if (trials->direction == kPrev && trials->next < 0) {
    // Prev takes the nearest names first, but equal names in listing order: the
    // run of names equal to the nearest is tried from its start.
    const ptrdiff_t end = trials->runEnd;
    if (end < 0) return false;
    ptrdiff_t start = end;
    while (start > 0 &&
           Sign(trials->compare(SortedName(listing, start - 1), SortedName(listing, end))) == 0)
      --start;
    trials->runStart = trials->next = start;
  }
  if (trials->next < 0) return false;
  const ptrdiff_t taken = trials->next;
  trials->taken = listing.order[taken];
  std::memset(name, 0, kPathBytes);
  std::strcpy(name, SortedName(listing, taken));
  if (trials->direction == kNext) {
    trials->next = taken + 1 < ptrdiff_t(listing.entries.count) ? taken + 1 : -1;
  } else if (taken == trials->runEnd) {
    trials->runEnd = trials->runStart - 1;
    trials->next = -1;
  } else {
    trials->next = taken + 1;
  }
  return true;
}

bool WriteTimeKeepsListing(uint64_t writtenAtListing, uint64_t clockAtListing, uint64_t writtenNow,
                           bool watchFires) {
  if (writtenNow != writtenAtListing) return false;
  // A time ahead of the clock (a share's own clock) is as unsettled as a recent one.
  const bool settled =
      writtenAtListing <= clockAtListing && clockAtListing - writtenAtListing >= kSettledWriteTime;
  return settled || watchFires;
}

bool KeptListingHolds(const KeptListingFacts& facts) {
  return facts.kept && facts.sameFolder && facts.watchSilent && (facts.fresh || facts.timeKeeps);
}

const char* PathLastComponent(const char* path) {
  const char* last = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  }
  return last;
}
