// What each menu entry and shortcut does once its WM_COMMAND arrives. Handlers
// change the state and leave requests; the main loop redraws and launches.
#include "shell/commands.h"

#include <windows.h>

#include <cstring>

#include "core/command_line.h"
#include "core/neighbour.h"
#include "core/settings.h"
#include "core/win32/win32_io.h"
#include "shell/clipboard.h"
#include "shell/dialogs.h"
#include "shell/grid.h"
#include "shell/maker.h"
#include "shell/menu_ids.h"
#include "shell/paging.h"
#include "shell/save_picture.h"
#include "shell/shell_state.h"
#include "viewer/viewer_state.h"

namespace {

constexpr size_t kSchemeChars = 7;  // "mailto:" and "http://"
constexpr char kDocumentation[] = "mirn.txt";

struct Link {
  int id;
  const char* target;
};

const Link kLinks[] = {
    {IDM_MAIL_1, "mailto:" MIRN_MAIL_1},
    {IDM_MAIL_2, "mailto:" MIRN_MAIL_2},
    {IDM_WEB, "http://" MIRN_WEB_ADDRESS},
};

const Link kNodes[] = {{IDM_NODE_1, MIRN_NODE_1}, {IDM_NODE_2, MIRN_NODE_2}};

// The documentation's path, when it is not in the current directory.
char gDocumentationPath[kPathBytes];

const char* DocumentationTarget() {
  if (GetFileAttributesA(kDocumentation) != INVALID_FILE_ATTRIBUTES) return kDocumentation;
  // Not in the current directory: the copy beside the program.
  static wchar_t program[kWidePathUnits];
  const DWORD length = GetModuleFileNameW(nullptr, program, kWidePathUnits);
  if (length == 0 || length >= kWidePathUnits ||
      !NarrowText(program, gDocumentationPath, kPathBytes))
    return kDocumentation;
  *const_cast<char*>(PathLastComponent(gDocumentationPath)) = 0;
  if (std::strlen(gDocumentationPath) + sizeof kDocumentation > kPathBytes) return kDocumentation;
  std::strcat(gDocumentationPath, kDocumentation);
  return gDocumentationPath;
}

}  // namespace
void RunCommand(int id) {
  if (GridShown() && RunGridCommand(id)) return;
  ViewerSettings& s = gViewer.settings;
  switch (id) {
    case IDM_EXIT:
      PostQuitMessage(0);
      return;
    case IDM_PALETTE_1:
    case IDM_PALETTE_2:
    case IDM_PALETTE_3:
      s.Palette = id - IDM_PALETTE_1 + 1;
      RequestRefresh();
      return;
    case IDM_ZOOM_1:
    case IDM_ZOOM_2:
    case IDM_ZOOM_3:
      s.Zoom = id - IDM_ZOOM_1 + 1;
      RequestRefresh();
      return;
    case IDM_ON_TOP:
      ToggleZOrder(&s);
      RequestRefresh();
      return;
    case IDM_FLASH:
      gViewer.flash = !gViewer.flash;
      gViewer.flashChanged = true;
      RequestRefresh();
      return;
    case IDM_OPEN:
      OpenFile();
      return;
    case IDM_VERSION:
    case IDM_CREDIT:
      RequestShellTarget(DocumentationTarget());
      return;
  }
  for (const Link& link : kLinks) {
    if (link.id != id) continue;
    PutTextOnClipboard(link.target + kSchemeChars);
    RequestShellTarget(link.target);
    return;
  }
  for (const Link& node : kNodes) {
    if (node.id == id) PutTextOnClipboard(node.target);
  }
  // What is left needs a picture; the accelerators do not look at the grayed menu.
  if (gViewer.loadState != LoadState::kLoaded) return;
  switch (id) {
    case IDM_COPY:
      CopyPicture();
      return;
    case IDM_SAVE:
      SavePicture();
      return;
    case IDM_NEXT:
      StepTo(PagingStep::kNext);
      return;
    case IDM_PREV:
      StepTo(PagingStep::kPrev);
      return;
    case IDM_FIRST:
      StepTo(PagingStep::kFirst);
      return;
    case IDM_LAST:
      StepTo(PagingStep::kLast);
      return;
    case IDM_NEXT_FILE:
      StepTo(PagingStep::kNextFile);
      return;
    case IDM_PREV_FILE:
      StepTo(PagingStep::kPrevFile);
      return;
    case IDM_GRID:
      ShowGrid();
      return;
  }
}
