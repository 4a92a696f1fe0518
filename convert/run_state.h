// What the plan, the workers and the printer of one run share: each input's
// job, the outcomes counted so far and the lines held back for printing.
#ifndef MIRN_CONVERT_RUN_STATE_H
#define MIRN_CONVERT_RUN_STATE_H

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "convert/inputs.h"
#include "convert/machine.h"
#include "convert/options.h"

enum class Outcome : uint8_t {
  kConverted,
  kSkipped,
  kFailed,
  kPassedOver,  // found in a folder, holds no screen
  kExists,      // its output exists and is left
  kUpToDate,    // --update: its output is newer than it
  kSameFile,    // another name of a file converted under its first name
};
constexpr size_t kOutcomes = 7;

enum class Action : uint8_t {
  kConvert,  // read and convert
  kDecided,  // its outcome and message are known from the plan alone
  kArchive,  // its members have plans of their own
};

struct Plan {
  Action action = Action::kConvert;
  Outcome outcome = Outcome::kConverted;
  std::string message;
  // The outputs it claims, one per screen it gives: its first screen's, or
  // with --all each one's, numbered. Empty for a container found to hold none.
  std::vector<std::string> targets;
  bool numbered = false;  // the targets are a container's screens, each numbered
};

// A member of an archive, or of an archive inside it: such an archive member
// has the action kArchive and its own members follow it in the job's list.
struct MemberPlan {
  std::string path;    // as the archive stores it
  std::string base;    // what its outputs are named after
  std::string within;  // for a member of an archive inside the archive: that one's name
  uint64_t size = 0;   // as its header says, UINT64_MAX when it says nothing
  Plan plan;
  std::string damage;  // for an archive inside the archive: why its listing ended early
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

// A line's key: its member in the high word (0 for a file), its place among
// that one's lines in the low word. A low word of all ones is the line that
// ends an archive's reading (damaged, changed), after its members' lines.
constexpr uint32_t kEndingLine = 0xFFFFFFFF;

inline uint64_t EndingKey(size_t member) {
  return uint64_t(member) << 32 | kEndingLine;
}

struct JobState {
  // Parts still running: the job itself, and member tasks handed to other workers.
  std::atomic<uint32_t> unfinished{1};
  // Under the run's lock: the lines, the file or members already counted (each
  // once, by its first outcome, however many outputs it gives), and whether
  // any was counted as skipped or failed, or as anything but passed over.
  std::vector<Line> lines;
  std::unordered_set<uint32_t> counted;
  bool faulted = false;
  bool gaveAny = false;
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

  std::vector<size_t> work;  // the jobs the workers take, in order
  std::atomic<size_t> next{0};

  std::mutex queueLock;
  std::condition_variable queueWake;
  std::deque<MemberTask> queue;
  // The bytes of the members queued or being converted, under queueLock, and
  // the bound an archive's reader keeps them within.
  size_t memberBytes = 0;
  size_t memberByteLimit = 0;
  // Under queueLock: archives not yet read to their end, counted before the
  // workers start so that none of them ends while an archive may still give
  // members; and those being read now, which a stop lets finish.
  size_t archivesLeft = 0;
  int producers = 0;
};

std::string Display(const Job& job);
std::string DisplayMember(const Job& job, const MemberPlan& member);

void Decide(Plan* plan, Outcome outcome, const std::string& message);

// Tells every worker to stop after the file it is on.
void Stop(Run* run);
// The same, and wakes the printer: a stop asked for from outside the run (a
// signal), whose context is the run.
void StopFromOutside(void* run);

// Holds an outcome's line, if any, for printing in input order, and counts the
// outcome when it is the first of its file or member. An archive's ending line
// is counted only when none of its members was skipped or failed, so that one
// damage is one failure.
void Record(Run* run, size_t job, uint64_t key, Outcome outcome, const std::string& text);

// One part of a job is done; the last one finishes the job. A named archive
// of which nothing was counted but files passed over is then told as one.
void FinishPart(Run* run, size_t job);

#endif
