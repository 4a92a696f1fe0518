// The workers: files and archive members converted, containers walked,
// archives read and their members handed out.
#include "convert/workers.h"

#include <cerrno>
#include <chrono>

#include "convert/archive.h"
#include "convert/file_reading.h"
#include "convert/member_limits.h"
#include "convert/output_file.h"
#include "convert/screen_conversion.h"
#include "core/little_endian.h"
#include "core/screen_file.h"

namespace {

// A gzip file ends in the CRC-32 and the length of the file inside.
constexpr size_t kGzipTrailerBytes = 8;
constexpr size_t kGzipLengthBytes = 4;
constexpr size_t kGzipSuffixBytes = 3;  // ".gz"

// Whether an output at target is at least as new as its input, for --update.
bool IsUpToDate(const std::string& target, int64_t inputTime) {
  FileFacts facts;
  return LookUpName(target, &facts) && facts.regular && facts.modified >= inputTime;
}

// Writes one output and records what became of it; a full disk stops the run.
void WriteAndRecord(Run* run, size_t job, uint64_t key, const std::string& who,
                    const std::string& target, const std::vector<uint8_t>& bytes,
                    int64_t inputTime) {
  const ConvertOptions& options = *run->options;
  bool replace = options.force;
  if (options.update && !replace) {
    if (IsUpToDate(target, inputTime)) {
      Record(run, job, key, Outcome::kUpToDate, std::string());
      return;
    }
    replace = true;
  }
  const int error = WriteOutput(target, bytes, replace);
  if (error == 0) {
    Record(run, job, key, Outcome::kConverted, std::string());
  } else if (error == EEXIST) {
    Record(run, job, key, Outcome::kExists, std::string());
  } else if (IsDiskFull(error)) {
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

// One input's or member's bytes, and where its outputs go.
struct Item {
  size_t job;
  uint64_t key;
  std::string who;
  const char* name;  // its own name: the extension chooses between forms and containers
  const std::vector<std::string>* targets;
  int64_t time;  // its input's last change
  bool named;    // named on the command line: a file that is nothing is reported
};

// Where the screens of a container go, and what has become of them so far.
struct ContainerWalk {
  Run* run;
  const Item* item;
  ConvertScratch* scratch;
  size_t found;
};

bool TakeContainerScreen(void* context, const ContainerScreen& screen) {
  auto* walk = static_cast<ContainerWalk*>(context);
  Run* run = walk->run;
  const Item& item = *walk->item;
  IdentifiedScreen identified;
  if (!IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified)) return true;
  const size_t index = walk->found++;
  const uint64_t key = item.key + uint64_t(walk->found);
  if (index >= item.targets->size()) {
    Record(run, item.job, key, Outcome::kFailed,
           item.who + ": holds more screens than when the run began; the others are left");
    return false;
  }
  std::string reason;
  if (!ConvertIdentifiedScreen(screen.bytes, identified, *run->options, walk->scratch, &reason))
    Record(run, item.job, key, Outcome::kFailed, item.who + ": " + reason);
  else
    WriteAndRecord(run, item.job, key, item.who, (*item.targets)[index], walk->scratch->output,
                   item.time);
  return run->options->allScreens && !run->stop.load();
}

// A gzip file's one file is read only when it may hold a screen; one named
// as a screen or container but larger than its kind allows (as the trailer
// states its length, modulo 4 GiB) is told. True when it was.
bool ReportTooLargeInside(Run* run, const Item& item, const ByteSource& source) {
  if (!IsGzipName(item.name) || source.size < kGzipTrailerBytes) return false;
  uint8_t stated[kGzipLengthBytes];
  if (!ReadBytesAt(source, source.size - kGzipLengthBytes, stated, sizeof stated)) return false;
  const uint64_t size = ReadLittleEndian32(stated);
  std::string inner = item.name;
  inner = inner.substr(inner.find_last_of(kPathSeparators) + 1);
  inner.resize(inner.size() - kGzipSuffixBytes);
  if (size <= FileLimit(inner.c_str()) || !IsNamedAsScreenOrContainer(inner.c_str())) return false;
  Record(run, item.job, item.key, Outcome::kFailed,
         item.who + "/" + EscapeName(inner) + ": " + TooLargeText(inner.c_str(), size));
  return true;
}

// A file's bytes that are no screen: a container is walked, anything else is
// passed over when found in a folder and reported when named.
void ConvertContainer(Run* run, const Item& item, const ByteSource& source,
                      ConvertScratch* scratch) {
  const ContainerFormat* container = ContainerForName(item.name);
  const bool named = item.named;
  const std::string notScreen =
      item.who + ": not a screen: " + std::to_string(source.size) + " bytes";
  if (!container) {
    Record(run, item.job, item.key, named ? Outcome::kSkipped : Outcome::kPassedOver,
           named ? notScreen : std::string());
    return;
  }
  ContainerWalk walk = {run, &item, scratch, 0};
  const char* why = nullptr;
  const ContainerResult result =
      ListContainer(*container, source, item.name, TakeContainerScreen, &walk, &why);
  if (run->stop.load()) return;
  const std::string reason = why ? why : "";
  if (result == ContainerResult::kLies) {
    // After the screens it did give, with --all, the lie is told too.
    Record(run, item.job, item.key + uint64_t(walk.found) + 1, Outcome::kFailed,
           item.who + ": not a whole " + container->name + " file: " + reason);
    return;
  }
  if (walk.found > 0) return;
  if (result != ContainerResult::kNotThis && ReportTooLargeInside(run, item, source)) return;
  switch (result) {
    case ContainerResult::kLies:
      break;
    case ContainerResult::kDone:
    case ContainerResult::kNoScreen:
      Record(run, item.job, item.key, named ? Outcome::kSkipped : Outcome::kPassedOver,
             named ? item.who + ": " + container->name + " file without a screen" : std::string());
      break;
    case ContainerResult::kNotThis:
      Record(run, item.job, item.key, named ? Outcome::kSkipped : Outcome::kPassedOver,
             named ? notScreen + ", nor a " + container->name + " file" +
                         (reason.empty() ? "" : " (" + reason + ")")
                   : std::string());
      break;
  }
}

// bytes, when not null, are the whole file (source reads the same): a screen
// is converted from them; anything else is walked as a container.
void ConvertItem(Run* run, const Item& item, const uint8_t* bytes, size_t size,
                 const ByteSource& source, ConvertScratch* scratch) {
  IdentifiedScreen screen;
  MemoryBytes memory = {bytes, size};
  if (bytes && IdentifyScreenFile(MemorySource(&memory), item.name, &screen)) {
    if (item.targets->empty()) return;
    std::string reason;
    if (!ConvertIdentifiedScreen(bytes, screen, *run->options, scratch, &reason))
      Record(run, item.job, item.key, Outcome::kFailed, item.who + ": " + reason);
    else
      WriteAndRecord(run, item.job, item.key, item.who, item.targets->front(), scratch->output,
                     item.time);
    return;
  }
  ConvertContainer(run, item, source, scratch);
}

// A read of the input that ends early once the run is asked to stop, so that
// a stop is heeded inside one large file too.
struct StoppableFile {
  OpenedInput* input;
  const Run* run;
};

size_t ReadUnlessStopped(void* context, uint64_t offset, void* out, size_t count) {
  auto* file = static_cast<StoppableFile*>(context);
  if (file->run->stop.load()) return 0;
  return ReadInputAt(file->input, offset, out, count);
}

void ConvertFileJob(Run* run, size_t index, ConvertScratch* scratch) {
  const Job& job = run->jobs[index];
  const InputFile& input = *job.input;
  const Item item = {
      index, 0, Display(job), input.path.c_str(), &job.plan.targets, input.modified, input.named};
  OpenedInput file;
  int error = OpenInput(input.path, &file);
  if (error != 0) {
    Record(run, index, 0, Outcome::kFailed, item.who + ": cannot read: " + ErrorText(error));
    return;
  }
  if (!file.facts.regular) {
    CloseInput(&file);
    Record(run, index, 0, input.named ? Outcome::kSkipped : Outcome::kPassedOver,
           input.named ? item.who + ": not a regular file" : std::string());
    return;
  }
  const uint64_t size = file.facts.size;
  const bool whole = size <= LargestScreenFile();
  if (whole && (error = ReadWholeInput(file, size_t(size), &scratch->input)) != 0) {
    CloseInput(&file);
    Record(run, index, 0, Outcome::kFailed, item.who + ": cannot read: " + ErrorText(error));
    return;
  }
  StoppableFile stoppable = {&file, run};
  const ByteSource source = {size, ReadUnlessStopped, &stoppable};
  ConvertItem(run, item, whole ? scratch->input.data() : nullptr, scratch->input.size(), source,
              scratch);
  CloseInput(&file);
}

void ConvertMember(Run* run, const MemberTask& task, ConvertScratch* scratch) {
  const Job& job = run->jobs[task.job];
  const MemberPlan& member = job.members[task.member];
  const Item item = {task.job,
                     uint64_t(task.member) << 32,
                     DisplayMember(job, member),
                     member.base.c_str(),
                     &member.plan.targets,
                     job.input->modified,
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
  const size_t bytes = task.bytes.size();
  task.bytes = std::vector<uint8_t>();
  {
    std::lock_guard<std::mutex> hold(run->queueLock);
    run->memberBytes -= bytes;
  }
  run->queueWake.notify_all();
  FinishPart(run, task.job);
}

// Hands a member to the workers. While the members held (queued or being
// converted) pass the run's bound in bytes, this reader converts queued ones
// itself, or waits for the workers to finish theirs.
void HandOut(Run* run, MemberTask task, ConvertScratch* scratch) {
  run->states[task.job].unfinished.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(run->queueLock);
    run->memberBytes += task.bytes.size();
    run->queue.push_back(std::move(task));
  }
  run->queueWake.notify_one();
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(run->queueLock);
      if (run->memberBytes <= run->memberByteLimit || run->stop.load()) return;
      if (run->queue.empty()) {
        run->queueWake.wait_for(hold, std::chrono::milliseconds(20));
        continue;
      }
    }
    MemberTask own;
    if (TakeTask(run, &own)) RunTask(run, own, scratch);
  }
}

