// The plan: jobs, the outputs they claim, and the clashes between claims.
//
// Where inputs claim one output name (letters compared without their case), a
// screen file keeps it before the screen of a tape, disk, snapshot or archive
// member, and among those alike the first in input order does (folders are
// listed by name). Each later one is named after its whole input name
// ("Game.tap.png", "Game.tap-2.png" for a second screen), with "~2", "~3" ...
// before the extension while that is taken too. So every output is kept, and
// under the same name on every run over the same files.
#include "convert/plan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "convert/archive.h"
#include "convert/existing_outputs.h"
#include "convert/file_reading.h"
#include "convert/member_limits.h"
#include "convert/signals.h"
#include "core/containers/packed_member.h"
#include "core/screen_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kNoMember = SIZE_MAX;

bool CountScreen(void* context, const ContainerScreen& screen) {
  IdentifiedScreen identified;
  if (IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified))
    ++*static_cast<int*>(context);
  return !StopRequested();
}

// The screens a container gives, counted as a worker walking it finds them.
int CountContainerScreens(const ContainerFormat& format, const ByteSource& source,
                          const char* name) {
  int count = 0;
  ListContainer(format, source, name, CountScreen, &count, nullptr);
  return count;
}

// A file named as a container that gives none of its screens but is a screen
// by its size (6,912 bytes called x.tap) has its one output unnumbered, as
// without --all: -1.
int CountOrScreen(const ContainerFormat& format, const ByteSource& source, const char* name) {
  const int count = CountContainerScreens(format, source, name);
  IdentifiedScreen screen;
  return count == 0 && IdentifyScreen(source, name, &screen) ? -1 : count;
}

int CountFileScreens(const ContainerFormat& format, const InputFile& input) {
  OpenedInput file;
  if (OpenInput(input.path, &file) != 0) return 0;
  int count = 0;
  if (file.facts.regular)
    count = CountOrScreen(format, {file.facts.size, ReadInputAt, &file}, input.path.c_str());
  CloseInput(&file);
  return count;
}

