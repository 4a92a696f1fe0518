// The grid's filling thread: pages found one after another by the rules of
// Next, each read once as a step reads it (one opening, one inflate budget),
// and the cells of the pages the view wants made from what the read gave.
#include "shell/grid_fill.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "core/archives/packed_member.h"
#include "core/archives/read_window.h"
#include "core/pages/file_pages.h"
#include "core/forms/screen_format.h"
#include "core/win32/win32_io.h"
#include "core/pages/zip_pages.h"
#include "viewer/viewer_io.h"

namespace {

// The names grow by doubling; a name's start is a 32-bit offset.
bool GrowBlock(void** block, size_t* capacity, size_t wanted, size_t unit) {
  if (wanted <= *capacity) return true;
  size_t room = *capacity ? *capacity : 64;
  while (room < wanted) room *= 2;
  void* grown = std::realloc(*block, room * unit);
  if (!grown) return false;
  *block = grown;
  *capacity = room;
  return true;
}

}  // namespace

bool AddGridName(GridNames* names, const char* name) {
  const size_t bytes = std::strlen(name) + 1;
  size_t startsRoom = names->startsCapacity;
  if (names->used + bytes > UINT32_MAX ||
      !GrowBlock(reinterpret_cast<void**>(&names->bytes), &names->capacity, names->used + bytes,
                 1) ||
      !GrowBlock(reinterpret_cast<void**>(&names->starts), &startsRoom, names->count + 1,
                 sizeof(uint32_t)))
    return false;
  names->startsCapacity = uint32_t(startsRoom);
  std::memcpy(names->bytes + names->used, name, bytes);
  names->starts[names->count++] = uint32_t(names->used);
  names->used += bytes;
  return true;
}

void FreeGridNames(GridNames* names) {
  std::free(names->bytes);
  std::free(names->starts);
  *names = GridNames{};
}

