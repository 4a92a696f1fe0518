// The workers: files and archive members converted, containers walked,
// archives read and their members handed out.
#include "convert/workers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "convert/archive.h"
#include "convert/file_reading.h"
#include "convert/member_limits.h"
#include "convert/output_file.h"
#include "convert/screen_conversion.h"
#include "core/screen_file.h"

namespace fs = std::filesystem;

namespace {

// Writes one output and records what became of it; a full disk stops the run.
void WriteAndRecord(Run* run, size_t job, uint64_t key, const std::string& who,
                    const std::string& target, const std::vector<uint8_t>& bytes) {
  const ConvertOptions& options = *run->options;
  const int error = WriteOutput(target, bytes, options.force);
  if (error == 0) {
    Record(run, job, key, Outcome::kConverted, std::string());
  } else if (error == EEXIST) {
    Record(run, job, key, Outcome::kSkipped,
           who + ": " + EscapeName(target) + " exists (--force replaces it)");
  } else if (error == ENOSPC || error == EDQUOT) {
    // The first full disk stops the run; the writes already under way that
    // meet it too say nothing more.
    if (!run->diskFull.exchange(true))
      Record(run, job, key, Outcome::kFailed,
             who + ": cannot write " + EscapeName(target) + ": " + ErrorText(error) +
                 " (the run stops)");
    Stop(run);
  } else {
    Record(run, job, key, Outcome::kFailed,
           who + ": cannot write " + EscapeName(target) + ": " + ErrorText(error));
  }
}

// Where the screens of a container go, and what has become of them so far.
struct ContainerWalk {
  Run* run;
  size_t job;
  uint64_t keyBase;
  std::string who;
  std::string namedAs;  // the path its outputs are named after
  std::string target;   // the first screen's output
  ConvertScratch* scratch;
  int found;
};

bool TakeContainerScreen(void* context, const ContainerScreen& screen) {
  auto* walk = static_cast<ContainerWalk*>(context);
  Run* run = walk->run;
  const ConvertOptions& options = *run->options;
  IdentifiedScreen identified;
  if (!IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified)) return true;
  ++walk->found;
  const std::string target = options.allScreens ? OutputPathFor(walk->namedAs, options.outputDir,
                                                                options.format, walk->found)
                                                : walk->target;
  std::string reason;
  const uint64_t key = walk->keyBase + uint64_t(walk->found);
  if (!ConvertIdentifiedScreen(screen.bytes, identified, options, walk->scratch, &reason))
    Record(run, walk->job, key, Outcome::kFailed, walk->who + ": " + reason);
  else
    WriteAndRecord(run, walk->job, key, walk->who, target, walk->scratch->output);
  return options.allScreens && !run->stop.load();
}

// A file's bytes that are no screen: a container is walked, anything else is
// passed over when found in a folder and reported when named.
void ConvertContainer(Run* run, size_t job, uint64_t keyBase, const std::string& who,
                      const std::string& name, const std::string& namedAs,
                      const std::string& target, const ByteSource& source, bool named,
                      ConvertScratch* scratch) {
  const ContainerFormat* container = ContainerForName(name.c_str());
  const std::string notScreen = who + ": not a screen: " + std::to_string(source.size) + " bytes";
  if (!container) {
    Record(run, job, keyBase, named ? Outcome::kSkipped : Outcome::kPassedOver,
           named ? notScreen : std::string());
    return;
  }
  ContainerWalk walk = {run, job, keyBase, who, namedAs, target, scratch, 0};
  const char* why = nullptr;
  const ContainerResult result = container->list(source, TakeContainerScreen, &walk, &why);
  const std::string reason = why ? why : "";
  if (result == ContainerResult::kLies) {
    // After the screens it did give, with --all, the lie is told too.
    Record(run, job, keyBase + uint64_t(walk.found) + 1, Outcome::kFailed,
           who + ": not a whole " + container->name + " file: " + reason);
    return;
  }
  if (walk.found > 0) return;
  switch (result) {
    case ContainerResult::kLies:
      break;
    case ContainerResult::kDone:
    case ContainerResult::kNoScreen:
      Record(run, job, keyBase, named ? Outcome::kSkipped : Outcome::kPassedOver,
             named ? who + ": " + container->name + " file without a screen" : std::string());
      break;
    case ContainerResult::kNotThis:
      Record(run, job, keyBase, named ? Outcome::kSkipped : Outcome::kPassedOver,
             named ? notScreen + ", nor a " + container->name + " file" +
                         (reason.empty() ? "" : " (" + reason + ")")
                   : std::string());
      break;
  }
}

