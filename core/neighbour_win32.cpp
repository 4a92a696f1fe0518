// The directory search behind Next, Prev, First and Last. One press lists the
// current folder; the presses after it choose from what that listing kept for as
// long as the system reports no change in the folder and its last-write time
// stays. Each candidate tried is read once, and what a press chose is what it read.
#include <cstring>

#include "core/command_line.h"
#include "core/file_pages.h"
#include "core/neighbour.h"
#include "core/win32_io.h"

static_assert(kReparsePointAttribute == FILE_ATTRIBUTE_REPARSE_POINT, "listed attribute");

namespace {

int CompareNames(const char* a, const char* b) {
  return lstrcmpiA(a, b);
}

constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                  FILE_NOTIFY_CHANGE_LAST_WRITE;

ULONGLONG FileTimeValue(const FILETIME& t) {
  return ULONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

bool ReadFolderWriteTime(const char* folder, ULONGLONG* written) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(folder, GetFileExInfoStandard, &data)) return false;
  *written = FileTimeValue(data.ftLastWriteTime);
  return true;
}

HANDLE MakeSystemWatch(const char* folder, DWORD changes) {
  return FindFirstChangeNotificationA(folder, FALSE, changes);
}

FolderWatchMaker gMakeWatch = MakeSystemWatch;

// What the last listing kept, and the watch on its folder. No watch exists
// before the second press in a folder.
struct KeptFolder {
  HANDLE change;          // the change notification, or null
  char folder[MAX_PATH];  // the folder of the last press, watched or not
  FolderListing listing;
  bool kept;  // the listing holds the folder as the system last reported it
  // The folder's last-write time taken before it was listed, when it could be,
  // and the clock then.
  bool timed;
  ULONGLONG written, listedAt;
  bool watchFired;  // the watch has reported a change: it is known to work here
};

KeptFolder gKept;
uint32_t gListingsMade;

void DropListing() {
  if (gKept.kept) EndFolderListing(&gKept.listing);
  gKept.kept = false;
}

// Some file systems never fire the watch (some network shares, Wine on FUSE);
// there only the folder's last-write time tells that its names have changed.
bool FolderTimeUnchanged() {
  if (!gKept.timed) return true;
  ULONGLONG written = 0;
  return ReadFolderWriteTime(gKept.folder, &written) &&
         WriteTimeKeepsListing(gKept.written, gKept.listedAt, written, gKept.watchFired);
}

void TimeFolderForListing() {
  gKept.timed = ReadFolderWriteTime(gKept.folder, &gKept.written);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  gKept.listedAt = FileTimeValue(now);
}

// Makes sure that the watch is armed on the current folder before it is listed,
// so that a change made while the listing runs is not lost. True when what was
// kept may still be used.
bool WatchCurrentFolder() {
  char folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) {
    ForgetFolderListing();
    return false;
  }
  // While it is the current directory the folder cannot be removed or renamed,
  // and the dialogs that move the current directory drop the watch: the same
  // path names the same folder.
  if (gKept.change && std::strcmp(folder, gKept.folder) != 0) ForgetFolderListing();
  if (gKept.change) {
    const DWORD wait = WaitForSingleObject(gKept.change, 0);
    if (wait == WAIT_TIMEOUT) {
      if (gKept.kept && FolderTimeUnchanged()) return true;
      DropListing();
      return false;
    }
    DropListing();
    gKept.watchFired = true;
    // A watch that fired is armed again before the folder is listed.
    if (wait != WAIT_OBJECT_0 || !FindNextChangeNotification(gKept.change)) ForgetFolderListing();
  }
  if (!gKept.change) {
    // A folder's first press lists it as a press always did: a single Next in
    // a small folder would otherwise pay more for the watch than for the
    // listing. The watch comes with the second press, which lists once more.
    const bool pagedBefore = std::strcmp(folder, gKept.folder) == 0;
    std::memcpy(gKept.folder, folder, length + 1);
    if (!pagedBefore) return false;
    HANDLE change = gMakeWatch(folder, kWatchedChanges);
    if (change == INVALID_HANDLE_VALUE || !change) return false;
    gKept.change = change;
    gKept.watchFired = false;
  }
  return false;
}

// Lists the current folder for the search of this press, and into keep where one
// is given. False when the folder could not be listed.
bool ListCurrentFolder(NeighbourSearch* search, FolderListing* keep) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  // The first entry counts too: in a drive's root folder it is a real file, not ".".
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const uint64_t size = uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    OfferNeighbourEntry(search, entry.cFileName, size, entry.dwFileAttributes);
    if (keep) KeepListedEntry(keep, entry.cFileName, size, entry.dwFileAttributes);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return true;
}

