// The load of a path and the steps through its folder: the common load path of
// Open, a drop and Next/Prev, and the presses that wait for the folder's listing.
#include "shell/paging.h"

#include <cstring>

#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "shell/shell_state.h"
#include "viewer/viewer_io.h"
#include "viewer/viewer_state.h"

void EnterFolderOf(const char* path) {
  static char folder[kPathBytes];
  std::memcpy(folder, path, kPathBytes);
  char* name = const_cast<char*>(PathLastComponent(folder));
  if (name == folder) return;
  // "C:\x.scr" keeps its separator: "C:" alone would be that drive's own
  // current folder, not its root.
  if (name > folder + 1 && (name[-1] == '\\' || name[-1] == '/') && name[-2] != ':') --name;
  *name = 0;
  EnterCurrentFolder(folder);
}

void OpenScreenPath(const char* path, bool gotPath) {
  if (!gotPath || !ReadScreenFile(path)) return;
  DropWaitingSteps();
  ShowReadScreen(path);
}

void ShowReadScreen(const char* path) {
  if (gShell.leaveOtherView) gShell.leaveOtherView();
  // Paging goes on in the folder the picture came from.
  EnterFolderOf(path);
  std::memcpy(gViewer.currentPath, path, kPathBytes);
  DecodeScreen();
  RequestRefresh();
  gShell.listAhead = true;
}

void ListFolderOnShow() {
  gShell.listAhead = false;
  if (gViewer.loadState == LoadState::kLoaded) ListFolderAhead(gShell.window, kJobDoneMessage);
}

namespace {

constexpr UINT kNoNeighbourBeep = MB_ICONASTERISK;

// Next, Prev, First and Last: the screen the search found and read, or the beep
// of the end of the folder. The search goes by the current file's own name, not
// its title: a title may leave out the extension.
void TakeStep(PagingStep step) {
  static char name[kPathBytes];
  if (ReadPagedScreen(step, PathLastComponent(gViewer.currentPath), name)) {
    ShowReadScreen(name);
  } else {
    MessageBeep(kNoNeighbourBeep);
  }
}

// The presses that came while the folder was being listed, in order. A held
// key's presses add up as they always did; past this many, a key held for
// seconds, the rest are let go.
constexpr size_t kMostWaitingSteps = 256;

struct WaitingSteps {
  PagingStep steps[kMostWaitingSteps];
  size_t count;
};

WaitingSteps gWaiting;

}  // namespace

// A press while the folder is listed waits for that listing, which it would
// otherwise make a second time; the window goes on answering meanwhile.
void StepTo(PagingStep step) {
  if (gWaiting.count == 0 &&
      ListFolderAhead(gShell.window, kJobDoneMessage) != ListingAhead::kListing) {
    TakeStep(step);
    return;
  }
  if (gWaiting.count < kMostWaitingSteps) gWaiting.steps[gWaiting.count++] = step;
}

void AnswerWaitingSteps() {
  if (gWaiting.count == 0 || IsListingFolderAhead()) return;
  // A dialog dropped the listing they waited for: they wait for it made again.
  if (gShell.listAhead) ListFolderOnShow();
  if (IsListingFolderAhead()) return;
  // Each step is taken as a press would take it; one that finds nothing kept
  // lists as a press always did.
  const WaitingSteps waiting = gWaiting;
  gWaiting.count = 0;
  for (size_t i = 0; i < waiting.count; ++i) TakeStep(waiting.steps[i]);
}

void DropWaitingSteps() {
  gWaiting.count = 0;
}
