// What a flashing screen costs while Flash is on: the viewer's processor time
// over a stretch of ticks, against the same stretch with Flash off. Wine gives
// no processor times of another process, so they are read from its Unix process.
//
// Usage: flash_bench MIRN.EXE FLASHING.SCR [SECONDS [ROUNDS]]   (10 s, 3 rounds)
// The viewer's registry key is put back as it was at the end.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/win/win_test_support.h"

namespace {

constexpr double kClockTicksPerSecond = 100;  // USER_HZ of Linux' /proc

// User plus system time of a Unix process so far, in clock ticks; -1 when unknown.
long ProcessorTicks(const std::string& pid) {
  const std::string stat = wintest::ReadProcFile("Z:\\proc\\" + pid + "\\stat");
  const size_t close = stat.rfind(')');  // the program name may hold spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = -1, stime = -1;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// Flash on or off, at zoom 3: the largest picture to paint at every tick.
void StoreFlash(bool on) {
  HKEY key;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return;
  const int32_t settings[7] = {40, 40, 1, -2, 3, 768, 576};
  RegSetValueExA(key, kSettingsValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(settings),
                 sizeof settings);
  const DWORD value = on ? 1 : 0;
  RegSetValueExA(key, kFlashValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
  RegCloseKey(key);
}

// The share of one core that the viewer used over the stretch; negative when
// it could not be measured.
double MeasureShare(const std::string& program, const std::string& screen, bool flash,
                    double seconds) {
  StoreFlash(flash);
  // The viewer's Unix process is found by its screen's path, which only it was
  // given: a copy named for this run's own Unix process.
  const wintest::TempFolder folder;
  const std::string copy = folder / ("flashing for " + wintest::FindOwnUnixProcess() + ".scr");
  if (!CopyFileA(screen.c_str(), copy.c_str(), FALSE)) return -1;
  std::string line = "\"" + program + "\" \"" + copy + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return -1;
  WaitForInputIdle(process.hProcess, 5000);
  Sleep(1500);  // past start-up and the first ticks
  const std::string pid = wintest::FindUnixProcessGiven(copy);
  double share = -1;
  if (!pid.empty()) {
    const long before = ProcessorTicks(pid);
    const DWORD start = GetTickCount();
    Sleep(DWORD(seconds * 1000));
    const long after = ProcessorTicks(pid);
    const double wall = (GetTickCount() - start) / 1000.0;
    if (before >= 0 && after >= before) share = (after - before) / kClockTicksPerSecond / wall;
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return share;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MIRN.EXE FLASHING.SCR [SECONDS [ROUNDS]]\n", argv[0]);
    return 2;
  }
  const double seconds = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 10;
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  std::vector<double> on, off;
  const wintest::KeptUserSettings kept;  // the user's values come back at the end
  std::printf("round   flash on   flash off   (share of one core)\n");
  for (int i = 1; i <= rounds; ++i) {
    const double a = MeasureShare(argv[1], argv[2], true, seconds);
    const double b = MeasureShare(argv[1], argv[2], false, seconds);
    if (a >= 0) on.push_back(a);
    if (b >= 0) off.push_back(b);
    std::printf("%5d   %7.2f%%   %8.2f%%\n", i, a * 100, b * 100);
    std::fflush(stdout);
  }
  std::printf("\nprocessor time of mirn showing a flashing screen, median of %d rounds of %.0f s\n",
              rounds, seconds);
  std::printf("  Flash on   %.2f%% of one core (zoom 3, a tick every 320 ms)\n", Median(on) * 100);
  std::printf("  Flash off  %.2f%% of one core\n", Median(off) * 100);
  return on.empty() ? 1 : 0;
}
