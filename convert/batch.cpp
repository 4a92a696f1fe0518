// Conversion of many files by a pool of workers. A plan made first decides what
// each input is and which output it claims; then each worker takes the next
// input from a shared index, so the order in which files finish depends on the
// machine, but what each becomes does not; messages are held back and printed
// in input order.
#include "convert/batch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "convert/archive.h"
#include "convert/encoders.h"
#include "core/bmp_image.h"
#include "core/screen_file.h"
#include "core/spectrum_screen.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTempPrefix[] = ".mirn-convert-";
constexpr int kMaxWorkers = 256;
// Member bytes waiting for a worker, per worker: enough to keep them busy while
// the archive is read, few enough that a large archive is never held whole.
constexpr size_t kQueuedMembersPerWorker = 8;
constexpr int kGigaFrameCentiseconds = 2;
constexpr int kProgressBarWidth = 30;
constexpr int kDefaultTerminalColumns = 80;
// The number of outputs after which a run signals itself ("20", or "20,1" for
// a signal other than SIGINT), for the tests of a stopped run: they need it
// stopped at a known point, by a real signal.
constexpr char kSignalAfterVariable[] = "MIRN_CONVERT_SIGNAL_AFTER";
// The signals that stop a run; the last one only wakes the waiting thread at the end.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFinishedSignal = SIGUSR2;
constexpr int kTestStopWaitMs = 5000;

enum class Outcome : uint8_t { kConverted, kSkipped, kFailed, kPassedOver };
constexpr size_t kOutcomes = 4;

enum class Action : uint8_t {
  kConvert,   // read and convert
  kDecided,   // its outcome and message are known from the plan alone
  kArchive,   // its members have plans of their own
};

struct Plan {
  Action action = Action::kConvert;
  Outcome outcome = Outcome::kConverted;
  std::string message;
  std::string target;
};

struct MemberPlan {
  std::string path;  // as the archive stores it
  std::string base;  // what its outputs are named after
  Plan plan;
};

struct Job {
  const InputFile* input;
  Plan plan;
  std::vector<MemberPlan> members;
  std::string damage;  // why the archive's listing ended early
};

struct Line {
  uint64_t key;  // order within the job
  std::string text;
};

struct JobState {
  // Parts still running: the job itself, and member tasks handed to other workers.
  std::atomic<uint32_t> unfinished{1};
  std::vector<Line> lines;  // under the run's lock
};

struct MemberTask {
  size_t job;
  size_t member;
  std::vector<uint8_t> bytes;
};

// Everything the workers share.
struct Run {
  const ConvertOptions* options;
  std::vector<Job> jobs;
  std::vector<JobState> states;
  std::mutex lock;
  std::condition_variable wake;
  std::atomic<size_t> done{0};
  std::atomic<size_t> counts[kOutcomes] = {};
  std::atomic<bool> stop{false};
  std::atomic<int> stopSignal{0};
  std::atomic<bool> diskFull{false};
  size_t signalAfter = 0;  // 0: never
  int signalToRaise = SIGINT;
  sigset_t stopSignals;

  std::vector<size_t> work;  // the jobs the workers take, in order
  std::atomic<size_t> next{0};

  std::mutex queueLock;
  std::condition_variable queueWake;
  std::deque<MemberTask> queue;
  size_t queueLimit = 0;
  // Under queueLock: archives not yet read to their end, counted before the
  // workers start so that none of them ends while an archive may still give
  // members; and those being read now, which a stop lets finish.
  size_t archivesLeft = 0;
  int producers = 0;
};

std::string ErrorText(int error) { return std::strerror(error); }

std::string Display(const Job& job) { return EscapeName(job.input->path); }

std::string DisplayMember(const Job& job, const MemberPlan& member) {
  return Display(job) + "/" + EscapeName(member.path);
}

uint64_t LongestMember() {
  return std::max<uint64_t>(LargestScreenFile(), LargestContainerFile());
}

// ---- Reading ------------------------------------------------------------------

