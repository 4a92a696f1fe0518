// The plan: jobs, the outputs they claim, and the clashes between claims.
//
// Where inputs claim one output name (as the file system compares names), a
// screen file keeps it before the screen of a tape, disk, snapshot or archive
// member, and among those alike the first in input order does (folders are
// listed by name). Each later one is named after its whole input name
// ("Game.tap.png", "Game.tap-2.png" for a second screen; under -f scr "x.scr"
// as "x~2.scr"), with "~2", "~3" ... before the extension while that is taken
// too. So every output is kept, and under the same name on every run over the
// same files.
#include "convert/plan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "convert/archive.h"
#include "convert/file_names.h"
#include "convert/file_reading.h"
#include "convert/member_limits.h"
#include "convert/signals.h"
#include "core/containers/packed_member.h"
#include "core/extension.h"
#include "core/screen_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kNoMember = SIZE_MAX;

// What the plan reads of an input's screens, as a worker converting it finds
// them, where the outputs' names need it: with --all how many a container
// gives, so that every numbered name is claimed, and under -f scr each one's
// own extension. numbered is -1 for one output without a number.
struct Outputs {
  int numbered = -1;
  std::vector<std::string> extensions;  // one a screen found, in order
};

struct FoundScreens {
  bool all;
  std::vector<std::string> extensions;
};

bool TakeScreen(void* context, const ContainerScreen& screen) {
  auto* found = static_cast<FoundScreens*>(context);
  IdentifiedScreen identified;
  if (IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified))
    found->extensions.push_back(ScreenExtension(identified, screen.name));
  return !StopRequested() && (found->all || found->extensions.empty());
}

bool MustRead(const ConvertOptions& options, const char* name) {
  return options.format == OutputFormat::kScr || (options.allScreens && ContainerForName(name));
}

// A gzip file of one screen file (x.scr.gz) is named as that file would be,
// without a number; one of a tape, disk or snapshot numbers its screens.
bool HoldsOneScreenFile(const char* name, size_t screens) {
  if (!IsGzipName(name) || screens != 1) return false;
  std::string inner = name;
  inner.resize(inner.size() - std::strlen(ExtensionOf(name)) - 1);
  return !ContainerForName(inner.c_str());
}

// The outputs of bytes called name, read only when MustRead. A container
// without a screen gives none with --all; one that is a screen by its size
// (6,912 bytes called x.tap) gives one output, unnumbered, as without --all.
Outputs OutputsOf(const ByteSource& source, const char* name, const ConvertOptions& options) {
  Outputs outputs;
  const ContainerFormat* container = ContainerForName(name);
  const bool counted = options.allScreens && container;
  FoundScreens found = {options.allScreens, {}};
  if (container) ListContainer(*container, source, name, TakeScreen, &found, nullptr);
  if (found.extensions.empty()) {
    IdentifiedScreen screen;
    if (IdentifyScreen(source, name, &screen))
      outputs.extensions.push_back(ScreenExtension(screen, name));
    else if (counted)
      outputs.numbered = 0;
    return outputs;
  }
  outputs.extensions = std::move(found.extensions);
  if (counted && !HoldsOneScreenFile(name, outputs.extensions.size()))
    outputs.numbered = int(outputs.extensions.size());
  return outputs;
}

Outputs FileOutputs(const InputFile& input, const ConvertOptions& options) {
  const char* name = input.path.c_str();
  Outputs outputs;
  if (!MustRead(options, name)) return outputs;
  if (options.allScreens && ContainerForName(name)) outputs.numbered = 0;
  OpenedInput file;
  if (OpenInput(input.path, &file) != 0) return outputs;
  if (file.facts.regular) outputs = OutputsOf({file.facts.size, ReadInputAt, &file}, name, options);
  CloseInput(&file);
  return outputs;
}