// A screen named like its own output (shot.png in, shot.png out) is never its
// own output's victim, with --force or without.
bool IsItsOwnOutput(const InputFile& input, const std::string& target) {
  if (fs::path(input.path).filename() != fs::path(target).filename()) return false;
  struct stat st;
  return stat(target.c_str(), &st) == 0 && st.st_dev == input.device && st.st_ino == input.inode;
}

// One input's or member's bytes, and what its outputs are named after.
struct Item {
  size_t job;
  uint64_t key;
  std::string who;
  const char* name;     // its own name: the extension chooses between forms and containers
  std::string namedAs;  // the path its numbered outputs are named after
  const std::string* target;
  bool named;  // named on the command line: a file that is nothing is reported
};

// bytes, when not null, are the whole file (source reads the same): a screen
// is converted from them; anything else is walked as a container.
void ConvertItem(Run* run, const Item& item, const uint8_t* bytes, size_t size,
                 const ByteSource& source, ConvertScratch* scratch) {
  IdentifiedScreen screen;
  if (bytes && IdentifyScreenBytes(bytes, size, item.name, &screen)) {
    std::string reason;
    if (!ConvertIdentifiedScreen(bytes, screen, *run->options, scratch, &reason))
      Record(run, item.job, item.key, Outcome::kFailed, item.who + ": " + reason);
    else
      WriteAndRecord(run, item.job, item.key, item.who, *item.target, scratch->output);
    return;
  }
  ConvertContainer(run, item.job, item.key, item.who, item.name, item.namedAs, *item.target, source,
                   item.named, scratch);
}

void ConvertFileJob(Run* run, size_t index, ConvertScratch* scratch) {
  const Job& job = run->jobs[index];
  const InputFile& input = *job.input;
  const Item item = {index,      0, Display(job), input.path.c_str(), input.path, &job.plan.target,
                     input.named};
  if (IsItsOwnOutput(input, *item.target)) {
    Record(run, index, 0, Outcome::kSkipped,
           item.who + ": is its own output " + EscapeName(*item.target));
    return;
  }
  // Not blocking, so that a named pipe among the inputs cannot hang the run.
  const int fd = open(input.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    Record(run, index, 0, Outcome::kFailed, item.who + ": cannot read: " + ErrorText(error));
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    Record(run, index, 0, input.named ? Outcome::kSkipped : Outcome::kPassedOver,
           input.named ? item.who + ": not a regular file" : std::string());
    return;
  }
  const uint64_t size = uint64_t(st.st_size);
  const bool whole = size <= LargestScreenFile();
  if (whole && !ReadWhole(fd, size_t(size), &scratch->input)) {
    const int error = errno;
    close(fd);
    Record(run, index, 0, Outcome::kFailed, item.who + ": cannot read: " + ErrorText(error));
    return;
  }
  int descriptor = fd;
  const ByteSource source = {size, ReadFromDescriptor, &descriptor};
  ConvertItem(run, item, whole ? scratch->input.data() : nullptr, scratch->input.size(), source,
              scratch);
  close(fd);
}

void ConvertMember(Run* run, const MemberTask& task, ConvertScratch* scratch) {
  const Job& job = run->jobs[task.job];
  const MemberPlan& member = job.members[task.member];
  const Item item = {task.job,
                     uint64_t(task.member) << 32,
                     DisplayMember(job, member),
                     member.base.c_str(),
                     (fs::path(job.input->path).parent_path() / member.base).string(),
                     &member.plan.target,
                     false};
  MemoryBytes memory = {task.bytes.data(), task.bytes.size()};
  ConvertItem(run, item, task.bytes.data(), task.bytes.size(), MemorySource(&memory), scratch);
}

