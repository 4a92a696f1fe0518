// The plan: jobs, the outputs they claim, what exists of them already, and the
// files named more than once; the clashes between claims are settled in
// claims.cpp.
#include "convert/plan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "convert/archive.h"
#include "convert/claims.h"
#include "convert/existing_outputs.h"
#include "convert/file_names.h"
#include "convert/file_reading.h"
#include "convert/member_limits.h"
#include "convert/signals.h"
#include "core/archives/packed_member.h"
#include "core/extension.h"
#include "core/screen_file.h"

namespace fs = std::filesystem;

namespace {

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
void PlanExisting(const Job& job, const ConvertOptions& options, const ExistingOutputs& outputs,
                  OutputLookUp* lookUp, Plan* plan) {
  const InputFile& input = *job.input;
  if (plan->targets.size() != 1) return;
  FileFacts existing;
  if (!LookUpOutput(input, plan->targets[0], options.outputDir.empty(), outputs, lookUp, &existing))
    return;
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
              const ExistingOutputs& outputs, OutputLookUp* lookUp) {
  const InputFile& input = *job->input;
  // The name alone says what a file may be: its folders need not be read
  // again at each question, for each of thousands of files.
  const char* name = input.path.c_str() + NameStartOf(input.path);
  const ContainerFormat* container = ContainerForName(name);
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
  } else if (input.size > KindLimit(container) && IsNamedAsScreenOrContainer(name)) {
    Decide(&plan, Outcome::kFailed, who() + ": " + TooLargeText(name, input.size));
  } else if (!MayHoldScreen(name, input.size)) {
    if (input.named)
      Decide(&plan, Outcome::kSkipped,
             who() + ": not a screen: " + std::to_string(input.size) + " bytes");
    else
      Decide(&plan, Outcome::kPassedOver, std::string());
  } else {
    SetTargets(input.path, options, input.subfolder, FileOutputs(input, options), &plan);
    PlanExisting(*job, options, outputs, lookUp, &plan);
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

// Files are planned side by side, by as many threads as the run has workers:
// each file the plan reads (its form under -f scr, a container's count with
// --all) or whose output it looks up waits on the system, and under Wine on
// its server. Archives are planned one at a time, in input order, since each
// holds a member's bytes in memory while it is read.
void PlanJobs(Run* run, const ExistingOutputs& outputs) {
  std::vector<size_t> files, archives;
  for (size_t i = 0; i < run->jobs.size(); ++i)
    if (run->jobs[i].plan.action != Action::kDecided)
      (IsArchiveName(run->jobs[i].input->path) ? archives : files).push_back(i);
  std::atomic<size_t> next{0};
  const auto planFiles = [&] {
    OutputLookUp lookUp;
    for (size_t n; !StopRequested() && (n = next.fetch_add(1)) < files.size();)
      PlanFile(&run->jobs[files[n]], *run->options, &run->stop, outputs, &lookUp);
    EndOutputLookUp(&lookUp);
  };
  const size_t threads =
      std::min(files.size(), size_t(std::clamp(run->options->jobs, 1, kMaxJobs)));
  std::vector<std::thread> planners;
  for (size_t t = 1; t < threads; ++t) planners.emplace_back(planFiles);
  planFiles();
  for (std::thread& planner : planners) planner.join();
  OutputLookUp lookUp;
  for (size_t index : archives) {
    if (StopRequested()) break;
    PlanFile(&run->jobs[index], *run->options, &run->stop, outputs, &lookUp);
  }
  EndOutputLookUp(&lookUp);
}

}  // namespace

void PlanRun(const std::vector<InputFile>& files, Run* run) {
  const std::vector<const InputFile*> inputs = DropRepeatedNames(files);
  run->jobs.resize(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) run->jobs[i].input = inputs[i];
  PlanRepeatedFiles(run);
  ExistingOutputs outputs;
  BeginExistingOutputs(files, run->options->format, &outputs);
  PlanJobs(run, outputs);
  if (StopRequested()) return;
  SettleClaims(run);
}
