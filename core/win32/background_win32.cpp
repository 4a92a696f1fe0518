// The listing thread: work that would keep the window from answering (a folder
// of 200,000 names, a zip's index) done below normal priority, one job at a
// time in the order given, each result posted back to the window that asked.
#include "core/win32/win32_io.h"

namespace {

struct JobQueue {
  CRITICAL_SECTION lock;
  HANDLE ready;  // set while jobs wait
  HANDLE thread;
  BackgroundJob *first, *last;
};

JobQueue gJobs;

BackgroundJob* TakeJob() {
  EnterCriticalSection(&gJobs.lock);
  BackgroundJob* job = gJobs.first;
  if (job) gJobs.first = job->next;
  if (!gJobs.first) {
    gJobs.last = nullptr;
    ResetEvent(gJobs.ready);
  }
  LeaveCriticalSection(&gJobs.lock);
  return job;
}

DWORD WINAPI RunJobs(void*) {
  for (;;) {
    WaitForSingleObject(gJobs.ready, INFINITE);
    while (BackgroundJob* job = TakeJob()) {
      if (!IsJobCancelled(job)) job->run(job);
      // The window frees the job when this arrives; a window already gone never
      // does, and the process is ending then anyway.
      if (!PostMessageW(job->window, job->message, 0, reinterpret_cast<LPARAM>(job)))
        InterlockedExchange(&job->lost, 1);
    }
  }
}

bool StartJobThread() {
  if (gJobs.thread) return true;
  InitializeCriticalSection(&gJobs.lock);
  gJobs.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!gJobs.ready) return false;
  gJobs.thread = CreateThread(nullptr, 0, RunJobs, nullptr, 0, nullptr);
  if (!gJobs.thread) {
    CloseHandle(gJobs.ready);
    gJobs.ready = nullptr;
    DeleteCriticalSection(&gJobs.lock);
    return false;
  }
  SetThreadPriority(gJobs.thread, THREAD_PRIORITY_BELOW_NORMAL);
  return true;
}

}  // namespace

bool StartBackgroundJob(BackgroundJob* job, HWND window, UINT message) {
  if (!StartJobThread()) return false;
  job->window = window;
  job->message = message;
  job->cancelled = 0;
  job->lost = 0;
  job->next = nullptr;
  EnterCriticalSection(&gJobs.lock);
  if (gJobs.last) {
    gJobs.last->next = job;
  } else {
    gJobs.first = job;
  }
  gJobs.last = job;
  SetEvent(gJobs.ready);
  LeaveCriticalSection(&gJobs.lock);
  return true;
}

void CancelBackgroundJob(BackgroundJob* job) {
  InterlockedExchange(&job->cancelled, 1);
}

bool IsJobCancelled(BackgroundJob* job) {
  return InterlockedCompareExchange(&job->cancelled, 0, 0) != 0;
}

void FinishBackgroundJob(BackgroundJob* job) {
  job->done(job);
}
