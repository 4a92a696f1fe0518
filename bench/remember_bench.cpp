// Next over a folder of 20,000 files that hold no screen, in the real viewer:
// mirn.exe started on the screen before them, Space posted, timed until the
// title names the screen after them; then Backspace back over them and Space
// again, which the listing that remembers what each file gave answers without
// reading them. Given an earlier build too, its figures are taken in the same
// run. Prints figures and judges nothing.
//
// Usage: remember_bench mirn.exe [earlier mirn.exe [rounds]]   (3 rounds)
// The folder is made once under the temporary folder and kept for later runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"
#include "bench/win_bench_support.h"

namespace {

using namespace winbench;

constexpr int kFiles = 20000;
const char kFirst[] = "A Screen (1985).scr";
const char kLast[] = "Z Screen (1986).scr";

struct ProcessWindow {
  DWORD process;
  HWND found;
};

BOOL CALLBACK MatchViewer(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ProcessWindow*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (owner != search->process || std::strcmp(cls, "mirn32") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The key posted, timed until the title ends with the name; negative when it did not.
double PressUntil(HWND window, WPARAM key, const char* name) {
  const double start = NowMs();
  PostMessageA(window, WM_KEYDOWN, key, 1);
  PostMessageA(window, WM_KEYUP, key, 1 | 0xC0000000);
  while (NowMs() - start < 120000) {
    if (EndsWith(WindowTitle(window), name)) return NowMs() - start;
    Sleep(1);
  }
  return -1;
}

struct Times {
  std::vector<double> first, back, second;
};

void Run(const std::string& program, const std::string& dir, Times* times) {
  std::string line = "\"" + program + "\" \"" + dir + "\\" + kFirst + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                      &startup, &process))
    return;
  WaitForInputIdle(process.hProcess, 10000);
  ProcessWindow search{process.dwProcessId, nullptr};
  for (int i = 0; i < 1000 && !(search.found && EndsWith(WindowTitle(search.found), kFirst)); ++i) {
    EnumWindows(MatchViewer, reinterpret_cast<LPARAM>(&search));
    Sleep(10);
  }
  if (search.found) {
    // The listing ahead is made while the first picture is looked at.
    Sleep(3000);
    times->first.push_back(PressUntil(search.found, VK_SPACE, kLast));
    times->back.push_back(PressUntil(search.found, VK_BACK, kFirst));
    times->second.push_back(PressUntil(search.found, VK_SPACE, kLast));
    PostMessageA(search.found, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

void Print(const char* build, const Times& t) {
  const double first = Median(t.first), second = Median(t.second);
  std::printf("%s: first Next %.0f ms, Prev back %.0f ms, second Next %.0f ms (%.3fx the first)\n",
              build, first, Median(t.back), second, first > 0 ? second / first : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: remember_bench mirn.exe [earlier mirn.exe [rounds]]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string earlier = argc > 2 ? argv[2] : "";
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "mirn-nothing-folder";
  if (CreateDirectoryA(dir.c_str(), nullptr)) {
    const Bytes data =
        MakeTap({MakeTapeHeader(kTapeCode, "data", 40, 32768), MakeFillerBlock(40, 7)});
    for (int i = 0; i < kFiles; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s\\Data %05d [a].tap", dir.c_str(), i);
      HANDLE f = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD wrote = 0;
      WriteFile(f, data.data(), DWORD(data.size()), &wrote, nullptr);
      CloseHandle(f);
    }
    for (const char* n : {kFirst, kLast}) {
      const Bytes screen = MakeScreen(uint8_t(n[0]));
      HANDLE f = CreateFileA((dir + "\\" + n).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                             nullptr);
      DWORD wrote = 0;
      WriteFile(f, screen.data(), DWORD(screen.size()), &wrote, nullptr);
      CloseHandle(f);
    }
  }
  std::printf("a folder of %d tapes that hold no screen between two screens\n", kFiles);
  Times now, before;
  // The builds take turns, so that both meet the same state of the machine.
  for (int r = 0; r < rounds; ++r) {
    Run(program, dir, &now);
    if (!earlier.empty()) Run(earlier, dir, &before);
  }
  Print("this build", now);
  if (!earlier.empty()) Print("the earlier build", before);
  return 0;
}
