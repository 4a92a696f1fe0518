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

const char* NameAt(const NeighbourSearch& search, size_t i) {
  return search.names + search.starts[i];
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

bool KeepName(NeighbourSearch* search, const char* name) {
  const size_t bytes = std::strlen(name) + 1;
  void* names = search->names;
  void* starts = search->starts;
  const bool ok = search->namesUsed + bytes <= kTakenCandidate &&
                  Reserve(&names, &search->namesCapacity, search->namesUsed + bytes, 1) &&
                  Reserve(&starts, &search->startsCapacity, search->count + 1, sizeof(uint32_t));
  search->names = static_cast<char*>(names);
  search->starts = static_cast<uint32_t*>(starts);
  if (!ok) return false;
  std::memcpy(search->names + search->namesUsed, name, bytes);
  search->starts[search->count++] = uint32_t(search->namesUsed);
  search->namesUsed += bytes;
  return true;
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

void EndNeighbourSearch(NeighbourSearch* search) {
  std::free(search->names);
  std::free(search->starts);
  search->names = nullptr;
  search->starts = nullptr;
  search->count = search->namesUsed = search->namesCapacity = search->startsCapacity = 0;
}

namespace {

// What the listing alone rules out: hidden names, names too long to load, sizes
// that no screen has.
bool MayBeNeighbour(const char* name, uint64_t size) {
  // A name that cannot fit a path block with its terminating zero cannot be loaded.
  return name[0] != '.' && std::strlen(name) <= kMaxPathChars &&
         ScreenFormOfSize(size) != ScreenForm::kNone;
}

bool LiesInDirection(const NeighbourSearch& search, const char* name) {
  const int c = Sign(search.compare(search.current, name));
  return c != 0 && c + search.direction == 0;
}

}  // namespace

bool IsNeighbourCandidate(const NeighbourSearch& search, const char* name, uint64_t size) {
  return MayBeNeighbour(name, size) && LiesInDirection(search, name);
}

void OfferNeighbourEntry(NeighbourSearch* search, const char* name, uint64_t size) {
  if (!MayBeNeighbour(name, size)) return;
  // One comparison for most entries: a name that is not nearer than the nearest
  // candidate lies beyond the current name too. Only a nearer one needs the
  // second comparison, with the current name. A tie stays with the first listed.
  const bool known = search->nearest >= 0;
  const bool nearer = !known || Sign(search->compare(NameAt(*search, size_t(search->nearest)),
                                                     name)) == search->direction;
  if (nearer && !LiesInDirection(*search, name)) return;
  if (!KeepName(search, name)) {
    search->complete = false;
    return;
  }
  // After a candidate was taken the nearest is unknown until the next take looks.
  if (nearer && (known || search->count == 1)) search->nearest = ptrdiff_t(search->count) - 1;
}

bool TakeNearestCandidate(NeighbourSearch* search, char* name) {
  if (search->nearest < 0) {
    for (size_t i = 0; i < search->count; ++i) {
      if (search->starts[i] == kTakenCandidate) continue;
      if (search->nearest < 0 || Sign(search->compare(NameAt(*search, size_t(search->nearest)),
                                                      NameAt(*search, i))) == search->direction)
        search->nearest = ptrdiff_t(i);
    }
    if (search->nearest < 0) return false;
  }
  std::memset(name, 0, kPathBytes);
  std::strcpy(name, NameAt(*search, size_t(search->nearest)));
  search->starts[search->nearest] = kTakenCandidate;
  search->nearest = -1;
  return true;
}

const char* PathLastComponent(const char* path) {
  const char* last = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  }
  return last;
}
