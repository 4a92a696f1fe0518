// Choosing the next or previous screen file of a folder by name: the valid screen
// whose name sorts first after the current one (Next) or last before it (Prev).
// The rules here know nothing of directories; core/win32_io.h feeds them.
#ifndef MIRN_CORE_NEIGHBOUR_H
#define MIRN_CORE_NEIGHBOUR_H

#include <cstddef>
#include <cstdint>

#include "core/command_line.h"

constexpr int kNext = +1;
constexpr int kPrev = -1;

// A case-insensitive comparison in the manner of lstrcmpiA; only its sign is used.
using NameCompare = int (*)(const char* a, const char* b);

// The candidates of one search, as a directory listing delivers them. The names
// lie one after another in one growing block; the program carries no container
// library, which would cost more than the rest of it together.
struct NeighbourSearch {
  int direction;
  const char* current;  // the current file's own name, held by the caller
  NameCompare compare;
  char* names;
  size_t namesUsed, namesCapacity;
  uint32_t* starts;  // where each candidate's name begins, or kTakenCandidate
  size_t count, startsCapacity;
  ptrdiff_t nearest;  // the nearest candidate, or -1 when unknown
  bool complete;      // false once a candidate could not be kept for want of memory
};

constexpr uint32_t kTakenCandidate = UINT32_MAX;

void BeginNeighbourSearch(NeighbourSearch* search, int direction, const char* current,
                          NameCompare compare);

// Releases what the search holds.
void EndNeighbourSearch(NeighbourSearch* search);

// True when a directory entry could be the neighbour by its name and listed size
// alone, before any file is opened.
bool IsNeighbourCandidate(const NeighbourSearch& search, const char* name, uint64_t size);

// Offers a directory entry; keeps it when it is a candidate. Entries are offered
// before any candidate is taken.
void OfferNeighbourEntry(NeighbourSearch* search, const char* name, uint64_t size);

// Takes the nearest remaining candidate out of the search into name (kPathBytes);
// false when none is left.
bool TakeNearestCandidate(NeighbourSearch* search, char* name);

// The last component of a path: what follows the last '\\', '/' or drive colon.
const char* PathLastComponent(const char* path);

#endif
