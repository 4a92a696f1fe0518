// Choosing the next or previous screen file of a folder by name: the valid screen
// whose name sorts first after the current one (Next) or last before it (Prev).
// The rules here know nothing of directories; core/win32_io.h feeds them.
#ifndef MIRN_CORE_NEIGHBOUR_H
#define MIRN_CORE_NEIGHBOUR_H

#include <cstdint>
#include <string>
#include <vector>

constexpr int kNext = +1;
constexpr int kPrev = -1;

// A case-insensitive comparison in the manner of lstrcmpiA; only its sign is used.
using NameCompare = int (*)(const char* a, const char* b);

// The candidates of one search, as a directory listing delivers them.
struct NeighbourSearch {
  int direction;
  std::string current;  // the current file's own name
  NameCompare compare;
  std::vector<std::string> names;
  int nearest;  // index into names of the nearest candidate, or -1 when unknown
};

void BeginNeighbourSearch(NeighbourSearch* search, int direction, const char* current,
                          NameCompare compare);

// True when a directory entry could be the neighbour by its name and listed size
// alone, before any file is opened.
bool IsNeighbourCandidate(const NeighbourSearch& search, const char* name, uint32_t sizeLow);

// Offers a directory entry; keeps it when it is a candidate.
void OfferNeighbourEntry(NeighbourSearch* search, const char* name, uint32_t sizeLow);

// Takes the nearest remaining candidate out of the search into name; false when none is left.
bool TakeNearestCandidate(NeighbourSearch* search, std::string* name);

// The last component of a path: what follows the last '\\', '/' or drive colon.
const char* PathLastComponent(const char* path);

#endif
