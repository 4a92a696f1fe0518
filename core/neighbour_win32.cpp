// The directory search behind Next, Prev, First and Last. One press lists the
// current folder; the presses after it choose from what that listing kept for as
// long as the system reports no change in the folder.
#include <cstring>

#include "core/command_line.h"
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

// Which folder a path names now: a folder deleted and made again under the same
// name, or another moved into its place, is another folder. Its last write also
// moves with every name made, removed or renamed in it, even before the change
// notification has been delivered.
struct FolderIdentity {
  DWORD volume, indexHigh, indexLow;
  FILETIME lastWrite;
};

bool IdentifyFolder(const char* folder, FolderIdentity* identity) {
  HANDLE h = CreateFileA(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->indexHigh = info.nFileIndexHigh;
  identity->indexLow = info.nFileIndexLow;
  identity->lastWrite = info.ftLastWriteTime;
  return true;
}

bool SameFolder(const FolderIdentity& a, const FolderIdentity& b) {
  return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

bool SameLastWrite(const FolderIdentity& a, const FolderIdentity& b) {
  return a.lastWrite.dwLowDateTime == b.lastWrite.dwLowDateTime &&
         a.lastWrite.dwHighDateTime == b.lastWrite.dwHighDateTime;
}

// What the last listing kept, and the watch on its folder. No watch exists
// before the first press.
struct KeptFolder {
  HANDLE change;  // the change notification, or null
  char folder[MAX_PATH];
  FolderIdentity identity;
  FolderListing listing;
  bool kept;  // the listing holds the folder as the system last reported it
};

KeptFolder gKept;
uint32_t gListingsMade;

void DropListing() {
  if (gKept.kept) EndFolderListing(&gKept.listing);
  gKept.kept = false;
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
  if (gKept.change && std::strcmp(folder, gKept.folder) != 0) ForgetFolderListing();
  FolderIdentity identity;
  const bool identified = IdentifyFolder(folder, &identity);
  if (gKept.change) {
    const bool sameFolder = identified && SameFolder(identity, gKept.identity);
    const DWORD wait = WaitForSingleObject(gKept.change, 0);
    if (wait == WAIT_TIMEOUT && sameFolder && SameLastWrite(identity, gKept.identity))
      return gKept.kept;
    DropListing();
    // A watch that fired is armed again; a folder that is not the one watched
    // needs a watch of its own.
    const bool armed = sameFolder && (wait == WAIT_TIMEOUT ||
                                      (wait == WAIT_OBJECT_0 && FindNextChangeNotification(gKept.change)));
    if (!armed) ForgetFolderListing();
  }
  if (!identified) return false;
  if (!gKept.change) {
    HANDLE change = FindFirstChangeNotificationA(folder, FALSE, kWatchedChanges);
    if (change == INVALID_HANDLE_VALUE) return false;
    gKept.change = change;
    std::memcpy(gKept.folder, folder, length + 1);
  }
  gKept.identity = identity;
  return false;
}

// Lists the current folder into what is kept and offers each entry to the search
// of this press. False when the folder could not be listed whole.
bool ListCurrentFolder(NeighbourSearch* search) {
  ++gListingsMade;
  DropListing();
  BeginFolderListing(&gKept.listing);
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) {
    EndFolderListing(&gKept.listing);
    return false;
  }
  // The first entry counts too: in a drive's root folder it is a real file, not ".".
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const uint64_t size = uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    OfferNeighbourEntry(search, entry.cFileName, size, entry.dwFileAttributes);
    KeepListedEntry(&gKept.listing, entry.cFileName, size, entry.dwFileAttributes);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  // Only a watched folder's listing can tell when it has gone stale.
  gKept.kept = gKept.change && gKept.listing.complete;
  if (!gKept.kept) EndFolderListing(&gKept.listing);
  return search->complete;
}

// The always-list procedure: the folder listed for this press alone.
void ListFolderAfresh(NeighbourSearch* search) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      OfferNeighbourEntry(search, entry.cFileName,
                          uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow,
                          entry.dwFileAttributes);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

bool ProbesAsScreen(const char* name) {
  ScreenProbe probe;
  if (!ProbeScreenFile(name, &probe)) return false;
  CloseHandle(probe.file);
  return true;
}

// The first candidate of a search that passes the probe. A candidate that fails
// it (locked, or changed since the listing) is passed over for the next nearest.
// A search that could not keep every candidate might pick the wrong file, so it
// finds none.
bool TakeFirstScreen(NeighbourSearch* search, char* name) {
  bool found = false;
  while (search->complete && !found && TakeNearestCandidate(search, name))
    found = ProbesAsScreen(name);
  EndNeighbourSearch(search);
  return found;
}

// The choice of one press: from the kept listing when it is still the folder's,
// else from a new listing, which is kept for the presses after it.
bool ChooseScreen(int direction, const char* current, bool useKept, char* name) {
  bool found = false;
  if (useKept && WatchCurrentFolder() && SortFolderListing(&gKept.listing, CompareNames)) {
    ListingTrials trials;
    BeginListingTrials(&trials, &gKept.listing, CompareNames, direction, current);
    while (!found && TakeListingTrial(&trials, name)) found = ProbesAsScreen(name);
  } else {
    NeighbourSearch search;
    if (current) {
      BeginNeighbourSearch(&search, direction, current, CompareNames);
    } else {
      BeginFolderEndSearch(&search, -direction, CompareNames);
    }
    if (useKept) {
      ListCurrentFolder(&search);
    } else {
      ListFolderAfresh(&search);
    }
    found = TakeFirstScreen(&search, name);
  }
  if (!found) std::memset(name, 0, kPathBytes);
  return found;
}

}  // namespace

bool FindNeighbourFile(int direction, const char* currentName, char* name) {
  return ChooseScreen(direction, currentName, true, name);
}

bool FindNeighbourFileAfresh(int direction, const char* currentName, char* name) {
  return ChooseScreen(direction, currentName, false, name);
}

bool FindFolderEndFile(int end, const char* currentName, char* name) {
  // The viewer already at that end stays where it is.
  if (!ChooseScreen(-end, nullptr, true, name)) return false;
  if (lstrcmpiA(name, currentName) != 0) return true;
  std::memset(name, 0, kPathBytes);
  return false;
}

void ForgetFolderListing() {
  DropListing();
  if (gKept.change) FindCloseChangeNotification(gKept.change);
  gKept.change = nullptr;
}

bool IsWatchingFolder() {
  return gKept.change != nullptr;
}

uint32_t FolderListingsMade() {
  return gListingsMade;
}
