// What one probe of an SZX (and of the other new containers) costs: the bytes
// it reads from the file, the bytes it inflates, and its time (the median of
// rounds). Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/archives/packed_source.h"
#include "tests/support/more_container_fixtures.h"

namespace {

constexpr int kRounds = 15;
constexpr int kProbesPerRound = 200;

struct Probe {
  const char* name;
  Bytes file;
};

void Measure(const Probe& probe) {
  const ContainerFormat* format = ContainerForName(probe.name);
  if (!format) return;
  static uint8_t body[kLargestScreenBody];
  MemoryBytes memory = {probe.file.data(), probe.file.size()};
  uint64_t bytesRead = 0;
  uint64_t bytesInflated = 0;
  bool found = false;
  std::vector<double> perProbe;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kProbesPerRound; ++i) {
      CountedSource counted = {MemorySource(&memory), 0};
      const uint64_t inflatedBefore = BytesInflated();
      IdentifiedScreen screen;
      found = FindFirstContainerScreen(*format, CountingSource(&counted), body, &screen, nullptr) ==
              ContainerResult::kDone;
      bytesInflated = BytesInflated() - inflatedBefore;
      bytesRead = counted.bytesRead;
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    perProbe.push_back(spent.count() / kProbesPerRound);
  }
  std::sort(perProbe.begin(), perProbe.end());
  std::printf("%-44s %8zu bytes: %s, read %7llu, inflated %6llu, %8.1f us a probe (median)\n",
              probe.name, probe.file.size(), found ? "screen" : "none  ",
              static_cast<unsigned long long>(bytesRead),
              static_cast<unsigned long long>(bytesInflated), perProbe[perProbe.size() / 2]);
}

}  // namespace

int main() {
  const std::vector<Bytes> banks = Make128KBanks(1);
  std::vector<Bytes> pzx;
  for (const Bytes& saved : {MakeLoader("Exolon")[0], MakeLoader("Exolon")[1],
                             MakeTapeHeader(kTapeCode, "Exolon", kScreenBytes, kScreenAddress),
                             MakeScreenBlock(2), MakeFillerBlock(30000, 3)})
    for (const Bytes& block : MakePzxSaved(saved)) pzx.push_back(block);
  const std::vector<Probe> probes = {
      {"Manic Miner (1983)(Bug-Byte).szx", MakeSzx48(3, true)},
      {"Batman (1988)(Ocean)[128K][screen 7].szx", MakeSzx128(banks, 0x08, true)},
      {"Batman (1988)(Ocean)[128K][stored].szx", MakeSzx128(banks, 0x08, false)},
      {"Cybernoid (1988)(Hewson)[szx inside].rzx",
       MakeRzx({MakeRzxCreator(), MakeRzxSnapshot("szx", MakeSzx128(banks, 0x00, true), true),
                MakeRzxInput()})},
      {"Knight Lore (1984)(Ultimate)[z80 inside].rzx",
       MakeRzx(
           {MakeRzxSnapshot("z80", MakeZ80Paged(54, 4, 0x08, MakeZ80Pages128K(banks), true), true),
            MakeRzxInput()})},
      {"Exolon (1987)(Hewson).pzx", MakePzx(pzx)},
      {"Head over Heels (1987)(Ocean)[+3].dsk",
       MakePlus3Dsk({{"DISK", WithPlus3DosHeader(MakeFileBytes(300, 1), 0, 10)},
                     {"HEELS.BIN", WithPlus3DosHeader(MakeFileBytes(40000, 2))},
                     {"SCREEN.SCR", WithPlus3DosHeader(MakeScreen(4))}})},
  };
  for (const Probe& probe : probes) Measure(probe);
  return 0;
}