size_t ReadFromDescriptor(void* context, uint64_t offset, void* out, size_t count) {
  const int fd = *static_cast<int*>(context);
  size_t have = 0;
  while (have < count) {
    const ssize_t n = pread(fd, static_cast<uint8_t*>(out) + have, count - have,
                            off_t(offset + have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += size_t(n);
  }
  return have;
}

bool ReadWhole(int fd, size_t size, std::vector<uint8_t>* bytes) {
  // One byte more, so that a file that grew since its size was taken is seen
  // as the length it has now.
  bytes->resize(size + 1);
  size_t have = 0;
  while (have < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + have, bytes->size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    have += size_t(n);
  }
  bytes->resize(have);
  return true;
}

// Whether a file really holds a screen, for the inputs that claim one output:
// only those that will be converted may take the name.
bool HoldsScreen(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool holds = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    int descriptor = fd;
    const ByteSource source = {uint64_t(st.st_size), ReadFromDescriptor, &descriptor};
    static thread_local std::vector<uint8_t> body(kLargestScreenBody);
    FileScreen screen;
    holds = ReadFirstScreen(source, path.c_str(), body.data(), &screen);
  }
  close(fd);
  return holds;
}

// ---- Writing ------------------------------------------------------------------

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

// Moves the finished file onto its name. Without force an existing file is
// never replaced, not even one that appears while the run goes on.
int PlaceFile(const char* temp, const std::string& target, bool force) {
  if (force) return rename(temp, target.c_str()) == 0 ? 0 : errno;
  if (renameat2(AT_FDCWD, temp, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (link(temp, target.c_str()) == 0) {
    unlink(temp);
    return 0;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return EEXIST;
  return rename(temp, target.c_str()) == 0 ? 0 : errno;
}

// Writes under a temporary name in the target's folder, then renames, so the
// target is either absent or complete. For file systems without unnamed files.
// No fsync: a batch of thousands would spend most of its time waiting on it.
int WriteThroughTempName(const std::string& folder, const std::string& target,
                         const std::vector<uint8_t>& bytes, bool force, mode_t mode) {
  std::string pattern = folder + "/" + kTempPrefix + "XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, bytes.data(), bytes.size())) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = PlaceFile(pattern.c_str(), target, force);
  if (error != 0) unlink(pattern.c_str());
  return error;
}

// Writes the file with no name until it is complete: nothing is left behind
// however the run ends, and the folder changes once per file. Under force an
// existing output is unlinked only once the new one is whole, and the new one
// linked in its place: a rename over it would make ext4 flush the new file's
// data before the rename, which costs a whole disk write per file. Gives
// EOPNOTSUPP where the system has no unnamed files, and the caller falls back.
int WriteAsUnnamedFile(const std::string& folder, const std::string& target,
                       const std::vector<uint8_t>& bytes, bool force) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return (errno == EISDIR || errno == EINVAL || errno == EOPNOTSUPP) ? EOPNOTSUPP
                                                                                 : errno;
  int error = WriteAll(fd, bytes.data(), bytes.size()) ? 0 : errno;
  if (error == 0) {
    // Linking by the descriptor itself needs a privilege; through /proc it does not.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        error = 0;
        break;
      }
      error = (errno == ENOENT && access(self, F_OK) != 0) ? EOPNOTSUPP : errno;
      if (error != EEXIST || !force) break;
      if (unlink(target.c_str()) != 0 && errno != ENOENT) {
        error = errno;  // a folder in the output's place says EISDIR
        break;
      }
    }
  }
  close(fd);
  return error;
}

mode_t FileMode() {
  // New files get the mode the user's umask allows, as a plain create would.
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

// True when the file at target already holds exactly these bytes. Under force
// such an output is left as it is: replacing it would free its blocks and
// inode for nothing, and on ext4 that costs more than the conversion.
bool HoldsAlready(const std::string& target, const std::vector<uint8_t>& bytes,
                  std::vector<uint8_t>* scratch) {
  const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  bool same = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == bytes.size()) {
    int descriptor = fd;
    scratch->resize(bytes.size());
    same = ReadFromDescriptor(&descriptor, 0, scratch->data(), bytes.size()) == bytes.size() &&
           std::memcmp(scratch->data(), bytes.data(), bytes.size()) == 0;
  }
  close(fd);
  return same;
}

int WriteOutput(const std::string& target, const std::vector<uint8_t>& bytes, bool force) {
  static thread_local std::vector<uint8_t> existing;
  if (force && HoldsAlready(target, bytes, &existing)) return 0;
  std::string folder = fs::path(target).parent_path().string();
  if (folder.empty()) folder = ".";
  const int error = WriteAsUnnamedFile(folder, target, bytes, force);
  if (error != EOPNOTSUPP) return error;
  return WriteThroughTempName(folder, target, bytes, force, FileMode());
}

// ---- Recording ----------------------------------------------------------------

void Stop(Run* run) {
  run->stop.store(true);
  run->queueWake.notify_all();
}

// The signal raised for the tests; then, when the run waits for it, this
// worker waits for the stop too, so that the stop falls at a known point: the
// outputs then are those up to here and those of files already begun.
void RaiseTestSignal(Run* run) {
  kill(getpid(), run->signalToRaise);
  if (!sigismember(&run->stopSignals, run->signalToRaise)) return;
  for (int waited = 0; !run->stop.load() && waited < kTestStopWaitMs; ++waited) usleep(1000);
}

void Record(Run* run, size_t job, uint64_t key, Outcome outcome, const std::string& text) {
  run->counts[size_t(outcome)].fetch_add(1);
  if (!text.empty()) {
    std::lock_guard<std::mutex> hold(run->lock);
    run->states[job].lines.push_back(Line{key, text});
  }
  if (outcome == Outcome::kConverted && run->signalAfter != 0 &&
      run->counts[size_t(Outcome::kConverted)].load() == run->signalAfter)
    RaiseTestSignal(run);
}

void FinishPart(Run* run, size_t job) {
  if (run->states[job].unfinished.fetch_sub(1) != 1) return;
  run->done.fetch_add(1);
  // Taken and dropped so that the wake-up cannot fall between the printer's
  // test and its wait.
  { std::lock_guard<std::mutex> hold(run->lock); }
  run->wake.notify_one();
}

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

// ---- Converting ---------------------------------------------------------------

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
  const std::string target =
      options.allScreens
          ? OutputPathFor(walk->namedAs, options.outputDir, options.format, walk->found)
          : walk->target;
  std::string reason;
  const uint64_t key = walk->keyBase + uint64_t(walk->found);
  if (!ConvertScreenBytes(screen.bytes, screen.size, options, walk->scratch, &reason,
                          screen.name))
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

void ConvertFileJob(Run* run, size_t index, ConvertScratch* scratch) {
  const Job& job = run->jobs[index];
  const InputFile& input = *job.input;
  const std::string who = Display(job);
  const std::string& target = job.plan.target;
  if (IsItsOwnOutput(input, target)) {
    Record(run, index, 0, Outcome::kSkipped, who + ": is its own output " + EscapeName(target));
    return;
  }
  // Not blocking, so that a named pipe among the inputs cannot hang the run.
  const int fd = open(input.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    Record(run, index, 0, Outcome::kFailed, who + ": cannot read: " + ErrorText(error));
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    Record(run, index, 0, input.named ? Outcome::kSkipped : Outcome::kPassedOver,
           input.named ? who + ": not a regular file" : std::string());
    return;
  }
  const uint64_t size = uint64_t(st.st_size);
  if (size <= LargestScreenFile()) {
    if (!ReadWhole(fd, size_t(size), &scratch->input)) {
      const int error = errno;
      close(fd);
      Record(run, index, 0, Outcome::kFailed, who + ": cannot read: " + ErrorText(error));
      return;
    }
    IdentifiedScreen screen;
    MemoryBytes memory = {scratch->input.data(), scratch->input.size()};
    if (IdentifyScreenFile(MemorySource(&memory), input.path.c_str(), &screen)) {
      close(fd);
      std::string reason;
      if (!ConvertScreenBytes(scratch->input.data(), scratch->input.size(), *run->options,
                              scratch, &reason, input.path.c_str()))
        Record(run, index, 0, Outcome::kFailed, who + ": " + reason);
      else
        WriteAndRecord(run, index, 0, who, target, scratch->output);
      return;
    }
  }
  int descriptor = fd;
  const ByteSource source = {size, ReadFromDescriptor, &descriptor};
  ConvertContainer(run, index, 0, who, input.path, input.path, target, source, input.named,
                   scratch);
  close(fd);
}

void ConvertMember(Run* run, const MemberTask& task, ConvertScratch* scratch) {
  const Job& job = run->jobs[task.job];
  const MemberPlan& member = job.members[task.member];
  const std::string who = DisplayMember(job, member);
  const uint64_t key = uint64_t(task.member) << 32;
  IdentifiedScreen screen;
  MemoryBytes bytes = {task.bytes.data(), task.bytes.size()};
  if (IdentifyScreenFile(MemorySource(&bytes), member.base.c_str(), &screen)) {
    std::string reason;
    if (!ConvertScreenBytes(task.bytes.data(), task.bytes.size(), *run->options, scratch,
                            &reason, member.base.c_str()))
      Record(run, task.job, key, Outcome::kFailed, who + ": " + reason);
    else
      WriteAndRecord(run, task.job, key, who, member.plan.target, scratch->output);
    return;
  }
  MemoryBytes memory = {task.bytes.data(), task.bytes.size()};
  const ByteSource source = MemorySource(&memory);
  const std::string namedAs =
      (fs::path(job.input->path).parent_path() / member.base).string();
  ConvertContainer(run, task.job, key, who, member.base, namedAs, member.plan.target, source,
                   false, scratch);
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
  ArchiveReader* reader = OpenArchiveFile(job.input->path, &reason);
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
    const ArchiveStep step = NextArchiveMember(reader, &name, &size, &reason);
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
    const MemberData data = ReadArchiveMember(reader, size_t(LongestMember()), &task.bytes, &reason);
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
  CloseArchive(reader);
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
    if (run->queue.empty() &&
        (run->archivesLeft == 0 || (run->stop.load() && run->producers == 0)))
      break;
    run->queueWake.wait_for(hold, std::chrono::milliseconds(20));
  }
}