uint32_t FindGridName(const GridNames& names, const char* name) {
  uint32_t low = 0, high = names.count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (CompareFileNames(names.bytes + names.starts[middle], name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

namespace {

// The pages from the anchor on (0, 1, ...) and before it (-1, -2, ...).
struct PageRun {
  GridPage* pages;
  size_t count, capacity;
};

struct GridStore {
  CRITICAL_SECTION lock;
  bool lockMade;
  HANDLE wake, thread;
  volatile LONG stopping;
  HWND window;
  // Each reset numbers the pages afresh; what a read of an older numbering
  // brings back is dropped.
  volatile LONG generation;
  GridNames names;
  char folder[kPathBytes];  // where the names lie
  char* memberNames;
  size_t memberUsed, memberCapacity;
  PageRun after, before;
  bool firstIsStart, lastIsEnd;
  bool seeking;
  GridSeek seek;
  GridView view;
  GridShape shape;
  int palette;
  CellSpan keep;
  CellMemory memory;
  bool posted;
  bool countWanted;
  int64_t countAt;
  bool idle;
};

GridStore gStore;

GridPage* PageAt(int64_t index) {
  if (index >= 0 && size_t(index) < gStore.after.count) return &gStore.after.pages[index];
  if (index < 0 && size_t(-(index + 1)) < gStore.before.count)
    return &gStore.before.pages[-(index + 1)];
  return nullptr;
}

KnownPages Known() {
  return KnownPages{-int64_t(gStore.before.count), int64_t(gStore.after.count) - 1,
                    gStore.firstIsStart, gStore.lastIsEnd};
}

void LetGoOfCell(GridPage* page) {
  if (!page->cell) return;
  GiveCellMemory(&gStore.memory, CellBytes(page->cell->width, page->cell->height));
  FreeCellPicture(page->cell);
  page->cell = nullptr;
}

void LetGoOfPages() {
  for (PageRun* run : {&gStore.after, &gStore.before}) {
    for (size_t i = 0; i < run->count; ++i) LetGoOfCell(&run->pages[i]);
    std::free(run->pages);
    *run = PageRun{};
  }
  std::free(gStore.memberNames);
  gStore.memberNames = nullptr;
  gStore.memberUsed = gStore.memberCapacity = 0;
}

void Post() {
  if (gStore.posted || !gStore.window) return;
  gStore.posted = PostMessageW(gStore.window, kGridFilledMessage, 0, 0) != 0;
}

// ------------------------------------------------------------ the reads

// The filling thread's own blocks: a screen's body, and a member's name.
uint8_t gBody[kLargestScreenBody];
char gMemberName[kPathBytes];
char gFileName[kPathBytes];

// What one read found.
struct Found {
  uint32_t file, member, inner, number, count;
  FileScreen screen;
};

// The pages of the zip the filling thread read last, while it is the same
// file unchanged; the viewer keeps its own on the window's thread.
KeptZipPages gZip;

// A question to one file: its first page (kNoMember, 0, kNext, at), its last
// (kNoMember, kNoPage, kPrev, at), the page at a place or the next one that
// can be shown (at), or the page after or before one (not at).
struct Ask {
  uint32_t member, inner, page;
  int direction;
  bool at;
};

bool SamePlace(const FileScreen& screen, uint32_t member, uint32_t inner) {
  return screen.member == member && screen.inner == inner;
}

bool AskZip(HANDLE file, const ByteSource& raw, const Ask& ask, Found* found) {
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  if (!KeepZipPagesOf(file, zip, &gZip)) return false;
  const ZipPages& pages = gZip.pages;
  ZipPageName name = {gMemberName, sizeof gMemberName, 0};
  FileScreen* screen = &found->screen;
  uint32_t* count = &found->count;
  uint32_t page = kNoPage;
  if (ask.member == kNoMember) {
    page = StepZipPage(zip, pages, kNoMember, kNoMember, 0, ask.direction, FitsTheImage, gBody,
                       screen, count, &name);
  } else if (ask.at) {
    // A step can only leave a page: the page itself is the one reached going
    // back from the page after it; failing that, the next one that can be shown.
    page = StepZipPage(zip, pages, ask.member, ask.inner, ask.page + 1, kPrev, FitsTheImage, gBody,
                       screen, count, &name);
    if (page != ask.page || !SamePlace(*screen, ask.member, ask.inner)) {
      *count = 0;
      page = StepZipPage(zip, pages, ask.member, ask.inner, ask.page, kNext, FitsTheImage, gBody,
                         screen, count, &name);
    }
  } else {
    page = StepZipPage(zip, pages, ask.member, ask.inner, ask.page, ask.direction, FitsTheImage,
                       gBody, screen, count, &name);
  }
  if (page == kNoPage) return false;
  found->number = page;
  found->member = screen->member;
  found->inner = screen->inner;
  return true;
}

bool AskFile(uint32_t index, const Ask& ask, Found* found) {
  *found = Found{index, kNoMember, kNoMember, kNoPage, 0, {}};
  HANDLE file = OpenUnshared(gFileName);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = false;
  if (GetFileSizeEx(file, &size)) {
    const ByteSource raw = {uint64_t(size.QuadPart), ReadHandleAt, file};
    const bool zip = IsZipName(gFileName);
    ok = zip && AskZip(file, raw, ask, found);
    // A file named as a zip that holds none may still be a screen file of one page.
    if (!ok && (!zip || ask.member == kNoMember)) {
      found->member = found->inner = kNoMember;
      const bool back = ask.direction == kPrev;
      const uint32_t from = zip ? 0 : ask.at ? ask.page : back ? ask.page - 1 : ask.page + 1;
      found->number = ReadPageNotZipped(raw, gFileName, from, back, FitsTheImage, gBody,
                                        &found->screen, &found->count);
      ok = found->number != kNoPage;
    }
  }
  CloseHandle(file);
  return ok;
}

// The name of a file, copied while the lock is held: the names may be replaced
// while it is read. False once the numbering has moved on.
bool TakeFileName(uint32_t file, LONG generation) {
  LockGrid();
  bool current = generation == gStore.generation && file < gStore.names.count;
  if (current) {
    // By its whole path: a dialog may move the current directory meanwhile.
    const char* name = gStore.names.bytes + gStore.names.starts[file];
    const size_t folder = std::strlen(gStore.folder), chars = std::strlen(name);
    const bool separated =
        folder == 0 || gStore.folder[folder - 1] == '\\' || gStore.folder[folder - 1] == '/';
    current = folder + 1 + chars < sizeof gFileName;
    if (current) {
      std::memcpy(gFileName, gStore.folder, folder);
      gFileName[folder] = '\\';
      std::memcpy(gFileName + folder + !separated, name, chars + 1);
    }
  }
  UnlockGrid();
  return current;
}

bool Stale(LONG generation) {
  return generation != gStore.generation || gStore.stopping;
}

// The first page (kNext) of the files from `file` on, or the last (kPrev) of
// the files from `file` back.
bool FindInFiles(int64_t file, int direction, LONG generation, Found* found) {
  const Ask ask = {kNoMember, kNoMember, direction == kNext ? 0 : kNoPage, direction, true};
  for (; file >= 0 && !Stale(generation); file += direction) {
    if (!TakeFileName(uint32_t(file), generation)) return false;
    if (AskFile(uint32_t(file), ask, found)) return true;
  }
  return false;
}

bool StepFrom(const GridPage& from, int direction, LONG generation, Found* found) {
  if (!TakeFileName(from.file, generation)) return false;
  const bool zipped = from.member != kNoMember;
  const bool more =
      direction == kNext ? from.count == 0 || from.number + 1 < from.count : from.number > 0;
  if ((zipped || (from.several && more)) &&
      AskFile(from.file, Ask{from.member, from.inner, from.number, direction, false}, found))
    return true;
  return FindInFiles(int64_t(from.file) + direction, direction, generation, found);
}

bool Seek(const GridSeek& seek, LONG generation, Found* found) {
  switch (seek.anchor) {
    case GridAnchor::kFirst:
      return FindInFiles(0, kNext, generation, found);
    case GridAnchor::kLast:
      return FindInFiles(int64_t(gStore.names.count) - 1, kPrev, generation, found);
    case GridAnchor::kFileBefore:
      for (int64_t f = int64_t(seek.file) - 1; f >= 0 && !Stale(generation); --f) {
        if (!TakeFileName(uint32_t(f), generation)) return false;
        if (AskFile(uint32_t(f), Ask{kNoMember, kNoMember, 0, kNext, true}, found)) return true;
      }
      return false;
    case GridAnchor::kAt:
      break;
  }
  if (!TakeFileName(seek.file, generation)) return false;
  if (AskFile(seek.file, Ask{seek.member, seek.inner, seek.number, kNext, true}, found))
    return true;
  return FindInFiles(int64_t(seek.file) + 1, kNext, generation, found);
}

CellPicture* MakeCell(const FileScreen& screen, int palette) {
  const ScreenFormat& form = screen.format ? *screen.format : kStandardScreen;
  RenderOptions options;
  options.palette = palette;
  Picture picture;
  form.render(gBody, screen.bodyBytes, options, &picture);
  return MakeCellPicture(picture, form.lineRepeat);
}

// ------------------------------------------------------------ the work

enum class Work { kNone, kSeek, kOn, kBack, kCell, kCount };

struct Job {
  Work work;
  LONG generation;
  int64_t index;  // the page the work is for, or goes on from
  GridPage page;  // a copy of it
  GridSeek seek;
  int palette;
};

bool HasRoomForCell() {
  return gStore.memory.used + LargestCellBytes() <= kCellMemoryBytes;
}

bool InKeep(int64_t index) {
  return index >= gStore.keep.first && index <= gStore.keep.last;
}

// Under the lock: the most wanted work, in the view's fill order.
Job ChooseJob() {
  Job job = {Work::kNone, gStore.generation, 0, {}, gStore.seek, gStore.palette};
  if (gStore.seeking) {
    job.work = Work::kSeek;
    return job;
  }
  if (gStore.countWanted) {
    gStore.countWanted = false;
    const GridPage* page = PageAt(gStore.countAt);
    if (page && page->member == kNoMember && page->several && page->count == 0) {
      job.work = Work::kCount;
      job.index = gStore.countAt;
      job.page = *page;
      return job;
    }
  }
  const KnownPages known = Known();
  const int64_t span = gStore.keep.last - gStore.keep.first + 1;
  for (int64_t n = 0; n < span; ++n) {
    const int64_t i = CellInFillOrder(gStore.view, gStore.shape, gStore.keep, n);
    if (i > known.last) {
      if (known.lastIsEnd || known.last < known.first) continue;
      job.work = Work::kOn;
      job.index = known.last;
    } else if (i < known.first) {
      if (known.firstIsStart) continue;
      job.work = Work::kBack;
      job.index = known.first;
    } else if (!PageAt(i)->cell && HasRoomForCell()) {
      job.work = Work::kCell;
      job.index = i;
    } else {
      continue;
    }
    job.page = *PageAt(job.index);
    return job;
  }
  return job;
}

// A count seen by a read holds for every page of the same file or member.
void SpreadCount(uint32_t file, uint32_t member, uint32_t inner, uint32_t count) {
  if (!count) return;
  for (PageRun* run : {&gStore.after, &gStore.before}) {
    for (size_t i = 0; i < run->count; ++i) {
      GridPage& p = run->pages[i];
      if (p.file == file && p.member == member && p.inner == inner) p.count = count;
    }
  }
}

// Under the lock: a found page joins the pages at one end, with its cell.
void AddPage(PageRun* run, const Found& found, CellPicture* cell) {
  size_t room = run->capacity;
  uint32_t nameAt = kNoMemberName;
  if (found.member != kNoMember) {
    const size_t bytes = std::strlen(gMemberName) + 1;
    if (gStore.memberUsed + bytes <= UINT32_MAX &&
        GrowBlock(reinterpret_cast<void**>(&gStore.memberNames), &gStore.memberCapacity,
                  gStore.memberUsed + bytes, 1)) {
      std::memcpy(gStore.memberNames + gStore.memberUsed, gMemberName, bytes);
      nameAt = uint32_t(gStore.memberUsed);
      gStore.memberUsed += bytes;
    }
  }
  if (!GrowBlock(reinterpret_cast<void**>(&run->pages), &room, run->count + 1, sizeof(GridPage))) {
    // Without room for the page the folder is taken to end here.
    if (run == &gStore.after) gStore.lastIsEnd = true;
    if (run == &gStore.before) gStore.firstIsStart = true;
    FreeCellPicture(cell);
    return;
  }
  run->capacity = room;
  GridPage page = {found.file,
                   found.member,
                   found.inner,
                   found.number,
                   found.count,
                   nameAt,
                   MayHoldSeveralPages(found.screen.container),
                   nullptr,
                   false};
  if (cell && TakeCellMemory(&gStore.memory, CellBytes(cell->width, cell->height))) {
    page.cell = cell;
    page.fresh = true;
  } else {
    FreeCellPicture(cell);
  }
  run->pages[run->count++] = page;
  SpreadCount(found.file, found.member, found.inner, found.count);
}

void RunJob(const Job& job) {
  Found found;
  bool ok = false;
  GridAnchor anchor = job.seek.anchor;
  switch (job.work) {
    case Work::kSeek:
      ok = Seek(job.seek, job.generation, &found);
      // Nothing at the place or after it: the folder's last page instead;
      // no earlier file with a page: the folder's first.
      if (!ok && anchor == GridAnchor::kAt) anchor = GridAnchor::kLast;
      if (!ok && anchor == GridAnchor::kFileBefore) anchor = GridAnchor::kFirst;
      if (!ok && anchor != job.seek.anchor)
        ok = Seek(GridSeek{anchor, 0, kNoMember, kNoMember, 0}, job.generation, &found);
      break;
    case Work::kOn:
    case Work::kBack:
      ok = StepFrom(job.page, job.work == Work::kOn ? kNext : kPrev, job.generation, &found);
      break;
    case Work::kCell:
      ok = TakeFileName(job.page.file, job.generation) &&
           AskFile(job.page.file,
                   Ask{job.page.member, job.page.inner, job.page.number, kNext, true}, &found) &&
           found.number == job.page.number && found.member == job.page.member &&
           found.inner == job.page.inner;
      break;
    case Work::kCount:
      ok = TakeFileName(job.page.file, job.generation) &&
           AskFile(job.page.file, Ask{kNoMember, kNoMember, kNoPage, kPrev, true}, &found);
      break;
    case Work::kNone:
      return;
  }
  // Only a stale numbering's read is dropped; a page that failed counts as
  // the end it found. The cell is made outside the lock.
  if (Stale(job.generation)) return;
  const bool wantsCell = ok && job.work != Work::kCount;
  CellPicture* cell = wantsCell ? MakeCell(found.screen, job.palette) : nullptr;
  LockGrid();
  if (job.generation != gStore.generation) {
    UnlockGrid();
    FreeCellPicture(cell);
    return;
  }
  const bool paletteHolds = job.palette == gStore.palette;
  switch (job.work) {
    case Work::kSeek:
      gStore.seeking = false;
      if (ok) {
        AddPage(&gStore.after, found, InKeep(0) && paletteHolds ? cell : nullptr);
        if (anchor == GridAnchor::kFirst) gStore.firstIsStart = true;
        if (anchor == GridAnchor::kLast) gStore.lastIsEnd = true;
      } else {
        gStore.firstIsStart = gStore.lastIsEnd = true;
      }
      cell = nullptr;
      break;
    case Work::kOn:
    case Work::kBack: {
      const bool on = job.work == Work::kOn;
      const int64_t index = on ? int64_t(gStore.after.count) : -int64_t(gStore.before.count) - 1;
      if (ok) {
        AddPage(on ? &gStore.after : &gStore.before, found,
                InKeep(index) && paletteHolds ? cell : nullptr);
      } else if (on) {
        gStore.lastIsEnd = true;
      } else {
        gStore.firstIsStart = true;
      }
      cell = nullptr;
      break;
    }
    case Work::kCell: {
      GridPage* page = PageAt(job.index);
      if (ok && page && !page->cell && InKeep(job.index) && paletteHolds &&
          TakeCellMemory(&gStore.memory, CellBytes(cell->width, cell->height))) {
        page->cell = cell;
        page->fresh = true;
        cell = nullptr;
      } else if (!ok && page && !page->cell) {
        // The page has gone since it was found: its cell stays the background,
        // and an empty one marks it as tried.
        page->cell = static_cast<CellPicture*>(std::calloc(1, CellBytes(0, 0)));
        if (page->cell) TakeCellMemory(&gStore.memory, CellBytes(0, 0));
      }
      break;
    }
    case Work::kCount:
      if (ok) SpreadCount(job.page.file, kNoMember, kNoMember, found.count);
      break;
    case Work::kNone:
      break;
  }
  Post();
  UnlockGrid();
  FreeCellPicture(cell);
}

DWORD WINAPI RunGridFill(void*) {
  for (;;) {
    LockGrid();
    Job job = ChooseJob();
    gStore.idle = job.work == Work::kNone;
    if (gStore.idle) Post();
    UnlockGrid();
    if (gStore.stopping) break;
    if (job.work == Work::kNone) {
      WaitForSingleObject(gStore.wake, INFINITE);
      continue;
    }
    RunJob(job);
  }
  ForgetZipPages(&gZip);
  return 0;
}

void Wake() {
  gStore.idle = false;
  if (gStore.wake) SetEvent(gStore.wake);
}

}  // namespace

void LockGrid() {
  if (!gStore.lockMade) {
    InitializeCriticalSection(&gStore.lock);
    gStore.lockMade = true;
  }
  EnterCriticalSection(&gStore.lock);
}

void UnlockGrid() {
  LeaveCriticalSection(&gStore.lock);
}

bool StartGridFill(HWND window) {
  if (gStore.thread) return true;
  LockGrid();
  gStore.window = window;
  gStore.stopping = 0;
  gStore.posted = false;
  UnlockGrid();
  if (!gStore.wake) gStore.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!gStore.wake) return false;
  gStore.thread = CreateThread(nullptr, 0, RunGridFill, nullptr, 0, nullptr);
  if (!gStore.thread) return false;
  // Below the window's thread, as the listing thread is: the window answers first.
  SetThreadPriority(gStore.thread, THREAD_PRIORITY_BELOW_NORMAL);
  return true;
}

void StopGridFill() {
  if (gStore.thread) {
    InterlockedExchange(&gStore.stopping, 1);
    SetEvent(gStore.wake);
    WaitForSingleObject(gStore.thread, INFINITE);
    CloseHandle(gStore.thread);
    gStore.thread = nullptr;
  }
  LockGrid();
  InterlockedIncrement(&gStore.generation);
  LetGoOfPages();
  FreeGridNames(&gStore.names);
  gStore.window = nullptr;
  gStore.memory = CellMemory{0};
  UnlockGrid();
}

void ResetGridPages(GridNames* names, const GridSeek& seek) {
  LockGrid();
  InterlockedIncrement(&gStore.generation);
  LetGoOfPages();
  if (names) {
    FreeGridNames(&gStore.names);
    gStore.names = *names;
    *names = GridNames{};
    if (!ReadCurrentFolder(gStore.folder)) gStore.folder[0] = 0;
  }
  gStore.firstIsStart = gStore.lastIsEnd = false;
  gStore.seeking = true;
  gStore.seek = seek;
  gStore.countWanted = false;
  UnlockGrid();
  Wake();
}

bool SameGridNames(const GridNames& names) {
  LockGrid();
  const GridNames& held = gStore.names;
  const bool same = held.count == names.count && held.used == names.used &&
                    std::memcmp(held.bytes, names.bytes, names.used) == 0;
  UnlockGrid();
  return same;
}

void AimGridFill(const GridView& view, const GridShape& shape, int palette) {
  LockGrid();
  const bool repaint = palette != gStore.palette;
  gStore.view = view;
  gStore.shape = shape;
  gStore.palette = palette;
  gStore.keep = CellsToKeep(view, shape, int64_t(CellsWithinMemory()));
  for (PageRun* run : {&gStore.after, &gStore.before}) {
    for (size_t i = 0; i < run->count; ++i) {
      const int64_t index = run == &gStore.after ? int64_t(i) : -int64_t(i) - 1;
      if (repaint || !InKeep(index)) LetGoOfCell(&run->pages[i]);
    }
  }
  UnlockGrid();
  Wake();
}

void CountGridPages(int64_t index) {
  LockGrid();
  gStore.countWanted = true;
  gStore.countAt = index;
  UnlockGrid();
  Wake();
}

KnownPages GridKnownPages() {
  return Known();
}

GridPage* GridPageAt(int64_t index) {
  return PageAt(index);
}

const char* GridFileName(uint32_t file) {
  return file < gStore.names.count ? gStore.names.bytes + gStore.names.starts[file] : "";
}

const char* GridMemberName(const GridPage& page) {
  return page.memberName == kNoMemberName ? nullptr : gStore.memberNames + page.memberName;
}

void TakeGridMessage() {
  gStore.posted = false;
}

size_t GridCellBytes() {
  return gStore.memory.used;
}

bool GridFillIdle() {
  return gStore.idle;
}
