// The least a Win32 program can do to show a picture: one class, one popup window
// of the viewer's size and styles, filled with one colour on every WM_PAINT. The
// start-up benchmark holds the viewer's start-up time against this program's.
// Closing the window (WM_CLOSE) ends it.
#include <windows.h>

namespace {

constexpr char kClass[] = "mirn_bare_window";
// Pure red survives every display depth unchanged, so the benchmark can look for it.
constexpr COLORREF kFill = RGB(255, 0, 0);

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      HBRUSH brush = CreateSolidBrush(kFill);
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.lpszClassName = kClass;
  if (!RegisterClassA(&wc)) return 1;
  // Where and how the viewer opens with its default settings: a 3-pixel frame
  // around a 256 x 192 client area.
  HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW, kClass, "bare window",
                                WS_POPUP | WS_VISIBLE, 500, 100, 262, 198, nullptr, nullptr,
                                instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return int(msg.wParam);
}