// ---- Planning -----------------------------------------------------------------

void Decide(Plan* plan, Outcome outcome, const std::string& message) {
  plan->action = Action::kDecided;
  plan->outcome = outcome;
  plan->message = message;
}

void PlanArchive(Job* job, const ConvertOptions& options) {
  std::string reason;
  ArchiveReader* reader = OpenArchiveFile(job->input->path, &reason);
  if (!reader) {
    Decide(&job->plan, Outcome::kFailed, Display(*job) + ": damaged archive: " + reason);
    return;
  }
  job->plan.action = Action::kArchive;
  const std::string folder = fs::path(job->input->path).parent_path().string();
  for (;;) {
    MemberPlan member;
    uint64_t size = 0;
    const ArchiveStep step = NextArchiveMember(reader, &member.path, &size, &reason);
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
      member.plan.target = OutputPathFor((fs::path(folder) / member.base).string(),
                                         options.outputDir, options.format,
                                         options.allScreens && ContainerForName(member.base.c_str()) ? 1 : 0);
    }
    job->members.push_back(std::move(member));
  }
  CloseArchive(reader);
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
      Decide(&plan, Outcome::kSkipped, input.folder ? who + ": a folder (-r descends into folders)"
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
      return std::hash<uint64_t>()(uint64_t(id.first) * 0x9e3779b97f4a7c15ull ^ uint64_t(id.second));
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

// ---- Signals ------------------------------------------------------------------

// The stop signals a run waits for: each one not ignored when the run began,
// since a run under nohup must go on ignoring hang-ups.
sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, s);
  }
  sigaddset(&set, kFinishedSignal);
  return set;
}

