// What one probe of a zip costs when the zip is built to keep it busy: many
// entries naming one deflated tape of almost 16 MiB, and two such tapes that
// each have to be inflated through. Prints the bytes read and inflated, the
// directory's size and the time of one probe (the median of rounds); asserts
// nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/little_endian.h"
#include "core/containers/container.h"
#include "core/containers/packed_source.h"
#include "core/containers/read_window.h"
#include "core/containers/zip_directory.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"

namespace {

constexpr int kRounds = 5;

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
  return 0;
}