// Whether the member the archive gives next is the one the plan listed there.
enum class Listed { kSame, kEnded, kChanged };

Listed StepToListed(ArchiveReader* reader, const MemberPlan& member, std::string* reason) {
  std::string name;
  uint64_t size = 0;
  const ArchiveStep step = NextArchiveMember(reader, &name, &size, reason);
  if (step == ArchiveStep::kEnd) {
    *reason = "damaged archive: it ends before its listed members";
    return Listed::kEnded;
  }
  if (step == ArchiveStep::kDamaged) return Listed::kEnded;
  if (name != member.path || size != member.size) {
    *reason = "changed since the run began; its other members are left";
    return Listed::kChanged;
  }
  return Listed::kSame;
}

// The current member's bytes, handed to the workers unless the plan decided it.
void TakeMember(Run* run, size_t index, size_t m, ArchiveReader* reader, ConvertScratch* scratch) {
  Job& job = run->jobs[index];
  const MemberPlan& member = job.members[m];
  const uint64_t key = uint64_t(m) << 32;
  if (member.plan.action == Action::kDecided) {
    Record(run, index, key, member.plan.outcome, member.plan.message);
    return;
  }
  MemberTask task = {index, m, {}};
  const char* base = member.base.c_str();
  std::string reason;
  const MemberData data =
      ReadArchiveMember(reader, size_t(MemberLimit(base)), member.size, &task.bytes, &reason);
  if (run->stop.load()) return;
  if (data == MemberData::kTooLarge) {
    Record(run, index, key, Outcome::kFailed,
           DisplayMember(job, member) + ": larger than any " + MemberKind(base) + ": over " +
               std::to_string(MemberLimit(base)) + " bytes");
    return;
  }
  if (data == MemberData::kDamaged) {
    // Where the format lists its members apart from their data (a zip's
    // central directory), the next header can still be read.
    Record(run, index, key, Outcome::kFailed, DisplayMember(job, member) + ": " + reason);
    return;
  }
  HandOut(run, std::move(task), scratch);
}

