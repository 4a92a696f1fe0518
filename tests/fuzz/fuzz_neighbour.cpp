// The neighbour search against the plain rule it saves work over. The input
// becomes a direction, the current file's path and a directory listing; the
// listing goes through BeginNeighbourSearch / OfferNeighbourEntry and the
// candidates are taken nearest first, each one "opened" by a probe that can turn
// it down, as a file that does not read as a screen would be. The first one the
// probe accepts must be exactly the entry the plain rule picks from the whole
// listing at once.
//
// Input layout: byte 0 holds flags (bit 0: Prev instead of Next; bit 1: the
// comparison returns raw differences instead of -1/0/+1). The rest is split at
// '\n': the first field is the current file's path, every later field is one
// listing entry, a control byte followed by the name. Control bits 0-2 choose
// the listed size (modulo 5) from kSizes, bit 3 makes the probe turn the name
// down, bits 4-5 stretch the name around the path block's limit, bit 6
// puts a '.' in front of it and bit 7 lists it as a link, whatever its size.
//
// The same listing, kept and sorted as the viewer keeps it between presses, must
// give its entries in the very same order, and so must the searches for the
// folder's first and last screens.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "core/neighbour.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr uint32_t kSizes[5] = {6912, 6929, 100, 0, 6914};
// Enough for every kind of listing, few enough that taking every candidate out
// one by one stays quick.
constexpr size_t kMaxEntries = 300;

unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Byte by byte, ASCII letters without case; the shorter name first on a tie.
int FoldedDifference(const char* a, const char* b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
  while (*p && Fold(*p) == Fold(*q)) ++p, ++q;
  return int(Fold(*p)) - int(Fold(*q));
}

int CompareSign(const char* a, const char* b) {
  const int d = FoldedDifference(a, b);
  return (d > 0) - (d < 0);
}

