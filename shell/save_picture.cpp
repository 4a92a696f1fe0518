// Save: the picture on show written as a BMP or a PNG under the name the Save
// dialog gives, in place of any file of that name only once it is whole.
#include "shell/save_picture.h"

#include <windows.h>

#include "viewer/save_name.h"
#include "shell/dialogs.h"
#include "shell/png_image.h"
#include "shell/replace_file.h"
#include "shell/report_failure.h"
#include "viewer/open_types.h"
#include "viewer/shown_page.h"
#include "viewer/viewer_io.h"
#include "viewer/viewer_state.h"

namespace {

constexpr char kSaveFailed[] = "The picture could not be saved as";

// The path block of Save's answer; the window's thread alone uses it.
char gSavePath[kPathBytes];

}  // namespace

void SavePicture() {
  char* path = gSavePath;
  // The page's own name, numbered as the file's pages are, which a file not
  // yet counted is counted for.
  if (PageCountWanted()) CountShownPages();
  SuggestShownPageName(CurrentTitle(), path);
  int filterIndex = 0;
  const SaveChoice choice = ChooseSaveFile(path, &filterIndex);
  if (choice == SaveChoice::kNone) return;
  if (choice == SaveChoice::kUnnamed) {
    ReportFileFailure(kSaveFailed, "?", ERROR_INVALID_NAME);
    return;
  }
  // The BMP is the image itself; a PNG is made from it for this save alone.
  const void* bytes = gViewer.image.bytes;
  DWORD size = gViewer.image.size;
  void* png = nullptr;
  bool saved = true;
  if (SavesAsPng(path, filterIndex)) {
    saved = EncodeImagePng(gViewer.image.bytes, &png, &size);
    bytes = png;
  }
  saved = saved && ReplaceFileContents(path, bytes, size);
  const DWORD error = GetLastError();
  FreePngBytes(png);
  if (!saved) ReportFileFailure(kSaveFailed, path, error);
}
