// The program's entry point.
#include "core/win32/win32_io.h"
#include "shell/app.h"

namespace {

// The command line in UTF-8, as long as the system lets one be.
char gCommandLine[kPathBytes];

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The ANSI command line has lost every character outside the code page.
  if (!NarrowText(GetCommandLineW(), gCommandLine, sizeof gCommandLine)) gCommandLine[0] = 0;
  if (!StartViewer(instance, gCommandLine)) ExitProcess(1);
  const int code = RunMessageLoop();
  StopViewer();
  ExitProcess(UINT(code));
}
