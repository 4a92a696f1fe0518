// The directory search behind Next, Prev, First and Last. One press lists the
// current folder; the presses after it choose from what that listing kept for as
// long as the system reports no change in the folder and its last-write time
// stays. Each candidate tried is read once, and what a press chose is what it read.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/command_line.h"
#include "core/pages/file_pages.h"
#include "core/neighbour.h"
#include "core/win32/win32_io.h"

static_assert(kReparsePointAttribute == FILE_ATTRIBUTE_REPARSE_POINT, "listed attribute");

namespace {

int CompareNames(const char* a, const char* b) {
  return CompareFileNames(a, b);
}

constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                  FILE_NOTIFY_CHANGE_LAST_WRITE;

ULONGLONG FileTimeValue(const FILETIME& t) {
  return ULONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

bool ReadFolderWriteTime(const char* folder, ULONGLONG* written) {
  const WidePath wide(folder);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!wide.ok || !GetFileAttributesExW(wide.units, GetFileExInfoStandard, &data)) return false;
  *written = FileTimeValue(data.ftLastWriteTime);
  return true;
}

HANDLE MakeSystemWatch(const char* folder, DWORD changes) {
  const WidePath wide(folder);
  return wide.ok ? FindFirstChangeNotificationW(wide.units, FALSE, changes) : nullptr;
}

FolderWatchMaker gMakeWatch = MakeSystemWatch;

// What the last listing kept, and the watch on its folder. The watch is armed
// with the listing made ahead of the presses, or, where none was made, by the
// second press in a folder.
struct KeptFolder {
  HANDLE change;            // the change notification, or null
  char folder[kPathBytes];  // the folder of the last press, watched or not
  FolderListing listing;
  bool kept;  // the listing holds the folder as the system last reported it
  // The folder's last-write time taken before it was listed, when it could be,
  // and the clock then.
  bool timed;
  ULONGLONG written, listedAt;
  bool watchFired;  // the watch has reported a change: it is known to work here
  // Listed ahead and not yet judged by a press: the presses that waited for the
  // listing take it as it is, whatever the folder's time says.
  bool fresh;
};

KeptFolder gKept;
uint32_t gListingsMade;

void DropListing() {
  if (gKept.kept) EndFolderListing(&gKept.listing);
  gKept.kept = false;
  gKept.fresh = false;
}

void DropListingAhead();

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
  static char folder[kPathBytes];
  if (!ReadCurrentFolder(folder)) {
    ForgetFolderListing();
    return false;
  }
  const size_t length = std::strlen(folder);
  // While it is the current directory the folder cannot be removed or renamed,
  // and the dialogs that move the current directory drop the watch: the same
  // path names the same folder.
  if (gKept.change && std::strcmp(folder, gKept.folder) != 0) ForgetFolderListing();
  if (gKept.change) {
    const DWORD wait = WaitForSingleObject(gKept.change, 0);
    if (wait == WAIT_TIMEOUT) {
      // The time is read only when it could decide.
      const bool timeKeeps = gKept.kept && !gKept.fresh && FolderTimeUnchanged();
      if (KeptListingHolds({gKept.kept, true, true, gKept.fresh, timeKeeps})) return true;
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

// Hands each file a listing of pattern gives to visit, by its UTF-8 name. False
// when the folder could not be listed, or when job (where one is given) was
// cancelled before the listing's end.
using ListedFile = void (*)(void* context, const char* name, uint64_t size, DWORD attributes);
bool ListFiles(const wchar_t* pattern, BackgroundJob* job, ListedFile visit, void* context) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool cancelled = false;
  // The first entry counts too: in a drive's root folder it is a real file, not ".".
  do {
    cancelled = job && IsJobCancelled(job);
    if (cancelled) break;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // A name of unpaired UTF-16 halves has no UTF-8 form to open it by again.
    char name[kListedNameBytes];
    if (!NarrowText(entry.cFileName, name, sizeof name)) continue;
    const uint64_t size = uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    visit(context, name, size, entry.dwFileAttributes);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return !cancelled;
}

struct PressListing {
  NeighbourSearch* search;
  FolderListing* keep;
};

void OfferAndKeep(void* context, const char* name, uint64_t size, DWORD attributes) {
  const PressListing& press = *static_cast<PressListing*>(context);
  OfferNeighbourEntry(press.search, name, size, attributes);
  if (press.keep) KeepListedEntry(press.keep, name, size, attributes);
}

// Lists the current folder for the search of this press, and into keep where one
// is given. False when the folder could not be listed.
bool ListCurrentFolder(NeighbourSearch* search, FolderListing* keep) {
  PressListing press = {search, keep};
  return ListFiles(L"*.*", nullptr, OfferAndKeep, &press);
}

// ------------------------------------------------------ the listing ahead

// A listing of a folder by its full path on the listing thread, of everything
// some press could choose, sorted there too.
struct ListingJob {
  BackgroundJob job;  // first: the job's record is the listing's
  FolderListing listing;
  bool listed;  // every entry was seen and kept
  char folder[kPathBytes];
  char pattern[kPathBytes + 4];  // the listing thread's own
};

// The job listing the current folder ahead of the presses, or none.
ListingJob* gAhead;

void KeepFile(void* context, const char* name, uint64_t size, DWORD attributes) {
  KeepListedEntry(static_cast<FolderListing*>(context), name, size, attributes);
}

void RunListingJob(BackgroundJob* job) {
  ListingJob* listing = reinterpret_cast<ListingJob*>(job);
  static_assert(offsetof(ListingJob, job) == 0, "the job opens the record");
  // The folder's own separator is not doubled: "C:\\" lists as "C:\\*.*".
  char* text = listing->pattern;
  const size_t length = std::strlen(listing->folder);
  std::memcpy(text, listing->folder, length);
  const bool separated = length > 0 && (text[length - 1] == '\\' || text[length - 1] == '/');
  std::strcpy(text + length, separated ? "*.*" : "\\*.*");
  const WidePath pattern(text);
  if (!pattern.ok) return;
  const bool walked = ListFiles(pattern.units, job, KeepFile, &listing->listing);
  listing->listed =
      walked && listing->listing.complete && SortFolderListing(&listing->listing, CompareNames);
}

void FreeListingJob(ListingJob* job) {
  EndFolderListing(&job->listing);
  std::free(job);
}

// On the window's thread: the listing becomes the kept one, unless it was
// dropped meanwhile or could not be made.
void TakeListingJob(BackgroundJob* done) {
  ListingJob* job = reinterpret_cast<ListingJob*>(done);
  if (job != gAhead) {
    FreeListingJob(job);
    return;
  }
  gAhead = nullptr;
  if (job->listed && gKept.change && std::strcmp(job->folder, gKept.folder) == 0) {
    DropListing();
    gKept.listing = job->listing;
    BeginFolderListing(&job->listing);
    gKept.kept = true;
    gKept.fresh = true;
    gListingsMade += 1;
  }
  FreeListingJob(job);
}

void DropListingAhead() {
  if (gAhead) CancelBackgroundJob(&gAhead->job);
  gAhead = nullptr;  // freed when its end arrives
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
    // A file that gave no page stays passed over while the listing stands: a
    // change to it would have fired the watch, and the listing would be made again.
    while (!found && TakeListingTrial(&trials, name)) {
      if (GaveNothing(gKept.listing, trials.taken)) continue;
      found = ReadsAsScreen(name, reading);
      if (!found) RememberGaveNothing(&gKept.listing, trials.taken);
    }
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
  if (CompareNames(name, currentName) != 0) return true;
  std::memset(name, 0, kPathBytes);
  return false;
}

bool FindFolderEndFile(int end, const char* currentName, char* name) {
  const CandidateReading probe = ProbeReading();
  return FindFolderEndFile(end, currentName, name, probe.read, probe.accept);
}

void ForgetFolderListing() {
  DropListingAhead();
  DropListing();
  if (gKept.change) FindCloseChangeNotification(gKept.change);
  gKept.change = nullptr;
  gKept.folder[0] = 0;
}

void SetFolderWatchMakerForTests(FolderWatchMaker make) {
  ForgetFolderListing();
  gMakeWatch = make ? make : MakeSystemWatch;
}

ListingAhead ListFolderAhead(HWND window, UINT message) {
  static char folder[kPathBytes];
  if (!ReadCurrentFolder(folder)) {
    ForgetFolderListing();
    return ListingAhead::kNone;
  }
  if (gAhead && std::strcmp(gAhead->folder, folder) == 0) return ListingAhead::kListing;
  DropListingAhead();
  // The presses that waited for the listing have been answered from it; from
  // now on it stands by the rules of every kept listing.
  gKept.fresh = false;
  if (WatchCurrentFolder()) return ListingAhead::kKept;
  // The watch comes with the listing, armed before it so that no change made
  // while the listing runs is lost.
  if (!gKept.change) {
    HANDLE change = gMakeWatch(folder, kWatchedChanges);
    if (change == INVALID_HANDLE_VALUE || !change) return ListingAhead::kNone;
    gKept.change = change;
    gKept.watchFired = false;
  }
  auto* job = static_cast<ListingJob*>(std::calloc(1, sizeof(ListingJob)));
  if (!job) return ListingAhead::kNone;
  BeginFolderListing(&job->listing);
  std::strcpy(job->folder, folder);
  job->job.run = RunListingJob;
  job->job.done = TakeListingJob;
  DropListing();
  TimeFolderForListing();
  if (!StartBackgroundJob(&job->job, window, message)) {
    std::free(job);
    return ListingAhead::kNone;
  }
  gAhead = job;
  return ListingAhead::kListing;
}

bool IsListingFolderAhead() {
  return gAhead != nullptr;
}

bool VisitKeptListing(KeptName visit, void* context) {
  if (!gKept.kept || !SortFolderListing(&gKept.listing, CompareNames)) return false;
  const NameList& names = gKept.listing.entries;
  for (size_t i = 0; i < names.count; ++i) {
    const uint32_t entry = gKept.listing.order[i];
    if (!GaveNothing(gKept.listing, entry)) visit(context, names.names + names.starts[entry]);
  }
  return true;
}

size_t KeptListingBytes() {
  if (!gKept.kept) return 0;
  const FolderListing& l = gKept.listing;
  return l.entries.namesCapacity + l.entries.startsCapacity * sizeof(uint32_t) +
         (l.order ? l.entries.count * sizeof(uint32_t) + l.entries.count / 8 + 1 : 0);
}

bool IsWatchingFolder() {
  return gKept.change != nullptr;
}

uint32_t FolderListingsMade() {
  return gListingsMade;
}
