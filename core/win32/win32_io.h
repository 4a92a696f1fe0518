// Core's contact with Windows: reading screen files, the settings value in the
// registry, and the directory search for Next and Prev.
#ifndef MIRN_CORE_WIN32_WIN32_IO_H
#define MIRN_CORE_WIN32_WIN32_IO_H

#include <windows.h>

#include <cstdint>

#include "core/command_line.h"
#include "core/pages/zip_pages.h"
#include "core/screen_file.h"
#include "core/settings.h"

// The longest path the wide API takes, in UTF-16 units with the terminating zero.
constexpr size_t kWidePathUnits = 32768;
static_assert(kPathBytes >= 3 * (kWidePathUnits - 1) + 1, "a path block holds any wide path");

// A path or name between the program's UTF-8 and Windows' UTF-16, into a block
// of units (or bytes) with its terminating zero. False when it does not fit, or
// the UTF-8 is malformed, never a shortened text that could name another file.
bool WidenText(const char* text, wchar_t* wide, size_t units);
bool NarrowText(const wchar_t* wide, char* text, size_t bytes);

// A name as a directory listing gives it (at most MAX_PATH units) in UTF-8.
constexpr size_t kListedNameBytes = 3 * MAX_PATH + 1;

// The process's current directory into folder (kPathBytes), and back; false
// when the system refuses.
bool ReadCurrentFolder(char* folder);
bool EnterCurrentFolder(const char* folder);

// A UTF-8 path in UTF-16, held for one call.
struct WidePath {
  wchar_t units[kWidePathUnits];
  bool ok;
  explicit WidePath(const char* path) : ok(WidenText(path, units, kWidePathUnits)) {}
};

// Compares two names as lstrcmpiW does, which orders every pair of names that
// lstrcmpiA can see exactly as lstrcmpiA does; only its sign is used.
int CompareFileNames(const char* a, const char* b);

// Opens the file unshared and reads its first screen into body
// (kLargestScreenBody bytes). False when it cannot be opened or holds none.
bool ReadScreenFileInto(const char* path, uint8_t* body, FileScreen* screen);

// A caller's own test of a screen it has read, such as whether it can show it.
// A file whose screen fails it is passed over like a file that holds none.
using ScreenAcceptor = bool (*)(const FileScreen& screen);

// Opens the file unshared and reads one of its pages by the rule of
// core/pages/file_pages.h: from page `from` forward, or back (kNoPage: from the
// last), the first whose screen accept takes. Returns its number, or kNoPage;
// count, when given, gets the file's count of pages where the read saw its end.
uint32_t ReadScreenFilePage(const char* path, uint32_t from, bool backward, ScreenAcceptor accept,
                            uint8_t* body, FileScreen* screen, uint32_t* count = nullptr);

// A file opened for reading, shared with no one, and read at offsets.
HANDLE OpenUnshared(const char* path);
size_t ReadHandleAt(void* file, uint64_t offset, void* out, size_t count);

// A step through a zip's pages (core/pages/zip_pages.h) from page `page` of member
// `member` (kNoMember: from before the first, or after the last; in a zip
// inside the zip, of its member `inner`, else kNoMember), over the pages kept
// from the last zip read while it is the same file, of the same size and
// last-write time; they are read again when these change. Returns the page's
// number in its member, whose place goes into screen->member (and
// screen->inner); count (which the caller sets to 0) gets the member's count
// of pages where the read saw its end.
uint32_t StepScreenFileZipPage(const char* path, uint32_t member, uint32_t inner, uint32_t page,
                               int direction, ScreenAcceptor accept, uint8_t* body,
                               FileScreen* screen, uint32_t* count);

// A zip's pages (its directory and its members' order) kept while its file
// stays the one they were read from: the same volume and index, of the same
// size and last-write time.
struct KeptZipPages {
  bool kept;
  uint64_t size, index;
  DWORD volume;
  FILETIME written;
  ZipPages pages;
};

// True when kept holds the pages of the open file, which zip reads: kept as
// they were when the file is unchanged, else read again now.
bool KeepZipPagesOf(HANDLE file, const ByteSource& zip, KeptZipPages* kept);
void ForgetZipPages(KeptZipPages* kept);

// The same over a zip already open as source.
uint32_t ReadKeptZipPage(HANDLE file, const ByteSource& source, uint32_t member, uint32_t inner,
                         uint32_t page, int direction, ScreenAcceptor accept, uint8_t* body,
                         FileScreen* screen, uint32_t* count);

// The whole name (UTF-8) of the member the last zip page read came from; of a
// page of a zip inside the zip, both members' ("inner.zip: s1.scr").
const char* LastZipMemberName();

// The page's own member's whole name within LastZipMemberName: the inner
// member's in a zip inside the zip, else the same.
const char* LastZipPageName();

// The bytes the kept zip pages hold (the directory and the members' order);
// 0 when none are kept.
size_t KeptZipDirectoryBytes();

// Drops the kept zip directory.
void ForgetKeptZip();

// Member names compared as the viewer compares file names: UTF-8 made UTF-16,
// then the system's case-insensitive comparison in the user's locale.
int CompareMemberNames(const char* a, const char* b);

// The OEM step of a zip's names (zip_names.h) through the system: a name's
// characters in the code page given; 0 where its bytes are no text of it.
size_t DecodeCodePageName(UINT codePage, const uint8_t* bytes, size_t count, wchar_t* characters);