// An archive inside the archive, at member m: read whole, then its members,
// which follow it in the plan. Gives the index of its last member.
size_t ReadNestedArchive(Run* run, size_t index, size_t m, ArchiveReader* outer,
                         ConvertScratch* scratch) {
  Job& job = run->jobs[index];
  size_t last = m;
  while (last + 1 < job.members.size() && !job.members[last + 1].within.empty()) ++last;
  const std::string who = DisplayMember(job, job.members[m]);
  std::vector<uint8_t> bytes;
  std::string reason;
  const MemberData data =
      ReadArchiveMember(outer, size_t(kLargestNestedArchive), job.members[m].size, &bytes, &reason);
  OpenedArchive reader;
  if (data == MemberData::kRead)
    reader =
        OpenArchiveMemory(bytes.data(), bytes.size(), job.members[m].base, &reason, &run->stop);
  std::string ending =
      reader ? job.members[m].damage
             : (data == MemberData::kTooLarge ? "changed since the run began" : reason);
  for (size_t i = m + 1; reader && i <= last && !run->stop.load(); ++i) {
    if (StepToListed(reader.get(), job.members[i], &reason) != Listed::kSame) {
      ending = reason;
      break;
    }
    TakeMember(run, index, i, reader.get(), scratch);
  }
  if (!ending.empty() && !run->stop.load())
    Record(run, index, EndingKey(last), Outcome::kFailed, who + ": " + ending);
  return last;
}

// Reads an archive's members in order and hands each one that may hold a
// screen to the workers. Each member must be the one the plan listed there:
// an archive rewritten during the run is left at the first that is not.
void ReadArchiveJob(Run* run, size_t index, ConvertScratch* scratch) {
  Job& job = run->jobs[index];
  const std::string who = Display(job);
  std::string reason;
  {
    std::lock_guard<std::mutex> hold(run->queueLock);
    ++run->producers;
  }
  const OpenedArchive reader = OpenArchiveFile(job.input->path, &reason, &run->stop);
  std::string ending = reader ? job.damage : reason;
  for (size_t m = 0; reader && m < job.members.size() && !run->stop.load(); ++m) {
    if (StepToListed(reader.get(), job.members[m], &reason) != Listed::kSame) {
      ending = reason;
      break;
    }
    if (job.members[m].plan.action == Action::kArchive)
      m = ReadNestedArchive(run, index, m, reader.get(), scratch);
    else
      TakeMember(run, index, m, reader.get(), scratch);
  }
  if (!ending.empty() && !run->stop.load())
    Record(run, index, UINT64_MAX, Outcome::kFailed, who + ": " + ending);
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
