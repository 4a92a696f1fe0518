// The program's entry point.
#include "shell/app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Without a window the process ends here with code 1, skipping StopViewer and its settings save.
  if (!StartViewer(instance, GetCommandLineA())) ExitProcess(1);
  const int code = RunMessageLoop();
  StopViewer();
  ExitProcess(UINT(code));
}