// Where a press reads its candidates, and what it asks of their screens.
struct CandidateReading {
  ScreenRead* read;
  ScreenAcceptor accept;
};

// The one read of a candidate: the screen it gives is the one shown.
bool ReadsAsScreen(const char* name, const CandidateReading& reading) {
  ScreenRead& read = *reading.read;
  read.page = ReadScreenFilePage(name, read.lastPage ? kNoPage : 0, read.lastPage, reading.accept,
                                 read.body, &read.screen, &read.pages);
  return read.page != kNoPage;
}

// The first candidate of a search that reads as a screen. A candidate that does
// not (locked, or changed since the listing) is passed over for the next nearest.
// A search that could not keep every candidate might pick the wrong file, so it
// finds none.
bool TakeFirstScreen(NeighbourSearch* search, const CandidateReading& reading, char* name) {
  bool found = false;
  while (search->complete && !found && TakeNearestCandidate(search, name))
    found = ReadsAsScreen(name, reading);
  EndNeighbourSearch(search);
  return found;
}

// The choice of one press: from the kept listing when it is still the folder's,
// else from a new listing, which is kept for the presses after it.
bool ChooseScreen(int direction, const char* current, bool useKept, const CandidateReading& reading,
                  char* name) {
  bool found = false;
  if (useKept && WatchCurrentFolder() && SortFolderListing(&gKept.listing, CompareNames)) {
    ListingTrials trials;
    BeginListingTrials(&trials, &gKept.listing, CompareNames, direction, current);
    while (!found && TakeListingTrial(&trials, name)) found = ReadsAsScreen(name, reading);
  } else {
    NeighbourSearch search;
    if (current) {
      BeginNeighbourSearch(&search, direction, current, CompareNames);
    } else {
      BeginFolderEndSearch(&search, -direction, CompareNames);
    }
    gListingsMade += useKept;
    // Only a watched folder's listing can tell when it has gone stale: without
    // a watch nothing is kept.
    const bool keep = useKept && gKept.change;
    if (keep) {
      DropListing();
      BeginFolderListing(&gKept.listing);
      TimeFolderForListing();
    }
    const bool listed = ListCurrentFolder(&search, keep ? &gKept.listing : nullptr);
    if (keep) {
      gKept.kept = listed && gKept.listing.complete;
      if (!gKept.kept) EndFolderListing(&gKept.listing);
    }
    found = TakeFirstScreen(&search, reading, name);
  }
  if (!found) std::memset(name, 0, kPathBytes);
  return found;
}

// Where a search that only asks which file it would choose reads its candidates.
CandidateReading ProbeReading() {
  static ScreenRead scratch;
  return CandidateReading{&scratch, nullptr};
}

}  // namespace

bool FindNeighbourFile(int direction, const char* currentName, char* name, ScreenRead* read,
                       ScreenAcceptor accept) {
  return ChooseScreen(direction, currentName, true, CandidateReading{read, accept}, name);
}

bool FindNeighbourFile(int direction, const char* currentName, char* name) {
  return ChooseScreen(direction, currentName, true, ProbeReading(), name);
}

bool FindNeighbourFileAfresh(int direction, const char* currentName, char* name) {
  return ChooseScreen(direction, currentName, false, ProbeReading(), name);
}

bool FindFolderEndFile(int end, const char* currentName, char* name, ScreenRead* read,
                       ScreenAcceptor accept) {
  // The viewer already at that end stays where it is.
  if (!ChooseScreen(-end, nullptr, true, CandidateReading{read, accept}, name)) return false;
  if (lstrcmpiA(name, currentName) != 0) return true;
  std::memset(name, 0, kPathBytes);
  return false;
}

bool FindFolderEndFile(int end, const char* currentName, char* name) {
  const CandidateReading probe = ProbeReading();
  return FindFolderEndFile(end, currentName, name, probe.read, probe.accept);
}

void ForgetFolderListing() {
  DropListing();
  if (gKept.change) FindCloseChangeNotification(gKept.change);
  gKept.change = nullptr;
  gKept.folder[0] = 0;
}

void SetFolderWatchMakerForTests(FolderWatchMaker make) {
  ForgetFolderListing();
  gMakeWatch = make ? make : MakeSystemWatch;
}

bool IsWatchingFolder() {
  return gKept.change != nullptr;
}

uint32_t FolderListingsMade() {
  return gListingsMade;
}