// One output per screen: the first screen's, or with --all each one numbered.
std::vector<std::string> TargetsFor(const std::string& namedAs, const ConvertOptions& options,
                                    const std::string& subfolder, int numbered) {
  if (numbered < 0)
    return {OutputPathFor(namedAs, options.outputDir, options.format, 0, subfolder)};
  std::vector<std::string> targets;
  for (int n = 1; n <= numbered; ++n)
    targets.push_back(OutputPathFor(namedAs, options.outputDir, options.format, n, subfolder));
  return targets;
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
  const ContainerFormat* container = ContainerForName(base);
  int numbered = -1;
  if (options.allScreens && container) {
    // Its screens are counted from its bytes, read here once more than the
    // workers read them: only so can every numbered name be claimed.
    std::vector<uint8_t> bytes;
    std::string reason;
    numbered = 0;
    if (ReadArchiveMember(reader, size_t(MemberLimit(base)), member->size, &bytes, &reason) ==
        MemberData::kRead) {
      MemoryBytes memory = {bytes.data(), bytes.size()};
      numbered = CountOrScreen(*container, MemorySource(&memory), base);
    }
  }
  member->plan.targets = TargetsFor(namedAs, options, job.input->subfolder, numbered);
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
void PlanExisting(const Job& job, const ConvertOptions& options, ExistingOutputs* outputs,
                  Plan* plan) {
  const InputFile& input = *job.input;
  if (plan->targets.size() != 1) return;
  FileFacts existing;
  if (!LookUpOutput(input, plan->targets[0], options.outputDir.empty(), outputs, &existing)) return;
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

void PlanFile(Job* job, const ConvertOptions& options, const std::atomic<bool>* stop,
              ExistingOutputs* outputs) {
  const InputFile& input = *job->input;
  // The name alone says what a file may be: its folders need not be read
  // again at each question, for each of thousands of files.
  const char* name = input.path.c_str() + NameStartOf(input.path);
  const ContainerFormat* container = ContainerForName(name);
  const auto who = [job] { return Display(*job); };
  Plan& plan = job->plan;
  if (input.listing) {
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
  } else if (input.size > KindLimit(container) && IsNamedAsScreenOrContainer(name)) {
    Decide(&plan, Outcome::kFailed, who() + ": " + TooLargeText(name, input.size));
  } else if (!MayHoldScreen(name, input.size)) {
    if (input.named)
      Decide(&plan, Outcome::kSkipped,
             who() + ": not a screen: " + std::to_string(input.size) + " bytes");
    else
      Decide(&plan, Outcome::kPassedOver, std::string());
  } else {
    const int numbered = options.allScreens && container ? CountFileScreens(*container, input) : -1;
    plan.targets = TargetsFor(input.path, options, input.subfolder, numbered);
    PlanExisting(*job, options, outputs, &plan);
  }
}

struct Claimant {
  size_t job;
  size_t member;  // kNoMember for the input itself
  size_t screen;  // which of its targets
  bool container;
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

// Settles every name claimed more than once, by the rule above. An input that
// shares a name but holds no screen claims nothing: it is read here to know.
void SettleClaims(Run* run) {
  std::unordered_map<std::string, std::vector<Claimant>> claims;
  const auto claim = [&](size_t j, size_t m, const Plan& plan, const std::string& name) {
    if (plan.targets.empty()) return;
    const bool container =
        ContainerForName(name.c_str() + name.find_last_of(kPathSeparators) + 1) != nullptr;
    for (size_t s = 0; s < plan.targets.size(); ++s)
      claims[FoldedName(plan.targets[s])].push_back({j, m, s, container});
  };
  for (size_t j = 0; j < run->jobs.size(); ++j) {
    const Job& job = run->jobs[j];
    // Outputs that exist are left, but still keep their name from the others.
    if (job.plan.action != Action::kArchive) claim(j, kNoMember, job.plan, job.input->path);
    for (size_t m = 0; m < job.members.size(); ++m)
      if (job.members[m].plan.action == Action::kConvert)
        claim(j, m, job.members[m].plan, job.members[m].base);
  }
  std::unordered_set<std::string> taken;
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
      const bool counted = run->options->allScreens && c.container;
      if (c.member == kNoMember && !counted && !HoldsScreen(job.input->path)) {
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
    if (c.screen != 0 && c.container && run->options->allScreens) continue;
    const size_t screens =
        c.container && run->options->allScreens ? PlanOf(run, c).targets.size() : 1;
    for (size_t s = 0; s < screens; ++s)
      moved.push_back({c.job, c.member, screens > 1 ? s : c.screen, c.container});
  }
  for (const Claimant& c : later)
    if (c.screen != 0 && c.container && run->options->allScreens &&
        std::none_of(moved.begin(), moved.end(),
                     [&](const Claimant& m) { return m.job == c.job && m.member == c.member; })) {
      for (size_t s = 0; s < PlanOf(run, c).targets.size(); ++s)
        moved.push_back({c.job, c.member, s, c.container});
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
    const int number = run->options->allScreens && c.container ? int(c.screen) + 1 : 0;
    std::string other;
    for (int attempt = 1;; ++attempt) {
      other = OtherOutputPathFor(plan.targets[c.screen], namedAs, run->options->format, number,
                                 attempt);
      if (taken.insert(FoldedName(other)).second) break;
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
// paths a listing makes have none, and are only joined to here (hereText is
// here and a slash, made once for all of them).
std::string AbsoluteName(const fs::path& here, const std::string& hereText,
                         const std::string& path) {
  const bool plain = path.find("//") == std::string::npos &&
                     path.find("/./") == std::string::npos &&
                     path.find("/../") == std::string::npos && path.compare(0, 2, "./") != 0 &&
                     path.compare(0, 3, "../") != 0 && path != "." && path != ".." &&
                     (path.size() < 2 || path.compare(path.size() - 2, 2, "/.") != 0) &&
                     (path.size() < 3 || path.compare(path.size() - 3, 3, "/..") != 0) &&
                     path.find_first_of("\\:") == std::string::npos;  // no drive, no backslash
  if (plain && !path.empty() && path[0] == '/') return path;
  if (plain) return hereText + path;
  const fs::path p = fs::u8path(path);
  return (p.is_absolute() ? p : here / p).lexically_normal().u8string();
}

// Whether every file was found in one folder named on the command line, each
// in its own subfolder by its own name, their paths in ascending order (as a
// listing gives them, but where a folder's name is the start of a file's
// beside it): then no two name one file, and none need be compared with the
// others.
bool FoundOnceUnderOneName(const std::vector<InputFile>& files) {
  std::string_view root;  // the named folder's part of every path, its separator too
  std::string_view previous;
  for (const InputFile& file : files) {
    if (!file.regular || file.listing) continue;
    if (file.named) return false;
    const std::string_view path = file.path;
    const size_t inside = file.subfolder.empty() ? 0 : file.subfolder.size() + 1;
    if (root.empty()) {
      const size_t name = NameStartOf(path);
      if (name <= inside) return false;
      root = path.substr(0, name - inside);
    }
    if (path.size() <= root.size() + inside || path.compare(0, root.size(), root) != 0 ||
        std::strpbrk(file.path.c_str() + root.size() + inside, kPathSeparators) ||
        !(previous < path))
      return false;
    previous = path;
  }
  return true;
}

std::vector<const InputFile*> DropRepeatedNames(const std::vector<InputFile>& files) {
  std::vector<const InputFile*> kept;
  kept.reserve(files.size());
  if (FoundOnceUnderOneName(files)) {
    for (const InputFile& file : files) kept.push_back(&file);
    return kept;
  }
  std::unordered_set<std::string> seen;
  seen.reserve(files.size());
  // Asked once: fs::absolute would ask the system for it at every file.
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  const std::string hereText = here.u8string() + "/";
  for (const InputFile& file : files) {
    if (file.regular && !file.listing &&
        !seen.insert(AbsoluteName(here, hereText, file.path)).second)
      continue;
    kept.push_back(&file);
  }
  return kept;
}

}  // namespace

void PlanRun(const std::vector<InputFile>& files, Run* run) {
  const std::vector<const InputFile*> inputs = DropRepeatedNames(files);
  run->jobs.resize(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) run->jobs[i].input = inputs[i];
  PlanRepeatedFiles(run);
  ExistingOutputs outputs;
  BeginExistingOutputs(files, run->options->format, &outputs);
  for (Job& job : run->jobs) {
    if (StopRequested()) break;
    if (job.plan.action != Action::kDecided) PlanFile(&job, *run->options, &run->stop, &outputs);
  }
  EndExistingOutputs(&outputs);
  if (StopRequested()) return;
  SettleClaims(run);
}
