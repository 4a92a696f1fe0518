// The preview pane's window: its class, its painting and its keys. What it
// shows is read by preview_pages and laid out by preview_layout.
#include "thumbs/preview_pane_win32.h"

#include "core/win32/win32_io.h"
#include "thumbs/preview_layout.h"

namespace {

constexpr wchar_t kPaneClass[] = L"MirnPreviewPane";

void DropDrawn(PreviewPane* pane) {
  if (pane->drawn) DeleteObject(pane->drawn);
  pane->drawn = nullptr;
  pane->drawnSize = ThumbnailSize{0, 0};
}

// The picture at the layout's source size: itself below a whole zoom, which
// GDI repeats, or its area average.
bool MakeDrawn(PreviewPane* pane, ThumbnailSize size) {
  if (pane->drawn && pane->drawnSize.width == size.width && pane->drawnSize.height == size.height)
    return true;
  DropDrawn(pane);
  const BITMAPINFO info = TopDownBitmapInfo(size);
  void* pixels = nullptr;
  HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!made) return false;
  if (!pixels || !DrawThumbnail(pane->shown, size, static_cast<uint32_t*>(pixels))) {
    DeleteObject(made);
    return false;
  }
  pane->drawn = made;
  pane->drawnSize = size;
  return true;
}

void ShowPage(PreviewPane* pane, const uint8_t* body, const FileScreen& screen) {
  Picture scratch;
  RenderShownPicture(body, screen, ReadStoredPalette(), &scratch, &pane->shown);
  DropDrawn(pane);
  if (pane->window) InvalidateRect(pane->window, nullptr, FALSE);
}

// The largest body is too much for a thread's stack: it is held only while a
// page is read.
uint8_t* NewBody() {
  return static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kLargestScreenBody));
}

void StepPane(PreviewPane* pane, int direction) {
  uint8_t* body = NewBody();
  if (!body) return;
  FileScreen screen;
  if (StepPreviewPage(&pane->pages, direction, body, &screen)) ShowPage(pane, body, screen);
  HeapFree(GetProcessHeap(), 0, body);
}

void PaintPane(HWND window, PreviewPane* pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  const PreviewLayout layout =
      LayOutPreview(pane->shown.width, pane->shown.height, client.right, client.bottom);
  if (layout.width > 0 && MakeDrawn(pane, layout.source)) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, pane->drawn);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, layout.left, layout.top, layout.width, layout.height, memory, 0, 0,
               layout.source.width, layout.source.height, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ExcludeClipRect(dc, layout.left, layout.top, layout.left + layout.width,
                    layout.top + layout.height);
  }
  HBRUSH brush =
      CreateSolidBrush(pane->backgroundGiven ? pane->background : GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  EndPaint(window, &ps);
}

LRESULT CALLBACK PaneProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* pane = reinterpret_cast<PreviewPane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!pane) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      PaintPane(window, pane);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      // The zoom and the centring change with the size: all of it is drawn again.
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE || wParam == VK_BACK) {
        StepPane(pane, wParam == VK_SPACE ? kNext : kPrev);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      pane->window = nullptr;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The class lives while a window of it does: a DLL's classes outlive it
// otherwise, naming a procedure that is no longer loaded.
bool RegisterPaneClass() {
  WNDCLASSW paneClass = {};
  paneClass.lpfnWndProc = PaneProcedure;
  paneClass.hInstance = ThisModule();
  paneClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  paneClass.lpszClassName = kPaneClass;
  return RegisterClassW(&paneClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool ReadPaneFirstPage(PreviewPane* pane, IStream* stream) {
  if (!OpenStreamFile(stream, &pane->file)) return false;
  uint8_t* body = NewBody();
  if (!body) return false;
  FileScreen screen;
  // The first page as the thumbnail reads it: a zip's first member by name.
  const bool read = ReadFirstPreviewPage(pane->file.source, pane->file.name, CompareMemberNames,
                                         &pane->pages, body, &screen);
  if (read) ShowPage(pane, body, screen);
  HeapFree(GetProcessHeap(), 0, body);
  return read;
}

bool OpenPaneWindow(PreviewPane* pane, HWND parent, const RECT& rect) {
  if (!RegisterPaneClass()) return false;
  pane->window = CreateWindowExW(0, kPaneClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                 rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent, nullptr, ThisModule(), pane);
  return pane->window != nullptr;
}

void PlacePaneWindow(PreviewPane* pane, HWND parent, const RECT& rect) {
  if (!pane->window) return;
  if (GetParent(pane->window) != parent) SetParent(pane->window, parent);
  SetWindowPos(pane->window, nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetPaneBackground(PreviewPane* pane, COLORREF colour) {
  pane->background = colour;
  pane->backgroundGiven = true;
  if (pane->window) InvalidateRect(pane->window, nullptr, FALSE);
}

void ClosePane(PreviewPane* pane) {
  if (pane->window) DestroyWindow(pane->window);
  pane->window = nullptr;
  // Refused while another handler's window is open.
  UnregisterClassW(kPaneClass, ThisModule());
  ReleasePreviewPages(&pane->pages);
  DropDrawn(pane);
  pane->shown.width = pane->shown.height = 0;
}