// Installs that step for the code page, once at start: CP_OEMCP, the system's
// OEM code page (GetOEMCP: 437 on a Western system, 866 on a Russian one), for
// the viewer and the thumbnails; the one --names-charset gives for mirn-convert.
void UseCodePageForZipNames(UINT codePage);

// True when the file can be opened unshared and holds a screen.
bool ProbeScreenFile(const char* path);

// Called after every read of a screen file, with its path and whether it gave a
// screen, so that tests can count the reads and change a file between its read
// and its showing. Null (the default) calls nothing.
using ScreenReadHook = void (*)(const char* path, bool screen);
void SetScreenReadHookForTests(ScreenReadHook hook);

// The screen of the file a Next, Prev, First or Last chose, read when it was
// chosen: what is shown is exactly what was judged, with no second read.
// lastPage asks for the file's last page that is accepted, not its first; page
// is the number of the page read, pages the file's count of pages where the
// read saw its end, else 0.
struct ScreenRead {
  uint8_t body[kLargestScreenBody];
  FileScreen screen;
  bool lastPage;
  uint32_t page, pages;
};

// The settings record and the Flash choice, read and written with one opening
// of the viewer's key. A missing or unreadable value leaves what the caller
// gave; the Flash value is written only when writeFlash is set.
void ReadStoredSettings(ViewerSettings* settings, bool* flash);
void StoreSettings(const ViewerSettings& settings, bool writeFlash, bool flash);

// The neighbour of the current file in the process's current directory, by name
// in direction kNext or kPrev; false when there is none. name is kPathBytes.
// Each candidate is read once, into read, and the first whose screen accept
// takes (any screen, when accept is null) is the choice.
// The first call lists the folder and watches it; later calls in the same folder
// choose from that listing while the watch is silent and the folder's last-write
// time is the one it had when it was listed.
bool FindNeighbourFile(int direction, const char* currentName, char* name, ScreenRead* read,
                       ScreenAcceptor accept);
bool FindNeighbourFile(int direction, const char* currentName, char* name);

// The folder's first screen (end kPrev) or its last (kNext), by the rules of
// Next and Prev; false when there is none or the current file is that screen.
bool FindFolderEndFile(int end, const char* currentName, char* name, ScreenRead* read,
                       ScreenAcceptor accept);
bool FindFolderEndFile(int end, const char* currentName, char* name);

// The same choice as FindNeighbourFile from a listing of its own, which is
// neither kept nor taken from what was kept.
bool FindNeighbourFileAfresh(int direction, const char* currentName, char* name);

// The change watch that the listing ahead (or the second press in a folder)
// arms on it: FindFirstChangeNotificationW's, unless a test puts in a maker of its own (a
// watch on another folder stands for a file system whose watch never fires).
// Null puts the system's back.
using FolderWatchMaker = HANDLE (*)(const char* folder, DWORD changes);
void SetFolderWatchMakerForTests(FolderWatchMaker make);

// The listing of the current folder ahead of the presses, on the listing
// thread, with the same rules a press lists by: once a picture is on show, and
// before a press that finds nothing kept. kKept: what was kept still holds the
// folder; kListing: a listing runs, and its end is posted to window as message
// (the window hands it to FinishBackgroundJob, and the presses that waited are
// answered then); kNone: none could be begun, and a press lists as it always did.
enum class ListingAhead { kKept, kListing, kNone };
ListingAhead ListFolderAhead(HWND window, UINT message);

// True while the listing ahead of the presses runs.
bool IsListingFolderAhead();

// Hands each name of the kept listing to visit in the order Next takes them,
// but those a press found to give no page, while a whole listing is kept;
// false when none is. The caller has asked
// ListFolderAhead whether it still holds the folder.
using KeptName = void (*)(void* context, const char* name);
bool VisitKeptListing(KeptName visit, void* context);

// The bytes the kept listing holds: names, their starts, their order and what
// it remembers of each.
size_t KeptListingBytes();

// Drops what the last listing kept and any listing ahead, and closes the watch
// on its folder.
void ForgetFolderListing();

// True while a folder is watched for changes.
bool IsWatchingFolder();

// How many times Next, Prev, First and Last have listed a folder since start,
// the listings made ahead of them included.
uint32_t FolderListingsMade();

// ------------------------------------------------------------ the listing thread

// Work for the listing thread, which runs below normal priority so that the
// window's thread always comes first. run is called there (unless the job was
// cancelled first) and should return soon once IsJobCancelled says so; then the
// job is posted to window as message, with the job as lParam, and the window's
// procedure calls FinishBackgroundJob, which calls done on the window's thread.
// Jobs run one at a time, in the order they were started, so that no folder is
// listed twice at once. The folder listing ahead of Next is one such job; a
// zip's index is made the same way: a record beginning with a BackgroundJob,
// whose run builds the index and whose done hands it to the viewer.
struct BackgroundJob {
  void (*run)(BackgroundJob* job);
  void (*done)(BackgroundJob* job);
  HWND window;
  UINT message;
  volatile LONG cancelled;
  volatile LONG lost;  // the window was gone when the job ended: done never comes
  BackgroundJob* next;
};

// False when the thread could not be made; the job is then not run.
bool StartBackgroundJob(BackgroundJob* job, HWND window, UINT message);
void CancelBackgroundJob(BackgroundJob* job);
bool IsJobCancelled(BackgroundJob* job);
void FinishBackgroundJob(BackgroundJob* job);

#endif
