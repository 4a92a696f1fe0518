// The plan: jobs, the outputs they claim, and the clashes between claims.
#include "convert/plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "convert/archive.h"
#include "convert/file_reading.h"
#include "convert/member_limits.h"
#include "core/screen_file.h"

namespace fs = std::filesystem;

namespace {

void PlanArchive(Job* job, const ConvertOptions& options) {
  std::string reason;
  const OpenedArchive reader = OpenArchiveFile(job->input->path, &reason);
  if (!reader) {
    Decide(&job->plan, Outcome::kFailed, Display(*job) + ": damaged archive: " + reason);
    return;
  }
  job->plan.action = Action::kArchive;
  const std::string folder = fs::path(job->input->path).parent_path().string();
  for (;;) {
    MemberPlan member;
    uint64_t size = 0;
    const ArchiveStep step = NextArchiveMember(reader.get(), &member.path, &size, &reason);
    if (step == ArchiveStep::kEnd) break;
    if (step == ArchiveStep::kDamaged) {
      job->damage = reason;
      break;
    }
    member.base = MemberBaseName(member.path, job->input->path);
    if (member.path.empty()) member.path = member.base;  // a bare gzip file's only member
    const bool sizeKnown = size != UINT64_MAX;
    if (member.base.empty() || (sizeKnown && !MayHoldScreen(member.base.c_str(), size))) {
      Decide(&member.plan, Outcome::kPassedOver, std::string());
    } else if (sizeKnown && size > LongestMember()) {
      Decide(&member.plan, Outcome::kFailed,
             DisplayMember(*job, member) + ": larger than any screen or container");
    } else {
      member.plan.target = OutputPathFor(
          (fs::path(folder) / member.base).string(), options.outputDir, options.format,
          options.allScreens && ContainerForName(member.base.c_str()) ? 1 : 0);
    }
    job->members.push_back(std::move(member));
  }
}

void PlanFile(Job* job, const ConvertOptions& options) {
  const InputFile& input = *job->input;
  const std::string who = Display(*job);
  Plan& plan = job->plan;
  if (input.listing) {
    Decide(&plan, Outcome::kFailed, who + ": cannot list: " + ErrorText(input.error));
  } else if (input.error != 0) {
    Decide(&plan, Outcome::kFailed, who + ": cannot read: " + ErrorText(input.error));
  } else if (!input.regular) {
    if (input.named)
      Decide(&plan, Outcome::kSkipped,
             input.folder ? who + ": a folder (-r descends into folders)"
                          : who + ": not a regular file");
    else
      Decide(&plan, Outcome::kPassedOver, std::string());
  } else if (IsArchiveName(input.path)) {
    PlanArchive(job, options);
  } else if (!MayHoldScreen(input.path.c_str(), input.size)) {
    if (input.named)
      Decide(&plan, Outcome::kSkipped,
             who + ": not a screen: " + std::to_string(input.size) + " bytes");
    else
      Decide(&plan, Outcome::kPassedOver, std::string());
  } else {
    // A tape's numbered outputs are known only as it is read; its first claims the name.
    const int number = options.allScreens && ContainerForName(input.path.c_str()) ? 1 : 0;
    plan.target = OutputPathFor(input.path, options.outputDir, options.format, number);
  }
}

struct Claimant {
  size_t job;
  size_t member;  // SIZE_MAX for the input itself
};

// Where several inputs would write one output, the first that really holds a
// screen keeps it and each later one that does is reported; one that holds
// none claims nothing.
void ResolveSharedTargets(Run* run) {
  std::unordered_map<std::string, std::vector<Claimant>> claims;
  for (size_t j = 0; j < run->jobs.size(); ++j) {
    Job& job = run->jobs[j];
    if (job.plan.action == Action::kConvert) claims[job.plan.target].push_back({j, SIZE_MAX});
    for (size_t m = 0; m < job.members.size(); ++m)
      if (job.members[m].plan.action == Action::kConvert)
        claims[job.members[m].plan.target].push_back({j, m});
  }
  for (auto& entry : claims) {
    std::vector<Claimant>& group = entry.second;
    if (group.size() < 2) continue;
    std::sort(group.begin(), group.end(), [](const Claimant& a, const Claimant& b) {
      return a.job != b.job ? a.job < b.job : a.member + 1 < b.member + 1;
    });
    std::string owner;
    for (const Claimant& c : group) {
      Job& job = run->jobs[c.job];
      const bool member = c.member != SIZE_MAX;
      Plan& plan = member ? job.members[c.member].plan : job.plan;
      // Members are judged by name and size: reading them here would inflate
      // the archive twice.
      const bool holds = member || HoldsScreen(job.input->path);
      if (!holds) {
        if (!job.input->named) Decide(&plan, Outcome::kPassedOver, std::string());
        continue;
      }
      const std::string who = member ? DisplayMember(job, job.members[c.member]) : Display(job);
      if (owner.empty()) {
        owner = who;
        continue;
      }
      Decide(&plan, Outcome::kSkipped,
             who + ": " + EscapeName(entry.first) + " is also the output of " + owner);
    }
  }
}

// One file named two ways (a.scr and its whole path) is one input.
std::vector<const InputFile*> DropRepeatedFiles(const std::vector<InputFile>& files) {
  struct IdHash {
    size_t operator()(const std::pair<dev_t, ino_t>& id) const {
      return std::hash<uint64_t>()(uint64_t(id.first) * 0x9e3779b97f4a7c15ull ^
                                   uint64_t(id.second));
    }
  };
  std::unordered_set<std::pair<dev_t, ino_t>, IdHash> seen;
  std::vector<const InputFile*> kept;
  kept.reserve(files.size());
  for (const InputFile& file : files) {
    if (file.error == 0 && !file.listing && file.regular &&
        !seen.insert({file.device, file.inode}).second)
      continue;
    kept.push_back(&file);
  }
  return kept;
}

}  // namespace

void PlanRun(const std::vector<InputFile>& files, Run* run) {
  const std::vector<const InputFile*> inputs = DropRepeatedFiles(files);
  run->jobs.resize(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    run->jobs[i].input = inputs[i];
    PlanFile(&run->jobs[i], *run->options);
  }
  ResolveSharedTargets(run);
}
