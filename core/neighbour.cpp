// Neighbour choice that opens as few files as possible: the listing's sizes rule
// out every entry that cannot be a screen, and the rest are tried nearest first.
#include "core/neighbour.h"

#include <cstring>

#include "core/command_line.h"
#include "core/screen_file.h"

namespace {

int Sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace

void BeginNeighbourSearch(NeighbourSearch* search, int direction, const char* current,
                          NameCompare compare) {
  search->direction = direction;
  search->current = current;
  search->compare = compare;
  search->names.clear();
  search->nearest = -1;
}

bool IsNeighbourCandidate(const NeighbourSearch& search, const char* name, uint32_t sizeLow) {
  if (name[0] == '.') return false;
  // A name that cannot fit a path block with its terminating zero cannot be loaded.
  if (std::strlen(name) > kMaxPathChars) return false;
  if (ScreenFormOfSize(sizeLow) == ScreenForm::kNone) return false;
  const int c = Sign(search.compare(search.current.c_str(), name));
  return c != 0 && c + search.direction == 0;
}

void OfferNeighbourEntry(NeighbourSearch* search, const char* name, uint32_t sizeLow) {
  if (!IsNeighbourCandidate(*search, name, sizeLow)) return;
  search->names.emplace_back(name);
  const int index = int(search->names.size()) - 1;
  if (index == 0) {
    search->nearest = 0;
    return;
  }
  if (search->nearest < 0) return;
  // A name equal to the nearest so far is a tie: the first listed stays ahead.
  const int c2 = Sign(search->compare(search->names[search->nearest].c_str(), name));
  if (c2 == search->direction) search->nearest = index;
}

bool TakeNearestCandidate(NeighbourSearch* search, std::string* name) {
  std::vector<std::string>& names = search->names;
  if (names.empty()) return false;
  if (search->nearest < 0) {
    search->nearest = 0;
    for (int i = 1; i < int(names.size()); ++i) {
      const int c2 = Sign(search->compare(names[search->nearest].c_str(), names[i].c_str()));
      if (c2 == search->direction) search->nearest = i;
    }
  }
  // Erase keeps the listing order, so ties still go to the entry listed first.
  name->swap(names[search->nearest]);
  names.erase(names.begin() + search->nearest);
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
