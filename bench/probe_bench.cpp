// What a probe of a container costs: the bytes and reads each real-looking
// tape, disk and snapshot takes to answer, and the time to answer files that
// could stall a probe (a 2 GB sparse x.tap, 16 MB of zeros named .tap or .tzx),
// read from real files through a descriptor as the converter reads them.
// Prints figures; asserts nothing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/screen_file.h"
#include "tests/support/container_fixtures.h"

namespace {

std::vector<Bytes> ConcatBlocksForBench(std::vector<Bytes> a, const std::vector<Bytes>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Counted {
  ByteSource inner;
  uint64_t reads;
  uint64_t bytes;
};

size_t ReadCounting(void* context, uint64_t offset, void* out, size_t count) {
  auto* counted = static_cast<Counted*>(context);
  const size_t n = counted->inner.read(counted->inner.context, offset, out, count);
  ++counted->reads;
  counted->bytes += n;
  return n;
}

size_t ReadDescriptor(void* context, uint64_t offset, void* out, size_t count) {
  const ssize_t n = pread(*static_cast<int*>(context), out, count, off_t(offset));
  return n < 0 ? 0 : size_t(n);
}

struct Probe {
  bool shown;
  uint64_t reads;
  uint64_t bytes;
};

Probe ProbeSource(const ByteSource& source, const char* name) {
  Counted counted = {source, 0, 0};
  const ByteSource counting = {source.size, ReadCounting, &counted};
  static std::vector<uint8_t> body(kLargestScreenBody);
  FileScreen screen;
  const bool shown = ReadFirstScreen(counting, name, body.data(), &screen);
  return {shown, counted.reads, counted.bytes};
}

void PrintBytesTable() {
  std::vector<Bytes> manyBlocks = MakeLoader("Mega");
  for (int i = 0; i < 1000; ++i) manyBlocks.push_back(MakeFillerBlock(1000, uint8_t(i)));
  manyBlocks.push_back(MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress));
  manyBlocks.push_back(MakeScreenBlock(110));
  std::vector<Bytes> tzxBlocks = {MakeTzxSteppedBlock(0x30), MakeTzxSteppedBlock(0x32)};
  for (const Bytes& block : manyBlocks) {
    tzxBlocks.push_back(MakeTzxStandard(block));
    tzxBlocks.push_back(MakeTzxSteppedBlock(0x30));
  }
  std::vector<DiskFileFixture> disk;
  for (int i = 0; i < 20; ++i) disk.push_back({"code", 'C', 24576, MakeFileBytes(30000, 1)});
  disk.push_back({"screen", 'C', 16384, MakeScreen(113)});
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"Exolon (1987)(Hewson).tap",
       MakeTap(ConcatBlocksForBench(
           MakeLoader("Exolon"), {MakeTapeHeader(kTapeCode, "Exolon", kScreenBytes, kScreenAddress),
                                  MakeScreenBlock(1), MakeFillerBlock(40000, 2)}))},
      {"Mega Tape (1988)(Nobody) & Friends.tap", MakeTap(manyBlocks)},
      {"Cybernoid II (1988)(Hewson)[a].tzx", MakeTzx(tzxBlocks)},
      {"ZX-Format #7 (1997)(Nemo).trd", MakeTrd(disk)},
      {"Black Raven (1997)(Copper Feet).scl", MakeScl(disk)},
      {"Manic Miner (1983)(Bug-Byte).sna", MakeSna48(40)},
      {"Head over Heels (1987)(Ocean)[128K].sna", MakeSna128(Make128KBanks(60), 0x08)},
      {"Knight Lore (1984)(Ultimate).z80", MakeZ80Version1(81, true)},
      {"Chase H.Q. (1989)(Ocean)[128K].z80",
       MakeZ80Paged(54, 4, 0x0F, MakeZ80Pages128K(Make128KBanks(70)), true)},
  };
  std::printf("%-42s %10s %8s %8s\n", "file", "bytes", "read", "reads");
  for (const auto& f : files) {
    MemoryBytes memory = {f.file.data(), f.file.size()};
    const Probe probe = ProbeSource(MemorySource(&memory), f.name);
    std::printf("%-42s %10zu %8llu %8llu%s\n", f.name, f.file.size(),
                (unsigned long long)probe.bytes, (unsigned long long)probe.reads,
                probe.shown ? "" : "  (no screen)");
  }
}

double MedianMilliseconds(const std::string& path, const char* name, Probe* last) {
  std::vector<double> times;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    int descriptor = fd;
    const ByteSource source = {uint64_t(lseek(fd, 0, SEEK_END)), ReadDescriptor, &descriptor};
    *last = ProbeSource(source, name);
    close(fd);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (times.back() > 20000) break;  // one round is figure enough
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void PrintStallTable(const char* folder, bool sparse) {
  const struct {
    const char* name;
    uint64_t size;
    bool sparse;
  } files[] = {
      {"x.tap", uint64_t(2) << 30, true},
      {"Zeros (2024)(Nobody) [16 MB].tap", uint64_t(16) << 20, false},
      {"Zeros (2024)(Nobody) [16 MB].tzx", uint64_t(16) << 20, false},
      {"Zeros (2024)(Nobody) [4 MB].tap", uint64_t(4) << 20, false},
  };
  std::printf("\n%-42s %12s %10s %10s %10s\n", "file", "bytes", "ms", "read", "reads");
  for (const auto& f : files) {
    if (f.sparse && !sparse) continue;
    const std::string path = std::string(folder) + "/" + f.name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) continue;
    if (f.sparse) {
      if (ftruncate(fd, off_t(f.size)) != 0) std::perror("ftruncate");
    } else {
      const std::vector<char> zeros(1 << 20, 0);
      for (uint64_t at = 0; at < f.size; at += zeros.size())
        if (write(fd, zeros.data(), zeros.size()) < 0) std::perror("write");
    }
    close(fd);
    Probe probe = {};
    const double ms = MedianMilliseconds(path, f.name, &probe);
    std::printf("%-42s %12llu %10.3f %10llu %10llu\n", f.name, (unsigned long long)f.size, ms,
                (unsigned long long)probe.bytes, (unsigned long long)probe.reads);
    unlink(path.c_str());
  }
}

}  // namespace

// Usage: probe_bench [folder for the files made] [--no-sparse]
// (--no-sparse leaves out the 2 GB file, for builds that walk it for minutes).
int main(int argc, char** argv) {
  PrintBytesTable();
  const bool sparse = !(argc > 2 && std::string(argv[2]) == "--no-sparse");
  PrintStallTable(argc > 1 ? argv[1] : "/tmp", sparse);
  return 0;
}
