// A stop asked for, by either system's watch or by the run itself: the first
// signal's number, and the one listener it must reach.
#include <atomic>
#include <mutex>

#include "convert/signals.h"

namespace {

struct StopRequest {
  std::atomic<bool> requested{false};
  std::atomic<int> signal{0};
  // The listener is called, replaced and cleared only under its lock.
  std::mutex listenerLock;
  StopListener listener = nullptr;
  void* listenerContext = nullptr;
};

StopRequest& TheRequest() {
  static StopRequest request;
  return request;
}

}  // namespace

void RequestStop(int signal) {
  StopRequest& request = TheRequest();
  int none = 0;
  request.signal.compare_exchange_strong(none, signal);
  // The listener is told first: whoever waits for the request may then count
  // on the run stopping.
  std::lock_guard<std::mutex> hold(request.listenerLock);
  if (request.listener) request.listener(request.listenerContext);
  request.requested.store(true);
}

int StopSignal() {
  return TheRequest().signal.load();
}

bool StopRequested() {
  return TheRequest().requested.load();
}

void ListenForStop(StopListener listener, void* context) {
  StopRequest& request = TheRequest();
  std::lock_guard<std::mutex> hold(request.listenerLock);
  request.listener = listener;
  request.listenerContext = context;
  if (listener && request.requested.load()) listener(context);
}