// One output per screen: the first screen's, or with --all each one numbered.
void SetTargets(const std::string& namedAs, const ConvertOptions& options,
                const std::string& subfolder, const Outputs& outputs, Plan* plan) {
  const auto extension = [&](size_t i) {
    return options.format == OutputFormat::kScr && i < outputs.extensions.size()
               ? outputs.extensions[i]
               : std::string();
  };
  plan->numbered = outputs.numbered > 0;
  if (outputs.numbered < 0) {
    plan->targets = {
        OutputPathFor(namedAs, options.outputDir, options.format, 0, subfolder, extension(0))};
    return;
  }
  plan->targets.clear();
  for (int n = 1; n <= outputs.numbered; ++n)
    plan->targets.push_back(OutputPathFor(namedAs, options.outputDir, options.format, n, subfolder,
                                          extension(size_t(n - 1))));
}

void PlanMember(const Job& job, const ConvertOptions& options, ArchiveReader* reader,
                MemberPlan* member) {
  const std::string folder = fs::u8path(job.input->path).parent_path().u8string();
  const bool sizeKnown = member->size != UINT64_MAX;
  const char* base = member->base.c_str();
  if (!member->base.empty() && sizeKnown && member->size > MemberLimit(base) &&
      IsNamedAsScreenOrContainer(base)) {
    Decide(&member->plan, Outcome::kFailed,
           DisplayMember(job, *member) + ": " + TooLargeText(base, member->size));
    return;
  }
  // Which members may give screens is the viewer's rule for a zip's; archives
  // inside archives are read apart (PlanNestedArchive), and a gzip file is the
  // one such archive that is read here besides.
  const bool mayHold = IsGzipName(base) ? MayHoldScreen(base, member->size)
                                        : MayHoldPackedScreen(base, member->size, true);
  if (member->base.empty() || (sizeKnown && !mayHold)) {
    Decide(&member->plan, Outcome::kPassedOver, std::string());
    return;
  }
  const std::string namedAs = (fs::u8path(folder) / fs::u8path(member->base)).u8string();
  Outputs outputs;
  if (MustRead(options, base)) {
    // Its screens are read here once more than the workers read them: only
    // so can every name be claimed.
    if (options.allScreens && ContainerForName(base)) outputs.numbered = 0;
    std::vector<uint8_t> bytes;
    std::string reason;
    if (ReadArchiveMember(reader, size_t(MemberLimit(base)), member->size, &bytes, &reason) ==
        MemberData::kRead) {
      MemoryBytes memory = {bytes.data(), bytes.size()};
      outputs = OutputsOf(MemorySource(&memory), base, options);
    }
  }
  SetTargets(namedAs, options, job.input->subfolder, outputs, &member->plan);
}

// The name an inner member is told by: the archive member that holds it.
std::string NameOf(const MemberPlan& member) {
  return member.path.empty() ? member.base : member.path;
}

// An archive inside the archive: read whole from memory, its members are
// planned as the outer archive's are and follow it in the job's list. An
// archive inside that one is told by name and not read.
void PlanNestedArchive(Job* job, const ConvertOptions& options, ArchiveReader* outer,
                       const std::atomic<bool>* stop, MemberPlan member) {
  const std::string who = DisplayMember(*job, member);
  std::vector<uint8_t> bytes;
  std::string reason;
  const MemberData data =
      ReadArchiveMember(outer, size_t(kLargestNestedArchive), member.size, &bytes, &reason);
  OpenedArchive reader;
  if (data == MemberData::kRead)
    reader = OpenArchiveMemory(bytes.data(), bytes.size(), member.base, &reason, stop);
  if (!reader) {
    Decide(&member.plan, Outcome::kFailed,
           who + ": " +
               (data == MemberData::kTooLarge ? "an archive inside an archive, too large to read"
                                              : reason));
    job->members.push_back(std::move(member));
    return;
  }
  member.plan.action = Action::kArchive;
  const size_t at = job->members.size();
  job->members.push_back(std::move(member));
  while (!StopRequested()) {
    MemberPlan inner;
    inner.within = NameOf(job->members[at]);
    const ArchiveStep step = NextArchiveMember(reader.get(), &inner.path, &inner.size, &reason);
    if (step == ArchiveStep::kEnd) break;
    if (step == ArchiveStep::kDamaged) {
      job->members[at].damage = reason;
      break;
    }
    inner.base = MemberBaseName(inner.path, job->members[at].base);
    if (IsPackedName(inner.base))
      Decide(&inner.plan, Outcome::kSkipped,
             DisplayMember(*job, inner) + ": an archive two levels down, not read");
    else
      PlanMember(*job, options, reader.get(), &inner);
    job->members.push_back(std::move(inner));
  }
}

