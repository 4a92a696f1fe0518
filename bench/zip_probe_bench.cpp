// What one probe of a zip costs when the zip is built to keep it busy: many
// entries naming one deflated tape of almost 16 MiB, and two such tapes that
// each have to be inflated through, listed by the zip container; then every
// hostile zip of the tests (tests/support/zip_fixtures.h) read for its first
// and its last page as a thumbnail and the viewer read them. Prints the bytes
// read and inflated, the directory's size and the time of one probe (the median
// of rounds); asserts nothing. Each hostile zip is probed in a process of its
// own, given at most kCaseSeconds: one that takes longer is reported so.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_source.h"
#include "core/little_endian.h"
#include "core/container.h"
#include "core/archives/packed_source.h"
#include "core/archives/read_window.h"
#include "core/archives/zip_directory.h"
#include "core/pages/file_pages.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"

namespace {

constexpr int kRounds = 5;
// A hostile zip's probes stop taking rounds after this long, and its process
// is ended after kCaseSeconds.
constexpr double kRoundsSeconds = 10;
constexpr int kCaseSeconds = 60;

// A TZX of filler blocks of about the size asked for, and no screen.
Bytes MakeFillerTzx(size_t bytes, uint8_t seed) {
  std::vector<Bytes> blocks;
  for (size_t made = 0; made + 62000 < bytes; made += 60004)
    blocks.push_back(MakeTzxStandard(MakeFillerBlock(60000, uint8_t(seed + made))));
  return MakeTzx(blocks);
}

uint32_t Read(const Bytes& bytes, size_t at, int width) {
  return ReadLittleEndian(bytes.data() + at, width);
}

// The zip of one member, its central entry written count times over.
Bytes NamedOver(const Bytes& zip, size_t count) {
  const size_t end = zip.size() - 22;
  const size_t at = Read(zip, end + 16, 4);
  const Bytes entry(zip.begin() + long(at), zip.begin() + long(end));
  Bytes out(zip.begin(), zip.begin() + long(at));
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), entry.begin(), entry.end());
  out.insert(out.end(), zip.begin() + long(end), zip.end());
  const size_t newEnd = out.size() - 22;
  const uint32_t entries = uint32_t(count > 0xFFFF ? 0xFFFF : count);
  PutLittleEndian(out, newEnd + 8, entries, 2);
  PutLittleEndian(out, newEnd + 10, entries, 2);
  PutLittleEndian(out, newEnd + 12, uint32_t(entry.size() * count), 4);
  return out;
}

void Measure(const char* label, const Bytes& file) {
  const ContainerFormat* format = ContainerForName("Art Pack.zip");
  static uint8_t body[kLargestScreenBody];
  MemoryBytes memory = {file.data(), file.size()};
  uint64_t bytesRead = 0, bytesInflated = 0;
  size_t directoryBytes = 0, entries = 0;
  const char* reason = nullptr;
  ContainerResult result = ContainerResult::kNoScreen;
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    CountedSource counted = {MemorySource(&memory), 0};
    const uint64_t inflatedBefore = BytesInflated();
    const auto start = std::chrono::steady_clock::now();
    IdentifiedScreen screen;
    reason = nullptr;
    result = FindFirstContainerScreen(*format, CountingSource(&counted), body, &screen, &reason);
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    times.push_back(spent.count());
    bytesInflated = BytesInflated() - inflatedBefore;
    bytesRead = counted.bytesRead;
  }
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, MemorySource(&memory));
  ZipDirectory directory;
  if (ReadZipDirectory(zip, &directory, nullptr) == ContainerResult::kDone) {
    directoryBytes = ZipDirectoryBytes(directory);
    entries = directory.count;
  }
  ReleaseZipDirectory(&directory);
  std::sort(times.begin(), times.end());
  std::printf(
      "%-44s %9zu bytes, %6zu entries (%8zu bytes held): read %9llu, inflated %9llu, "
      "%9.3f ms a probe (median); %s\n",
      label, file.size(), entries, directoryBytes, (unsigned long long)bytesRead,
      (unsigned long long)bytesInflated, times[times.size() / 2],
      result == ContainerResult::kDone ? "a screen"
      : reason                         ? reason
                                       : "no screen");
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One page read from the file's end, as ReadFilePage reads a thumbnail's (the
// first page) or the viewer's End (the last), timed over rounds.
void MeasurePage(const Bytes& file, const char* name, bool last) {
  static uint8_t body[kLargestScreenBody];
  MemoryBytes memory = {file.data(), file.size()};
  uint64_t bytesRead = 0, bytesInflated = 0;
  uint32_t page = kNoPage;
  std::vector<double> times;
  const auto began = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; ++round) {
    CountedSource counted = {MemorySource(&memory), 0};
    const uint64_t inflatedBefore = BytesInflated();
    const auto start = std::chrono::steady_clock::now();
    FileScreen screen = {};
    page = ReadFilePage(CountingSource(&counted), name, last ? kNoPage : 0, last, nullptr, body,
                        &screen);
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    bytesInflated = BytesInflated() - inflatedBefore;
    bytesRead = counted.bytesRead;
    if (std::chrono::duration<double>(end - began).count() > kRoundsSeconds) break;
  }
  // The fixtures number their screens: the page read shows which it is.
  std::string shown = "no page";
  if (page != kNoPage) shown = "screen " + std::to_string(NumberOfScreen(body));
  std::printf("  %-5s page: %10.3f ms (median of %zu), read %10llu, inflated %10llu; %s\n",
              last ? "last" : "first", Median(times), times.size(), (unsigned long long)bytesRead,
              (unsigned long long)bytesInflated, shown.c_str());
}

void ProbeHostileZip(const HostileZip& hostile) {
  const Bytes file = hostile.make();
  std::printf("%s (\"%s\", %zu bytes):\n", hostile.label, hostile.fileName, file.size());
  for (bool last : {false, true}) {
    MeasurePage(file, hostile.fileName, last);
    std::fflush(stdout);
  }
}

// Runs the probe in a child process, so that one that runs for minutes is cut
// off and the next zip is still probed.
void ProbeWithinCaseTime(const HostileZip& hostile) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    ProbeHostileZip(hostile);
    std::fflush(stdout);
    _exit(0);
  }
  if (child < 0) {
    std::printf("%s: no process to probe it in\n", hostile.label);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kCaseSeconds)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      std::printf("  %s: did not finish in %d s\n", hostile.label, kCaseSeconds);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main() {
  const Bytes tape = MakeFillerTzx((size_t(16) << 20) - 8192, 1);
  const Bytes one = MakeZip({{"Game & Tools [a].tzx", tape}});
  Measure("one tape named 100 times", NamedOver(one, 100));
  Measure("one tape named 60,000 times", NamedOver(one, 60000));
  Measure("two tapes of almost 16 MiB each",
          MakeZip({{"Side A.tzx", tape}, {"Side B.tzx", MakeFillerTzx(tape.size(), 2)}}));
  Measure("one tape, then a screen",
          MakeZip({{"Side A.tzx", tape}, {"pics/03 Moon.scr", MakeScreen(3)}}));
  std::printf("\nthe hostile zips' first and last pages, read as a thumbnail and End read them:\n");
  for (const HostileZip& hostile : HostileZips()) ProbeWithinCaseTime(hostile);
  return 0;
}
