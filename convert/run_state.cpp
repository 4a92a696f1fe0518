// Counting outcomes and holding their lines for the printer.
#include "convert/run_state.h"

#include "convert/signals.h"

std::string Display(const Job& job) {
  return EscapeName(job.input->path);
}

std::string DisplayMember(const Job& job, const MemberPlan& member) {
  const std::string name = EscapeName(member.path.empty() ? member.base : member.path);
  return Display(job) + "/" + (member.within.empty() ? "" : EscapeName(member.within) + "/") + name;
}

void Decide(Plan* plan, Outcome outcome, const std::string& message) {
  plan->action = Action::kDecided;
  plan->outcome = outcome;
  plan->message = message;
}

void Stop(Run* run) {
  run->stop.store(true);
  run->queueWake.notify_all();
}

void StopFromOutside(void* context) {
  Run* run = static_cast<Run*>(context);
  Stop(run);
  { std::lock_guard<std::mutex> hold(run->lock); }
  run->wake.notify_one();
}

void Record(Run* run, size_t job, uint64_t key, Outcome outcome, const std::string& text) {
  bool counted;
  {
    std::lock_guard<std::mutex> hold(run->lock);
    JobState& state = run->states[job];
    const uint32_t member = uint32_t(key >> 32);
    if ((key & kEndingLine) == kEndingLine) {
      counted = !state.faulted;
    } else if (member == 0) {
      counted = !state.firstCounted;
      state.firstCounted = true;
    } else {
      counted = state.counted.insert(member).second;
    }
    if (counted) {
      state.faulted = state.faulted || outcome == Outcome::kSkipped || outcome == Outcome::kFailed;
      state.gaveAny = state.gaveAny || outcome != Outcome::kPassedOver;
    }
    if (!text.empty()) state.lines.push_back(Line{key, text});
  }
  if (!counted) return;
  const size_t count = run->counts[size_t(outcome)].fetch_add(1) + 1;
  if (outcome == Outcome::kConverted) NoteConverted(count);
}

void FinishPart(Run* run, size_t job) {
  if (run->states[job].unfinished.fetch_sub(1) != 1) return;
  const Job& finished = run->jobs[job];
  if (finished.plan.action == Action::kArchive && finished.input->named && !run->stop.load()) {
    bool gaveAny;
    {
      std::lock_guard<std::mutex> hold(run->lock);
      gaveAny = run->states[job].gaveAny;
    }
    // Told after its members' lines, as a named file that holds no screen is.
    if (!gaveAny)
      Record(run, job, UINT64_MAX - 1, Outcome::kSkipped,
             Display(finished) + ": an archive without a screen");
  }
  run->done.fetch_add(1);
  // Taken and dropped so that the wake-up cannot fall between the printer's
  // test and its wait.
  { std::lock_guard<std::mutex> hold(run->lock); }
  run->wake.notify_one();
}