void PlanArchive(Job* job, const ConvertOptions& options, const std::atomic<bool>* stop) {
  std::string reason;
  const OpenedArchive reader = OpenArchiveFile(job->input->path, &reason, stop);
  if (!reader) {
    Decide(&job->plan, Outcome::kFailed, Display(*job) + ": " + reason);
    return;
  }
  job->plan.action = Action::kArchive;
  while (!StopRequested()) {
    MemberPlan member;
    const ArchiveStep step = NextArchiveMember(reader.get(), &member.path, &member.size, &reason);
    if (step == ArchiveStep::kEnd) break;
    if (step == ArchiveStep::kDamaged) {
      job->damage = reason;
      break;
    }
    member.base = MemberBaseName(member.path, job->input->path);
    if (IsArchiveName(member.base)) {
      PlanNestedArchive(job, options, reader.get(), stop, std::move(member));
      continue;
    }
    PlanMember(*job, options, reader.get(), &member);
    job->members.push_back(std::move(member));
  }
}

// A screen named like its own output (shot.png in, shot.png out) is never its
// own output's victim; and without --force an output that exists is left, and
// with --update one newer than its input.
void PlanExisting(const Job& job, const ConvertOptions& options, Plan* plan) {
  const InputFile& input = *job.input;
  if (plan->targets.size() != 1) return;
  FileFacts existing;
  if (!LookUpName(plan->targets[0], &existing)) return;
  if (existing.device == input.device && existing.inode == input.inode) {
    Decide(plan, Outcome::kSkipped,
           Display(job) + ": is its own output " + EscapeName(plan->targets[0]));
    return;
  }
  if (options.force || !existing.regular) return;
  const int64_t made = existing.modified;
  if (!options.update)
    Decide(plan, Outcome::kExists, std::string());
  else if (made >= input.modified)
    Decide(plan, Outcome::kUpToDate, std::string());
}

void PlanFile(Job* job, const ConvertOptions& options, const std::atomic<bool>* stop) {
  const InputFile& input = *job->input;
  // The name alone says what a file may be: its folders need not be read
  // again at each question, for each of thousands of files.
  const char* name = input.path.c_str() + input.path.find_last_of(kPathSeparators) + 1;
  const auto who = [job] { return Display(*job); };
  Plan& plan = job->plan;
  if (input.unmatched) {
    Decide(&plan, Outcome::kFailed, "mirn-convert: no file matches " + who());
  } else if (input.listing) {
    Decide(&plan, Outcome::kFailed, who() + ": cannot list: " + ErrorText(input.error));
  } else if (input.error != 0) {
    Decide(&plan, Outcome::kFailed, who() + ": cannot read: " + ErrorText(input.error));
  } else if (!input.regular) {
    if (input.named)
      Decide(&plan, Outcome::kSkipped,
             input.folder ? who() + ": a folder (-r descends into folders)"
                          : who() + ": not a regular file");
    else
      Decide(&plan, Outcome::kPassedOver, std::string());
  } else if (IsArchiveName(name)) {
    PlanArchive(job, options, stop);
  } else if (input.size > FileLimit(name) && IsNamedAsScreenOrContainer(name)) {
    Decide(&plan, Outcome::kFailed, who() + ": " + TooLargeText(name, input.size));
  } else if (!MayHoldScreen(name, input.size)) {
    if (input.named)
      Decide(&plan, Outcome::kSkipped,
             who() + ": not a screen: " + std::to_string(input.size) + " bytes");
    else
      Decide(&plan, Outcome::kPassedOver, std::string());
  } else {
    SetTargets(input.path, options, input.subfolder, FileOutputs(input, options), &plan);
    PlanExisting(*job, options, &plan);
  }
}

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

// Settles every name claimed more than once, by the rule above. An input that
// shares a name but holds no screen claims nothing: it is read here to know.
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