void WaitForSignals(Run* run, sigset_t set, const std::atomic<bool>* finished) {
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (signal == kFinishedSignal) {
      if (finished->load()) return;
      continue;
    }
    if (run->stopSignal.load() == 0) run->stopSignal.store(signal);
    Stop(run);
    { std::lock_guard<std::mutex> hold(run->lock); }
    run->wake.notify_one();
  }
}

// ---- Progress -----------------------------------------------------------------

std::string FormatDuration(double seconds) {
  const long s = long(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

int TerminalColumns() {
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultTerminalColumns;
}

// done/total, a bar, the rate and the time left, on one line rewritten in
// place; the bar narrows, and the line is cut, to stay within the terminal's
// width, since a line that wraps is never rewritten in place.
void DrawProgress(size_t done, size_t total, double seconds) {
  const double rate = seconds > 0 ? double(done) / seconds : 0;
  const std::string left = rate > 0 ? FormatDuration(double(total - done) / rate) : "-:--";
  char counts[64], tail[64];
  std::snprintf(counts, sizeof counts, "%zu/%zu [", done, total);
  std::snprintf(tail, sizeof tail, "] %.0f files/s, %s left", rate, left.c_str());
  const int columns = TerminalColumns() - 1;  // the last column would wrap on some terminals
  const int room = columns - int(std::strlen(counts) + std::strlen(tail));
  const int width = std::max(0, std::min(kProgressBarWidth, room));
  const int filled = total ? int(double(done) * width / double(total)) : width;
  std::string line = counts + std::string(size_t(filled), '#') +
                     std::string(size_t(width - filled), ' ') + tail;
  if (int(line.size()) > columns) line.resize(size_t(std::max(0, columns)));
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
}

}  // namespace

bool ConvertScreenBytes(const uint8_t* file, size_t size, const ConvertOptions& options,
                        ConvertScratch* scratch, std::string* reason, const char* name) {
  IdentifiedScreen screen;
  if (!IdentifyScreenBytes(file, size, name, &screen)) {
    *reason = "not a screen: " + std::to_string(size) + " bytes";
    return false;
  }
  const ScreenFormat& form = *screen.format;
  const uint8_t* body = file + screen.bodyOffset;
  const bool gif = options.format == OutputFormat::kGif;
  const bool flicker = gif && options.giga == GigaMode::kFlicker && form.frames > 1;
  PixelBounds flashBounds;
  const bool animate = !flicker && gif && options.animateFlash && form.findFlash &&
                       form.findFlash(body, screen.bodyBytes, &flashBounds);
  const int frameCount = flicker ? form.frames : animate ? 2 : 1;
  for (int f = 0; f < frameCount; ++f) {
    RenderOptions render;
    render.palette = options.palette;
    render.flashPhase = animate ? f : 0;
    render.frame = flicker ? f : RenderOptions::kBlendFrames;
    form.render(body, screen.bodyBytes, render, &scratch->frames[f]);
    if (options.scale > 1) ScalePicture(scratch->frames[f], options.scale, &scratch->scaled[f]);
  }
  const Picture* pictures = options.scale > 1 ? scratch->scaled : scratch->frames;

  bool ok = true;
  switch (options.format) {
    case OutputFormat::kPng:
      ok = EncodePng(pictures[0], &scratch->output, reason);
      break;
    case OutputFormat::kBmp:
      // The same depth as the viewer's Save: 4 bits while 16 colours suffice.
      EncodeBmp(pictures[0], BmpBitsFor(pictures[0]), &scratch->output);
      break;
    case OutputFormat::kGif:
      ok = EncodeGif(pictures, frameCount,
                     flicker ? kGigaFrameCentiseconds : kFlashDelayCentiseconds,
                     &scratch->output, reason);
      break;
  }
  if (!ok) *reason = "cannot encode: " + *reason;
  return ok;
}

int CheckOutputFolder(const std::string& folder) {
  fs::path place = fs::absolute(fs::path(folder)).lexically_normal();
  for (;;) {
    struct stat st;
    if (stat(place.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      return access(place.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
    }
    if (errno != ENOENT) return errno;
    if (!place.has_relative_path()) return ENOENT;
    place = place.parent_path();
  }
}

int RunBatch(const std::vector<InputFile>& files, const ConvertOptions& options) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  FileMode();

  // Every thread blocks the stop signals; one waits for them and tells the
  // workers, which stop between files, so that a stopped run leaves only whole
  // outputs behind without any work in a signal handler.
  const sigset_t signals = StopSignalSet();
  sigset_t previousMask;
  pthread_sigmask(SIG_BLOCK, &signals, &previousMask);

  Run run;
  run.options = &options;
  run.stopSignals = signals;
  if (const char* after = std::getenv(kSignalAfterVariable)) {
    run.signalAfter = size_t(std::atoll(after));
    if (const char* comma = std::strchr(after, ',')) run.signalToRaise = std::atoi(comma + 1);
  }
  const std::vector<const InputFile*> inputs = DropRepeatedFiles(files);
  run.jobs.resize(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    run.jobs[i].input = inputs[i];
    PlanFile(&run.jobs[i], options);
  }
  ResolveSharedTargets(&run);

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
    std::error_code ec;
    fs::create_directories(options.outputDir, ec);
    if (ec) {
      std::fprintf(stderr, "mirn-convert: cannot make %s: %s\n",
                   EscapeName(options.outputDir).c_str(), ec.message().c_str());
      folderFailed = true;
    }
  }

  // The job count is bounded here too: each worker is a thread of this run.
  // No more workers than inputs, unless an archive's members keep them busy.
  for (size_t index : run.work) run.archivesLeft += run.jobs[index].plan.action == Action::kArchive;
  const size_t asked = size_t(std::clamp(options.jobs, 1, kMaxWorkers));
  const size_t workers =
      folderFailed ? 0
                   : std::max<size_t>(1, run.archivesLeft > 0 ? asked
                                                              : std::min(asked, run.work.size()));
  run.queueLimit = workers * kQueuedMembersPerWorker;
  std::atomic<bool> finished{false};
  std::thread waiter(WaitForSignals, &run, signals, &finished);
  std::vector<std::thread> pool;
  if (!run.work.empty())
    for (size_t w = 0; w < workers; ++w) pool.emplace_back(Work, &run);

  const bool showProgress = !options.quiet && isatty(STDERR_FILENO);
  size_t printed = 0;
  auto printFinished = [&](bool redraw) {
    std::unique_lock<std::mutex> hold(run.lock);
    bool cleared = false;
    for (; printed < total && run.states[printed].unfinished.load() == 0; ++printed) {
      std::vector<Line>& lines = run.states[printed].lines;
      std::stable_sort(lines.begin(), lines.end(),
                       [](const Line& a, const Line& b) { return a.key < b.key; });
      for (const Line& line : lines) {
        if (showProgress && !cleared) std::fputs("\r\033[K", stderr);
        cleared = true;
        std::fprintf(stderr, "%s\n", line.text.c_str());
      }
      lines.clear();
      lines.shrink_to_fit();
    }
    hold.unlock();
    if (showProgress && redraw)
      DrawProgress(run.done.load(), total,
                   std::chrono::duration<double>(Clock::now() - start).count());
  };
  while (printed < total && !run.stop.load() && !folderFailed) {
    {
      std::unique_lock<std::mutex> hold(run.lock);
      run.wake.wait_for(hold, std::chrono::milliseconds(100), [&] {
        return run.stop.load() || run.done.load() == total ||
               run.states[printed].unfinished.load() == 0;
      });
    }
    printFinished(true);
  }
  for (std::thread& t : pool) t.join();
  printFinished(false);
  // The jobs a stop left unfinished: their messages so far still go out, in order.
  if (run.stop.load()) {
    for (size_t i = printed; i < total; ++i)
      for (const Line& line : run.states[i].lines) std::fprintf(stderr, "%s\n", line.text.c_str());
  }
  if (showProgress) std::fputs("\r\033[K", stderr);

  finished.store(true);
  pthread_kill(waiter.native_handle(), kFinishedSignal);
  waiter.join();
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

  if (run.stopSignal.load() != 0) return kSignalStatusBase + run.stopSignal.load();
  if (folderFailed) return 1;

  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const size_t converted = run.counts[size_t(Outcome::kConverted)].load();
  const size_t skipped = run.counts[size_t(Outcome::kSkipped)].load();
  const size_t failed = run.counts[size_t(Outcome::kFailed)].load();
  const size_t passed = run.counts[size_t(Outcome::kPassedOver)].load();
  if (!options.quiet) {
    std::string others;
    if (passed > 0)
      others = ", " + std::to_string(passed) + (passed == 1 ? " other file" : " other files") +
               " passed over";
    std::fprintf(stderr, "mirn-convert: %zu converted, %zu skipped, %zu failed%s, in %.2f s\n",
                 converted, skipped, failed, others.c_str(), seconds);
  }
  return skipped + failed == 0 ? 0 : 1;
}

std::string DescribeForms() {
  std::string text = "Forms, each bare or behind a Hobeta or +3DOS header:\n";
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i) {
    const ScreenFormat& form = *forms[i];
    std::string exts = form.extensions;
    std::replace(exts.begin(), exts.end(), ';', ' ');
    char line[160];
    std::snprintf(line, sizeof line, "  %-18s %-8s %s\n", form.name,
                  form.bytes ? std::to_string(form.bytes).c_str() : "header", exts.c_str());
    text += line;
  }
  text += "Tapes, disks and snapshots (by extension):";
  size_t containers = 0;
  const ContainerFormat* const* formats = ContainerFormats(&containers);
  for (size_t i = 0; i < containers; ++i) text += std::string(" ") + formats[i]->extensions;
  text += "\nArchives: zip 7z tar gz tgz (tar.gz)";
  return text;
}
