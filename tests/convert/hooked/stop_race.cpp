// A stop asked for while the run it reaches ends: the signal thread's side
// (RequestStop) runs over and over against runs made, listened to, let go and
// destroyed, as RunBatch does with each run. Built with the address sanitizer,
// a stop that reached a run after its end is a use after free, which ends this
// program; a clean exit is 0, with the number of rounds on stdout.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "convert/run_state.h"
#include "convert/signals.h"

namespace {

// Enough that the old order (the run loaded, then stopped with nothing to keep
// it alive) was caught every time on a machine of 15 cores.
constexpr int kRounds = 300000;
constexpr int kAskers = 2;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : kRounds;
  std::atomic<bool> done{false};
  std::vector<std::thread> askers;
  for (int i = 0; i < kAskers; ++i)
    askers.emplace_back([&done] {
      while (!done.load()) RequestStop(SIGINT);
    });
  for (int round = 0; round < rounds; ++round) {
    auto run = std::make_unique<Run>();
    ListenForStop(StopFromOutside, run.get());
    std::this_thread::yield();
    ListenForStop(nullptr, nullptr);
    run.reset();
  }
  done.store(true);
  for (std::thread& asker : askers) asker.join();
  std::printf("%d rounds\n", rounds);
  return 0;
}
