// The stop signals, waited for by a thread of their own.
#include "convert/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "convert/options.h"

namespace {

// The signals that stop a run; the last one only wakes the waiting thread at the end.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFinishedSignal = SIGUSR2;
constexpr int kTestStopWaitMs = 5000;

struct Watch {
  std::mutex lock;  // over starting and finishing
  int users = 0;
  sigset_t signals;
  sigset_t previousMask;
  struct sigaction previousPipe;
  std::thread waiter;
  std::atomic<bool> finished{false};
  size_t testAfter = 0;
  int testSignal = SIGINT;
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

// The stop signals a run waits for: each one not ignored when the run began,
// since a run under nohup must go on ignoring hang-ups.
sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, s);
  }
  sigaddset(&set, kFinishedSignal);
  return set;
}

void WaitForSignals(Watch* watch) {
  for (;;) {
    int signal = 0;
    if (sigwait(&watch->signals, &signal) != 0) continue;
    if (signal == kFinishedSignal) {
      if (watch->finished.load()) return;
      continue;
    }
    RequestStop(signal);
  }
}

}  // namespace

const char kStopStatusHelp[] = "(a shell gives 128 + its number, 130 for Ctrl-C)";

void StopForClosedPipe() {
  RequestStop(SIGPIPE);
}

int StopStatus() {
  return kSignalStatusBase + StopSignal();
}

void StartSignalWatch() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> hold(watch.lock);
  if (watch.users++ > 0) return;
  watch.signals = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &watch.signals, &watch.previousMask);
  // A closed pipe is seen as EPIPE where the run writes, and stops it there.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &watch.previousPipe);
  watch.finished.store(false);
  watch.waiter = std::thread(WaitForSignals, &watch);
}

void FinishSignalWatch() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> hold(watch.lock);
  if (--watch.users > 0) return;
  watch.finished.store(true);
  pthread_kill(watch.waiter.native_handle(), kFinishedSignal);
  watch.waiter.join();
  pthread_sigmask(SIG_SETMASK, &watch.previousMask, nullptr);
  sigaction(SIGPIPE, &watch.previousPipe, nullptr);
}

void EndBySignal(int signal) {
  std::fflush(stdout);
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

void ArmTestStop(size_t afterConverted, int signal) {
  TheWatch().testAfter = afterConverted;
  TheWatch().testSignal = signal;
}

// The outputs of a stopped test run are then those up to here and those of
// files already begun.
void NoteConverted(size_t converted) {
  Watch& watch = TheWatch();
  if (watch.testAfter == 0 || converted != watch.testAfter) return;
  kill(getpid(), watch.testSignal);
  if (!sigismember(&watch.signals, watch.testSignal)) return;
  for (int waited = 0; !StopRequested() && waited < kTestStopWaitMs; ++waited) usleep(1000);
}
