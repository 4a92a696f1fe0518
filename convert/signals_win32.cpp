// The console's stop events: Ctrl+C, Ctrl+Break, and the console window closed
// or the session ending. Windows runs the handler on a thread of its own, which
// tells the run; the workers stop between files, so that a stopped run leaves
// only whole outputs. For a closed window the system ends the process when the
// handler returns, so the handler waits there for the run to have cleaned up.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "convert/console.h"
#include "convert/signals.h"
#include "convert/system_win32.h"

namespace {

// A pipe whose reader has gone stops the run as a failure; Windows has no
// signal for it.
constexpr int kClosedPipe = 13;
constexpr int kClosedPipeStatus = 1;
// The system ends a process whose console closes 5 s after telling it.
constexpr DWORD kCloseWaitMs = 4500;
constexpr int kTestStopWaitMs = 5000;

struct Watch {
  std::mutex lock;  // over starting and finishing
  int users = 0;
  HANDLE finished = nullptr;  // set once the run has cleaned up
  size_t testAfter = 0;
  int testSignal = SIGINT;
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

BOOL WINAPI TakeConsoleEvent(DWORD event) {
  Watch& watch = TheWatch();
  switch (event) {
    case CTRL_C_EVENT:
      RequestStop(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      RequestStop(SIGBREAK);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RequestStop(SIGTERM);
      WaitForSingleObject(watch.finished, kCloseWaitMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

const char kStopStatusHelp[] =
    "(Ctrl+C, Ctrl+Break or a closed console window: 0xC000013A, as for any console program)";

void StopForClosedPipe() {
  RequestStop(kClosedPipe);
}

int StopStatus() {
  return StopSignal() == kClosedPipe ? kClosedPipeStatus : int(STATUS_CONTROL_C_EXIT);
}

void StartSignalWatch() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> hold(watch.lock);
  if (watch.users++ > 0) return;
  if (!watch.finished) watch.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(watch.finished);
  // A program started in a process group of its own begins with Ctrl+C
  // ignored; the run heeds it all the same.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(TakeConsoleEvent, TRUE);
}

void FinishSignalWatch() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> hold(watch.lock);
  if (--watch.users > 0) return;
  // From here on an event ends the process at once, as it does any program;
  // nothing of the run is left to clean up.
  SetConsoleCtrlHandler(TakeConsoleEvent, FALSE);
  SetEvent(watch.finished);
}

void EndBySignal(int signal) {
  std::fflush(stdout);
  std::fflush(stderr);
  RestoreConsole();
  ExitProcess(signal == kClosedPipe ? UINT(kClosedPipeStatus) : UINT(STATUS_CONTROL_C_EXIT));
}

void ArmTestStop(size_t afterConverted, int signal) {
  TheWatch().testAfter = afterConverted;
  TheWatch().testSignal = signal;
}

// The test's stop comes as the console's Ctrl+Break to this process's group.
void NoteConverted(size_t converted) {
  Watch& watch = TheWatch();
  if (watch.testAfter == 0 || converted != watch.testAfter) return;
  GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, GetCurrentProcessId());
  for (int waited = 0; !StopRequested() && waited < kTestStopWaitMs; ++waited) Sleep(1);
}
