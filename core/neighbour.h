// Choosing the next or previous screen file of a folder by name: the valid screen
// whose name sorts first after the current one (Next) or last before it (Prev).
// The rules here know nothing of directories; core/win32/win32_io.h feeds them.
#ifndef MIRN_CORE_NEIGHBOUR_H
#define MIRN_CORE_NEIGHBOUR_H

#include <cstddef>
#include <cstdint>

#include "core/command_line.h"

constexpr int kNext = +1;
constexpr int kPrev = -1;

// FILE_ATTRIBUTE_REPARSE_POINT as a listing gives it. A symbolic link's entry, or
// a hard link's, may list a size of 0 or one since gone stale: only opening the
// file tells.
constexpr uint32_t kReparsePointAttribute = 0x400;

// A case-insensitive comparison in the manner of lstrcmpiA; only its sign is used.
using NameCompare = int (*)(const char* a, const char* b);

// Names lying one after another in one growing block, and where each begins.
// The block grows by realloc, so that a listing short of memory ends
// incomplete (its search then finds nothing, its kept listing is dropped)
// rather than ending the viewer, as a std::vector that cannot grow does in a
// program without exceptions.
struct NameList {
  char* names;
  size_t namesUsed, namesCapacity;
  uint32_t* starts;
  size_t count, startsCapacity;
};

// The candidates of one search, as a directory listing delivers them.
struct NeighbourSearch {
  int direction;
  const char* current;  // the current file's own name, held by the caller; none for an end
  NameCompare compare;
  NameList candidates;  // a start of kTakenCandidate marks a candidate taken
  ptrdiff_t nearest;    // the nearest candidate, or -1 when unknown
  bool complete;        // false once a candidate could not be kept for want of memory
};

constexpr uint32_t kTakenCandidate = UINT32_MAX;

void BeginNeighbourSearch(NeighbourSearch* search, int direction, const char* current,
                          NameCompare compare);

// A search for the folder's first screen (end kPrev) or its last (kNext): the
// candidates are taken from that end inwards.
void BeginFolderEndSearch(NeighbourSearch* search, int end, NameCompare compare);

// Releases what the search holds.
void EndNeighbourSearch(NeighbourSearch* search);

// True when a directory entry could be the neighbour by its name, listed size and
// attributes alone, before any file is opened.
bool IsNeighbourCandidate(const NeighbourSearch& search, const char* name, uint64_t size,
                          uint32_t attributes = 0);

// Offers a directory entry; keeps it when it is a candidate. Entries are offered
// before any candidate is taken.
void OfferNeighbourEntry(NeighbourSearch* search, const char* name, uint64_t size,
                         uint32_t attributes = 0);

// Takes the nearest remaining candidate out of the search into name (kPathBytes);
// false when none is left.
bool TakeNearestCandidate(NeighbourSearch* search, char* name);

// What one listing of a folder kept for the presses after it: every entry that
// some Next, Prev, First or Last could choose, whatever the current name, in
// listing order; once sorted, also their order by name.
// While the listing stands it also remembers which entries a press read and
// found to give no page, so that no later press reads them again for that.
struct FolderListing {
  NameList entries;
  uint32_t* order;       // entries by name, equal names in listing order; none until sorted
  uint8_t* gaveNothing;  // by entry, a bit each: read and found to give no page; with the order
  bool complete;         // false once an entry could not be kept for want of memory
};

void BeginFolderListing(FolderListing* listing);
void EndFolderListing(FolderListing* listing);

// Keeps a directory entry when its name, size and attributes allow a screen.
void KeepListedEntry(FolderListing* listing, const char* name, uint64_t size, uint32_t attributes);

// Sorts what was kept, once; false for want of memory.
bool SortFolderListing(FolderListing* listing, NameCompare compare);

// What a sorted listing remembers of an entry: that its read gave no page.
void RememberGaveNothing(FolderListing* listing, uint32_t entry);
bool GaveNothing(const FolderListing& listing, uint32_t entry);

// The kept entries of a sorted listing in the order a press tries them: nearest
// to the current name first, equal names in listing order, exactly as a search
// of the same listing takes its candidates.
struct ListingTrials {
  const FolderListing* listing;
  NameCompare compare;
  int direction;
  ptrdiff_t next;  // the sorted position tried next; -1 when none is left
  // Prev: the positions of the equal names being tried, or, before a run is
  // begun, runEnd alone: the last position of the next run.
  ptrdiff_t runStart, runEnd;
  uint32_t taken;  // the entry of the name taken last
};

// Trials of Next or Prev from current, or, when current is null, of the folder's
// first screen (direction kNext from before every name) or last (kPrev).
void BeginListingTrials(ListingTrials* trials, const FolderListing* listing, NameCompare compare,
                        int direction, const char* current);

// The next name to try into name (kPathBytes); false when none is left.
bool TakeListingTrial(ListingTrials* trials, char* name);

// A folder's last-write time is kept to within 2 seconds (FAT's, and some
// shares'), so a change made just after a listing may leave the time it had: a
// time that recent when the folder was listed proves nothing by staying. In
// 100 ns units, as file times count.
constexpr uint64_t kSettledWriteTime = 2 * 10000000ULL;

// Whether a listing may still stand for its folder by the folder's last-write
// time: the time read now is the one read before the listing, and that time
// was already settled by the clock at the listing, unless the folder's change
// watch is known to fire there (then the watch reports a change the time hides).
bool WriteTimeKeepsListing(uint64_t writtenAtListing, uint64_t clockAtListing, uint64_t writtenNow,
                           bool watchFires);

// What is known of the kept listing when a press comes, or a picture is shown.
struct KeptListingFacts {
  bool kept;         // a whole listing is kept
  bool sameFolder;   // of the folder Next would list now
  bool watchSilent;  // its change watch is armed and has reported nothing since
  bool fresh;        // listed ahead, and no press has judged it since
  bool timeKeeps;    // the folder's last-write time keeps it (WriteTimeKeepsListing)
};

// Whether the kept listing may answer: a listing is dropped when the folder
// changes, its watch fires, or its time says it may have changed; a listing
// just made ahead of the presses that waited for it answers them whatever the
// time says, since nothing had a chance to change unseen.
bool KeptListingHolds(const KeptListingFacts& facts);

// The last component of a path: what follows the last '\\', '/' or drive colon.
const char* PathLastComponent(const char* path);

#endif