// One file named two ways (a.scr and its whole path) is one input; one file
// under two names (a hard link, a symbolic link met under -r) is converted
// under its first and the other name is told.
void PlanRepeatedFiles(Run* run) {
  struct IdHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& id) const {
      return std::hash<uint64_t>()(uint64_t(id.first) * 0x9e3779b97f4a7c15ull ^
                                   uint64_t(id.second));
    }
  };
  std::unordered_map<std::pair<uint64_t, uint64_t>, size_t, IdHash> first;
  for (size_t j = 0; j < run->jobs.size(); ++j) {
    Job& job = run->jobs[j];
    const InputFile& file = *job.input;
    if (file.error != 0 || file.listing || !file.regular) continue;
    const auto found = first.emplace(std::make_pair(file.device, file.inode), j);
    if (found.second) continue;
    const Job& earlier = run->jobs[found.first->second];
    Decide(&job.plan, Outcome::kSameFile,
           Display(job) + ": the same file as " + Display(earlier) + ", converted once");
  }
}

// The path from the root, without "." and ".." parts or doubled slashes; the
// paths a listing makes have none, and are only joined to here.
std::string AbsoluteName(const fs::path& here, const std::string& path) {
  const bool plain = path.find("//") == std::string::npos &&
                     path.find("/./") == std::string::npos &&
                     path.find("/../") == std::string::npos && path.compare(0, 2, "./") != 0 &&
                     path.compare(0, 3, "../") != 0 && path != "." && path != ".." &&
                     (path.size() < 2 || path.compare(path.size() - 2, 2, "/.") != 0) &&
                     (path.size() < 3 || path.compare(path.size() - 3, 3, "/..") != 0) &&
                     path.find_first_of("\\:") == std::string::npos;  // no drive, no backslash
  if (plain && !path.empty() && path[0] == '/') return path;
  if (plain) return here.u8string() + "/" + path;
  const fs::path p = fs::u8path(path);
  return (p.is_absolute() ? p : here / p).lexically_normal().u8string();
}

std::vector<const InputFile*> DropRepeatedNames(const std::vector<InputFile>& files) {
  std::unordered_set<std::string> seen;
  std::vector<const InputFile*> kept;
  kept.reserve(files.size());
  // Asked once: fs::absolute would ask the system for it at every file.
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  for (const InputFile& file : files) {
    if (file.regular && !file.listing && !seen.insert(AbsoluteName(here, file.path)).second)
      continue;
    kept.push_back(&file);
  }
  return kept;
}

// Files are planned side by side, by as many threads as the run has workers:
// each file the plan reads (its form under -f scr, a container's count with
// --all) or whose output it looks up waits on the system, and under Wine on
// its server. Archives are planned one at a time, in input order, since each
// holds a member's bytes in memory while it is read.
void PlanJobs(Run* run) {
  std::vector<size_t> files, archives;
  for (size_t i = 0; i < run->jobs.size(); ++i)
    if (run->jobs[i].plan.action != Action::kDecided)
      (IsArchiveName(run->jobs[i].input->path) ? archives : files).push_back(i);
  std::atomic<size_t> next{0};
  const auto planFiles = [&] {
    for (size_t n; !StopRequested() && (n = next.fetch_add(1)) < files.size();)
      PlanFile(&run->jobs[files[n]], *run->options, &run->stop);
  };
  const size_t threads =
      std::min(files.size(), size_t(std::clamp(run->options->jobs, 1, kMaxJobs)));
  std::vector<std::thread> planners;
  for (size_t t = 1; t < threads; ++t) planners.emplace_back(planFiles);
  planFiles();
  for (std::thread& planner : planners) planner.join();
  for (size_t index : archives) {
    if (StopRequested()) return;
    PlanFile(&run->jobs[index], *run->options, &run->stop);
  }
}

}  // namespace

void PlanRun(const std::vector<InputFile>& files, Run* run) {
  const std::vector<const InputFile*> inputs = DropRepeatedNames(files);
  run->jobs.resize(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) run->jobs[i].input = inputs[i];
  PlanRepeatedFiles(run);
  PlanJobs(run);
  if (StopRequested()) return;
  SettleClaims(run);
}
