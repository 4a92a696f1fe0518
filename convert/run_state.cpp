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
  const size_t count = run->counts[size_t(outcome)].fetch_add(1) + 1;
  if (!text.empty()) {
    std::lock_guard<std::mutex> hold(run->lock);
    run->states[job].lines.push_back(Line{key, text});
  }
  if (outcome == Outcome::kConverted) NoteConverted(count);
}

void FinishPart(Run* run, size_t job) {
  if (run->states[job].unfinished.fetch_sub(1) != 1) return;
  run->done.fetch_add(1);
  // Taken and dropped so that the wake-up cannot fall between the printer's
  // test and its wait.
  { std::lock_guard<std::mutex> hold(run->lock); }
  run->wake.notify_one();
}
