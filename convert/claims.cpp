// Where inputs claim one output name (as the file system compares names), a
// screen file keeps it before the screen of a tape, disk, snapshot or archive
// member, and among those alike the first in input order does (folders are
// listed by name). Each later one is named after its whole input name
// ("Game.tap.png", "Game.tap-2.png" for a second screen; under -f scr "x.scr"
// as "x~2.scr"), with "~2", "~3" ... before the extension while that is taken
// too. So every output is kept, and under the same name on every run over the
// same files.
#include "convert/claims.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convert/file_names.h"
#include "convert/file_reading.h"
#include "core/container.h"

namespace {

// A claimant that is the input itself, not one of its members.
constexpr size_t kNoMember = SIZE_MAX;

struct Claimant {
  size_t job;
  size_t member;  // kNoMember for the input itself
  size_t screen;  // which of its targets
  bool container;
  bool numbered;  // its targets are numbered, and move together
};

bool ClaimsBefore(const Claimant& a, const Claimant& b) {
  if (a.container != b.container) return !a.container;
  if (a.job != b.job) return a.job < b.job;
  if (a.member != b.member) return a.member + 1 < b.member + 1;
  return a.screen < b.screen;
}

Plan& PlanOf(Run* run, const Claimant& c) {
  Job& job = run->jobs[c.job];
  return c.member == kNoMember ? job.plan : job.members[c.member].plan;
}

// Names in the order of the file system the outputs go to, where two names
// that it takes for one are one key.
struct OutputNamesBefore {
  bool operator()(const std::string& a, const std::string& b) const {
    return CompareOutputNames(a, b) < 0;
  }
};

}  // namespace

void SettleClaims(Run* run) {
  std::map<std::string, std::vector<Claimant>, OutputNamesBefore> claims;
  const auto claim = [&](size_t j, size_t m, const Plan& plan, const std::string& name) {
    if (plan.targets.empty()) return;
    const bool container =
        ContainerForName(name.c_str() + name.find_last_of(kPathSeparators) + 1) != nullptr;
    for (size_t s = 0; s < plan.targets.size(); ++s)
      claims[plan.targets[s]].push_back({j, m, s, container, plan.numbered});
  };
  for (size_t j = 0; j < run->jobs.size(); ++j) {
    const Job& job = run->jobs[j];
    // Outputs that exist are left, but still keep their name from the others.
    if (job.plan.action != Action::kArchive) claim(j, kNoMember, job.plan, job.input->path);
    for (size_t m = 0; m < job.members.size(); ++m)
      if (job.members[m].plan.action == Action::kConvert)
        claim(j, m, job.members[m].plan, job.members[m].base);
  }
  std::set<std::string, OutputNamesBefore> taken;
  std::vector<Claimant> later;
  for (auto& entry : claims) {
    taken.insert(entry.first);
    std::vector<Claimant>& group = entry.second;
    if (group.size() < 2) continue;
    std::sort(group.begin(), group.end(), ClaimsBefore);
    bool owned = false;
    for (const Claimant& c : group) {
      Job& job = run->jobs[c.job];
      Plan& plan = PlanOf(run, c);
      if (c.member == kNoMember && !c.numbered && !HoldsScreen(job.input->path)) {
        if (!job.input->named) Decide(&plan, Outcome::kPassedOver, std::string());
        continue;
      }
      if (owned) later.push_back(c);
      owned = true;
    }
  }
  // A container's numbered outputs move together, so that they stay side by side.
  std::vector<Claimant> moved;
  for (const Claimant& c : later) {
    if (c.screen != 0 && c.numbered) continue;
    const size_t screens = c.numbered ? PlanOf(run, c).targets.size() : 1;
    for (size_t s = 0; s < screens; ++s)
      moved.push_back({c.job, c.member, screens > 1 ? s : c.screen, c.container, c.numbered});
  }
  for (const Claimant& c : later)
    if (c.screen != 0 && c.numbered &&
        std::none_of(moved.begin(), moved.end(),
                     [&](const Claimant& m) { return m.job == c.job && m.member == c.member; })) {
      for (size_t s = 0; s < PlanOf(run, c).targets.size(); ++s)
        moved.push_back({c.job, c.member, s, c.container, c.numbered});
    }
  std::sort(moved.begin(), moved.end(), ClaimsBefore);
  moved.erase(std::unique(moved.begin(), moved.end(),
                          [](const Claimant& a, const Claimant& b) {
                            return a.job == b.job && a.member == b.member && a.screen == b.screen;
                          }),
              moved.end());
  for (const Claimant& c : moved) {
    Job& job = run->jobs[c.job];
    Plan& plan = PlanOf(run, c);
    const std::string namedAs =
        c.member == kNoMember ? job.input->path : job.members[c.member].base;
    const int number = c.numbered ? int(c.screen) + 1 : 0;
    std::string other;
    for (int attempt = 1;; ++attempt) {
      other = OtherOutputPathFor(plan.targets[c.screen], namedAs, number, attempt);
      if (taken.insert(other).second) break;
    }
    plan.targets[c.screen] = other;
    if (plan.action == Action::kDecided &&
        (plan.outcome == Outcome::kExists || plan.outcome == Outcome::kUpToDate))
      plan.action = Action::kConvert;  // that output was another's
  }
}