bool TakeTask(Run* run, MemberTask* task) {
  std::lock_guard<std::mutex> hold(run->queueLock);
  if (run->queue.empty()) return false;
  *task = std::move(run->queue.front());
  run->queue.pop_front();
  return true;
}

void RunTask(Run* run, MemberTask& task, ConvertScratch* scratch) {
  if (!run->stop.load()) ConvertMember(run, task, scratch);
  FinishPart(run, task.job);
}

// Reads an archive's members in order and hands each one that may hold a
// screen to the workers; when they fall behind, converts one itself.
void ReadArchiveJob(Run* run, size_t index, ConvertScratch* scratch) {
  Job& job = run->jobs[index];
  const std::string who = Display(job);
  std::string reason;
  {
    std::lock_guard<std::mutex> hold(run->queueLock);
    ++run->producers;
  }
  const OpenedArchive reader = OpenArchiveFile(job.input->path, &reason);
  if (!reader) {
    Record(run, index, UINT64_MAX, Outcome::kFailed, who + ": damaged archive: " + reason);
    std::lock_guard<std::mutex> hold(run->queueLock);
    --run->producers;
    --run->archivesLeft;
    return;
  }
  bool damaged = false;
  for (size_t m = 0; m < job.members.size() && !run->stop.load(); ++m) {
    MemberPlan& member = job.members[m];
    std::string name;
    uint64_t size = 0;
    const ArchiveStep step = NextArchiveMember(reader.get(), &name, &size, &reason);
    if (step != ArchiveStep::kMember) {
      damaged = true;
      break;
    }
    const uint64_t key = uint64_t(m) << 32;
    if (member.plan.action == Action::kDecided) {
      Record(run, index, key, member.plan.outcome, member.plan.message);
      continue;
    }
    MemberTask task = {index, m, {}};
    const MemberData data =
        ReadArchiveMember(reader.get(), size_t(LongestMember()), &task.bytes, &reason);
    if (data == MemberData::kTooLarge) {
      Record(run, index, key, Outcome::kFailed,
             DisplayMember(job, member) + ": larger than any screen or container");
      continue;
    }
    if (data == MemberData::kDamaged) {
      damaged = true;
      break;
    }
    run->states[index].unfinished.fetch_add(1);
    bool full;
    {
      std::lock_guard<std::mutex> hold(run->queueLock);
      run->queue.push_back(std::move(task));
      full = run->queue.size() > run->queueLimit;
    }
    run->queueWake.notify_one();
    MemberTask own;
    if (full && TakeTask(run, &own)) RunTask(run, own, scratch);
  }
  if (damaged || !job.damage.empty())
    Record(run, index, UINT64_MAX, Outcome::kFailed,
           who + ": damaged archive: " + (damaged ? reason : job.damage));
  {
    std::lock_guard<std::mutex> hold(run->queueLock);
    --run->producers;
    --run->archivesLeft;
  }
  run->queueWake.notify_all();
}

}  // namespace

void Work(Run* run) {
  ConvertScratch scratch;
  for (;;) {
    MemberTask task;
    if (TakeTask(run, &task)) {
      RunTask(run, task, &scratch);
      continue;
    }
    const size_t n = run->stop.load() ? run->work.size() : run->next.fetch_add(1);
    if (n < run->work.size()) {
      const size_t index = run->work[n];
      if (run->jobs[index].plan.action == Action::kArchive)
        ReadArchiveJob(run, index, &scratch);
      else
        ConvertFileJob(run, index, &scratch);
      FinishPart(run, index);
      continue;
    }
    // No inputs left: wait for members while archives are being read.
    std::unique_lock<std::mutex> hold(run->queueLock);
    if (run->queue.empty() && (run->archivesLeft == 0 || (run->stop.load() && run->producers == 0)))
      break;
    run->queueWake.wait_for(hold, std::chrono::milliseconds(20));
  }
}
