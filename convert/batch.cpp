// A run: the plan made first decides what each input is and which output it
// claims; then each worker takes the next input from a shared index, so the
// order in which files finish depends on the machine, but what each becomes
// does not; messages are held back and printed in input order.
#include "convert/batch.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "convert/console.h"
#include "convert/encoders.h"
#include "convert/output_file.h"
#include "convert/plan.h"
#include "convert/progress.h"
#include "convert/signals.h"
#include "convert/workers.h"

namespace {

// The archive members held in memory at once, queued or being converted:
// enough to keep the workers busy while an archive is read, and with the one
// member past the bound and libarchive's own buffers, within 64 MB.
constexpr size_t kHeldMemberBytes = size_t(24) << 20;

}  // namespace

int RunBatch(const std::vector<InputFile>& files, const ConvertOptions& options) {
  const Clock::time_point start = Clock::now();
  StartSignalWatch();
  PrepareOutputs();

  Run run;
  run.options = &options;
  ListenForStop(StopFromOutside, &run);
  PlanRun(files, &run);
  if (StopRequested()) {
    // Stopped while planning: nothing was written, and nothing is told.
    ListenForStop(nullptr, nullptr);
    FinishSignalWatch();
    return StopStatus();
  }

  const size_t total = run.jobs.size();
  std::vector<JobState> states(total);
  run.states.swap(states);
  for (size_t i = 0; i < total; ++i) {
    const Job& job = run.jobs[i];
    if (job.plan.action == Action::kDecided) {
      Record(&run, i, 0, job.plan.outcome, job.plan.message);
      FinishPart(&run, i);
    } else {
      run.work.push_back(i);
    }
  }

  bool folderFailed = false;
  if (!options.outputDir.empty() && !run.work.empty()) {
    const std::string error = MakeFolders(options.outputDir);
    if (!error.empty()) {
      WriteErrorText("mirn-convert: cannot make " + EscapeName(options.outputDir) + ": " + error +
                     "\n");
      folderFailed = true;
    }
  }

  // No more workers than inputs, unless an archive's members keep them busy.
  for (size_t index : run.work) run.archivesLeft += run.jobs[index].plan.action == Action::kArchive;
  const size_t asked = size_t(std::clamp(options.jobs, 1, kMaxJobs));
  const size_t workers =
      folderFailed
          ? 0
          : std::max<size_t>(1, run.archivesLeft > 0 ? asked : std::min(asked, run.work.size()));
  run.memberByteLimit = kHeldMemberBytes;
  std::vector<std::thread> pool;
  if (!run.work.empty())
    for (size_t w = 0; w < workers; ++w) pool.emplace_back(Work, &run);

  Printer printer = {&run, start, !options.quiet && ErrorsGoToTerminal()};
  if (!folderFailed) PrintWhileRunning(&printer);
  for (std::thread& t : pool) t.join();
  PrintTheRest(&printer);
  if (const size_t undelayed = GifsWithoutDelays())
    WriteErrorText("mirn-convert: " + std::to_string(undelayed) +
                   (undelayed == 1 ? " animated GIF was" : " animated GIFs were") +
                   " written without its frames' delays: this system's GIF encoder would not "
                   "set them\n");

  ListenForStop(nullptr, nullptr);
  FinishSignalWatch();
  if (StopSignal() != 0) return StopStatus();
  if (folderFailed) return 1;

  if (!options.quiet)
    PrintSummary(run, std::chrono::duration<double>(Clock::now() - start).count());
  const size_t skipped = run.counts[size_t(Outcome::kSkipped)].load();
  const size_t failed = run.counts[size_t(Outcome::kFailed)].load();
  return skipped + failed == 0 ? 0 : 1;
}