// The same order, but with the magnitudes lstrcmpiA is free to return.
int CompareRaw(const char* a, const char* b) {
  return FoldedDifference(a, b) * 37;
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

struct Entry {
  std::string name;
  uint32_t size;
  uint32_t attributes;
};

std::string LastComponent(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The extension of a name, in lower case; empty when it has none.
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("\\/:", dot) != std::string::npos)
    return std::string();
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

bool ExtensionIn(const std::string& name, std::initializer_list<const char*> known) {
  const std::string extension = LowerExtension(name);
  for (const char* k : known)
    if (extension == k) return true;
  return false;
}

// A tape, disk, snapshot or archive by its name, in any case.
bool NamedAsContainer(const std::string& name) {
  return ExtensionIn(name, {"tap", "tzx", "pzx", "trd", "scl", "dsk", "sna", "z80", "szx", "sp",
                            "rzx", "zip", "gz"});
}

// A form that only its header proves, which may have any size: .bsp, character
// cells and ZX Evolution pictures.
bool NamedAsHeaderForm(const std::string& name) {
  return ExtensionIn(name, {"bsp", "chr$", "ch$", "sxg"});
}

// Could the entry be the neighbour at all, before any file is opened? Of the
// listed sizes, only 6912 and 6929 are screens; any file named as a container,
// or as a form its header proves, may hold one.
bool Eligible(const Entry& e, const std::string& current, int direction, NameCompare cmp) {
  if (!e.name.empty() && e.name[0] == '.') return false;
  if (e.name.size() > kMaxPathChars) return false;
  const bool named = e.size > 0 && (NamedAsContainer(e.name) || NamedAsHeaderForm(e.name));
  if (e.size != 6912 && e.size != 6929 && !named && !(e.attributes & kReparsePointAttribute))
    return false;
  return Sign(cmp(current.c_str(), e.name.c_str())) == -direction;
}

// True when `a` is strictly nearer than `b` in the search direction.
bool Nearer(const std::string& a, const std::string& b, int direction, NameCompare cmp) {
  return Sign(cmp(a.c_str(), b.c_str())) == -direction;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int direction = (data[0] & 1) ? kPrev : kNext;
  const NameCompare cmp = (data[0] & 2) ? CompareRaw : CompareSign;

  std::vector<std::string> fields;
  {
    std::string field;
    for (size_t i = 1; i < size; ++i) {
      if (data[i] == '\n') {
        fields.push_back(field);
        field.clear();
      } else {
        field += char(data[i]);
      }
    }
    fields.push_back(field);
  }

  // Names are C strings: each one ends at its first zero byte.
  const std::string currentPath(fields[0].c_str());
  const char* lastComponent = PathLastComponent(currentPath.c_str());
  MIRN_FUZZ_CHECK(lastComponent >= currentPath.c_str() &&
                  lastComponent <= currentPath.c_str() + currentPath.size());
  const std::string current(lastComponent);
  MIRN_FUZZ_CHECK(current == LastComponent(currentPath));

  std::vector<Entry> entries;
  std::set<std::string> turnedDown;
  for (size_t f = 1; f < fields.size() && entries.size() < kMaxEntries; ++f) {
    if (fields[f].empty()) continue;
    const uint8_t control = uint8_t(fields[f][0]);
    std::string name(fields[f].c_str() + 1);
    if (control & 0x40) name.insert(name.begin(), '.');
    static const size_t kStretch[4] = {0, kMaxPathChars, kMaxPathChars + 1, kMaxPathChars + 45};
    const size_t length = kStretch[(control >> 4) & 3];
    if (length > name.size()) name.append(length - name.size(), name.empty() ? 'a' : name.back());
    // The probe answers for a name, since that is all the search hands back.
    if (control & 0x08) turnedDown.insert(name);
    entries.push_back(
        Entry{name, kSizes[(control & 7) % 5], (control & 0x80) ? kReparsePointAttribute : 0u});
  }
  auto probe = [&](const std::string& name) { return turnedDown.count(name) == 0; };

  // The plain rule over the whole listing: the nearest eligible entry the probe
  // accepts, the first listed among equal names. And, for the full order, every
  // eligible entry nearest first, ties in listing order.
  int chosen = -1;
  std::vector<std::string> order;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!Eligible(entries[i], current, direction, cmp)) continue;
    order.push_back(entries[i].name);
    if (!probe(entries[i].name)) continue;
    if (chosen < 0 || Nearer(entries[i].name, entries[size_t(chosen)].name, direction, cmp))
      chosen = int(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    return Nearer(a, b, direction, cmp);
  });

  NeighbourSearch search;
  BeginNeighbourSearch(&search, direction, current.c_str(), cmp);
  for (const Entry& e : entries) {
    MIRN_FUZZ_CHECK(IsNeighbourCandidate(search, e.name.c_str(), e.size, e.attributes) ==
                    Eligible(e, current, direction, cmp));
    OfferNeighbourEntry(&search, e.name.c_str(), e.size, e.attributes);
  }

  // Nearest first, skipping what the probe turns down, as the viewer does.
  std::string found;
  bool foundAny = false;
  char name[kPathBytes];
  std::vector<std::string> taken;
  MIRN_FUZZ_CHECK(search.complete);
  while (TakeNearestCandidate(&search, name)) {
    taken.push_back(name);
    if (!foundAny && probe(name)) {
      found = name;
      foundAny = true;
    }
    MIRN_FUZZ_CHECK(taken.size() <= order.size());
  }
  MIRN_FUZZ_CHECK(foundAny == (chosen >= 0));
  if (foundAny) MIRN_FUZZ_CHECK(found == entries[size_t(chosen)].name);

  // Taking on past the first accepted one must go on giving the candidates in
  // order, so a viewer that keeps probing never skips or repeats a file.
  MIRN_FUZZ_CHECK(taken == order);
  MIRN_FUZZ_CHECK(!TakeNearestCandidate(&search, name));
  EndNeighbourSearch(&search);

  FolderListing kept;
  BeginFolderListing(&kept);
  for (const Entry& e : entries) KeepListedEntry(&kept, e.name.c_str(), e.size, e.attributes);
  MIRN_FUZZ_CHECK(kept.complete && SortFolderListing(&kept, cmp));
  auto trialOrder = [&](const char* from, int towards) {
    std::vector<std::string> tried;
    ListingTrials trials;
    BeginListingTrials(&trials, &kept, cmp, towards, from);
    while (TakeListingTrial(&trials, name) && tried.size() <= kept.entries.count)
      tried.push_back(name);
    return tried;
  };
  MIRN_FUZZ_CHECK(trialOrder(current.c_str(), direction) == order);

  // From the far end every kept entry is in the direction: the end search and
  // the kept listing agree, and both give the kept entries in name order.
  BeginFolderEndSearch(&search, -direction, cmp);
  for (const Entry& e : entries) OfferNeighbourEntry(&search, e.name.c_str(), e.size, e.attributes);
  std::vector<std::string> fromEnd;
  while (TakeNearestCandidate(&search, name)) fromEnd.push_back(name);
  EndNeighbourSearch(&search);
  MIRN_FUZZ_CHECK(fromEnd.size() == kept.entries.count);
  MIRN_FUZZ_CHECK(trialOrder(nullptr, direction) == fromEnd);
  for (size_t i = 1; i < fromEnd.size(); ++i)
    MIRN_FUZZ_CHECK(!Nearer(fromEnd[i], fromEnd[i - 1], direction, cmp));
  EndFolderListing(&kept);
  return 0;
}
