// The Open and Save dialogs of comdlg32, and the folder that paging keeps
// while the user browses in them.
#include "shell/dialogs.h"

#include <windows.h>

#include <commdlg.h>

#include "core/command_line.h"
#include "core/neighbour.h"
#include "viewer/save_name.h"
#include "core/win32/win32_io.h"
#include "shell/ascii_text.h"
#include "shell/late_bound.h"
#include "shell/paging.h"
#include "shell/shell_state.h"
#include "viewer/open_types.h"

namespace {

// One record for both dialogs: fields that are not set keep what they last held.
OPENFILENAMEW gFileDialog;
// The name the dialogs start from and give back, and the folder Open starts in.
wchar_t gDialogFile[kWidePathUnits];
wchar_t gDialogFolder[kWidePathUnits];

// The dialog starts from file (UTF-8); false when that has no UTF-16 form.
bool FillFileDialog(const wchar_t* filter, const char* file, DWORD flags,
                    const wchar_t* defaultExtension) {
  // The dialogs move the current directory; the watch on the folder paged in
  // would keep that folder from being deleted or renamed meanwhile.
  ForgetFolderListing();
  gFileDialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  gFileDialog.hwndOwner = gShell.window;
  gFileDialog.hInstance = gShell.instance;
  gFileDialog.lpstrFilter = filter;
  gFileDialog.lpstrFile = gDialogFile;
  gFileDialog.nMaxFile = kWidePathUnits;
  gFileDialog.Flags = flags;
  gFileDialog.lpstrDefExt = defaultExtension;
  return WidenText(file, gDialogFile, kWidePathUnits);
}

// The name the dialog chose into path (kPathBytes).
bool TakeDialogFile(char* path) {
  return NarrowText(gDialogFile, path, kPathBytes);
}

// Each dialog comes back with the type last chosen in it; Save starts from
// Bitmaps every time.
DWORD gOpenFilterIndex = 1;

// The dialogs move the current directory as the user browses; paging stays in
// the folder of the picture on show, so the directory is put back unless a new
// picture came from elsewhere.
struct PagingFolder {
  char path[kPathBytes];
  bool known;
};

PagingFolder gPagingFolder;

const PagingFolder& KeepPagingFolder() {
  gPagingFolder.known = ReadCurrentFolder(gPagingFolder.path);
  return gPagingFolder;
}

void ReturnToPagingFolder(const PagingFolder& folder) {
  if (folder.known) EnterCurrentFolder(folder.path);
}

// The path block of Open's answer; the window's thread alone uses it.
char gChosenPath[kPathBytes];

}  // namespace

void OpenFile() {
  static char filter[kOpenFilterBytes];
  static wchar_t wideFilter[kOpenFilterBytes];
  if (!filter[0]) {
    MakeOpenFilter(filter, sizeof filter);
    WidenAscii(filter, sizeof filter, wideFilter);
  }
  const PagingFolder& paging = KeepPagingFolder();
  FillFileDialog(wideFilter, "", OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, nullptr);
  // The dialog starts in the folder that paging uses, not in one it remembers.
  const bool known = paging.known && WidenText(paging.path, gDialogFolder, kWidePathUnits);
  gFileDialog.lpstrInitialDir = known ? gDialogFolder : nullptr;
  gFileDialog.nFilterIndex = gOpenFilterIndex;
  bool chosen = LateGetOpenFileNameW(&gFileDialog) != 0;
  gFileDialog.lpstrInitialDir = nullptr;
  if (chosen) gOpenFilterIndex = gFileDialog.nFilterIndex;
  ReturnToPagingFolder(paging);
  chosen = chosen && TakeDialogFile(gChosenPath);
  OpenScreenPath(gChosenPath, chosen);
  // The dialog dropped the listing; the folder is listed again while the picture shows.
  gShell.listAhead = true;
}

SaveChoice ChooseSaveFile(char* path, int* filterIndex) {
  // Typed names without an extension get ".bmp". A Save dialog that insists on an
  // existing file could never save a new one, so only the folder must exist.
  static const wchar_t kSaveFilter[] = L"Bitmaps (*.bmp)\0*.bmp\0PNG images (*.png)\0*.png\0";
  if (!FillFileDialog(kSaveFilter, path, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, L"bmp"))
    gDialogFile[0] = 0;
  gFileDialog.nFilterIndex = kSaveAsBmp;
  const PagingFolder& paging = KeepPagingFolder();
  bool chosen = LateGetSaveFileNameW(&gFileDialog) != 0;
  // A Save changes no picture, so paging stays where it was.
  ReturnToPagingFolder(paging);
  gShell.listAhead = true;
  if (!chosen) return SaveChoice::kNone;
  if (!TakeDialogFile(path)) return SaveChoice::kUnnamed;
  // The one record both dialogs share used to bring Open back to its first type
  // after a Save; so it still does.
  gOpenFilterIndex = 1;
  *filterIndex = int(gFileDialog.nFilterIndex);
  return SaveChoice::kChosen;
}
