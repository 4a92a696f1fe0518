// The pages of a zip in the real viewer, against the same screens unpacked in a
// folder: 30 Spaces posted at once to mirn.exe started on the first screen,
// timed until the title names the 31st. Then the first page of a zip of 65,535
// members (names of up to 64 characters), read as the viewer reads it, and the
// bytes its kept directory holds, as the code counts them. Prints figures and
// judges nothing.
//
// Usage: pages_bench mirn.exe [rounds]   (5 rounds)
// The folders are made once under the temporary folder and kept for later runs.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/containers/read_window.h"
#include "core/file_pages.h"
#include "core/win32_io.h"
#include "core/zip_pages.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"

namespace {

constexpr int kScreens = 1000;
constexpr int kQueuedPresses = 30;
constexpr int kLargestZipMembers = 65535;

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string ScreenName(int i) {
  char name[48];
  std::snprintf(name, sizeof name, "Screen %04d (1985)(Art & Co).scr", i);
  return name;
}

// Screens that differ, each with runs that deflate as real pictures do.
Bytes BenchScreen(int i) {
  Bytes screen = MakeScreen(uint8_t(i));
  screen[1] = uint8_t(i >> 8);
  return screen;
}

bool WriteWhole(const std::string& path, const Bytes& bytes) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
      data.nFileSizeLow == bytes.size() && data.nFileSizeHigh == 0)
    return true;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD wrote = 0;
  const bool ok = f != INVALID_HANDLE_VALUE &&
                  WriteFile(f, bytes.data(), DWORD(bytes.size()), &wrote, nullptr) &&
                  wrote == bytes.size();
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  return ok;
}

std::string TempFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

std::string WindowTitle(HWND window) {
  char text[300] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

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

// The viewer started on file in dir, 30 Spaces posted at once, timed until the
// title is last; negative when it did not get there.
double QueuedSpaces(const std::string& program, const std::string& dir, const std::string& file,
                    const std::string& first, const std::string& last) {
  std::string line = "\"" + program + "\" \"" + dir + "\\" + file + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                      &startup, &process))
    return -1;
  WaitForInputIdle(process.hProcess, 10000);
  ProcessWindow search{process.dwProcessId, nullptr};
  double ms = -1;
  for (int i = 0; i < 1000 && !(search.found && WindowTitle(search.found) == first); ++i) {
    EnumWindows(MatchViewer, reinterpret_cast<LPARAM>(&search));
    Sleep(10);
  }
  if (search.found) {
    const double start = NowMs();
    for (int i = 0; i < kQueuedPresses; ++i) {
      PostMessageA(search.found, WM_KEYDOWN, VK_SPACE, 1);
      PostMessageA(search.found, WM_KEYUP, VK_SPACE, 1 | 0xC0000000);
    }
    while (NowMs() - start < 60000) {
      if (WindowTitle(search.found) == last) {
        ms = NowMs() - start;
        break;
      }
      Sleep(1);
    }
    PostMessageA(search.found, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ms;
}

// A name of exactly 64 characters for member i of the largest zip.
std::string LongMemberName(int i) {
  char name[80];
  std::snprintf(name, sizeof name, "Collection (1982-1992)/Screens by many hands %05d (Art).scr",
                i);
  std::string padded = name;
  padded.insert(padded.size() - 4, std::string(64 - padded.size(), '_'));
  return padded;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: pages_bench mirn.exe [rounds]\n");
    return 2;
  }
  const std::string program = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  // The same 1,000 screens unpacked in a folder and deflated in one zip.
  const std::string folder = TempFolder("mirn-pages-folder");
  const std::string zipFolder = TempFolder("mirn-pages-zip");
  std::vector<ZipMember> members;
  for (int i = 0; i < kScreens; ++i) {
    const Bytes screen = BenchScreen(i);
    if (!WriteWhole(folder + "\\" + ScreenName(i), screen)) {
      std::printf("cannot write the folder\n");
      return 1;
    }
    members.push_back({"Art Pack/" + ScreenName(i), screen});
  }
  const char kPack[] = "Art Pack (1985).zip";
  const Bytes pack = MakeZip(members);
  if (!WriteWhole(zipFolder + "\\" + kPack, pack)) {
    std::printf("cannot write the zip\n");
    return 1;
  }
  std::vector<double> unpacked, zipped;
  for (int r = 0; r < rounds; ++r) {
    const double f = QueuedSpaces(program, folder, ScreenName(0), " Mirn - " + ScreenName(0),
                                  " Mirn - " + ScreenName(kQueuedPresses));
    const double z = QueuedSpaces(
        program, zipFolder, kPack, std::string(" Mirn - ") + kPack + ": Art Pack/" + ScreenName(0),
        std::string(" Mirn - ") + kPack + ": Art Pack/" + ScreenName(kQueuedPresses));
    if (f >= 0) unpacked.push_back(f);
    if (z >= 0) zipped.push_back(z);
  }
  std::printf("30 Spaces posted to mirn.exe, %d rounds (median ms):\n", rounds);
  std::printf("  through %d screens in a folder:     %8.1f (%zu rounds got there)\n", kScreens,
              Median(unpacked), unpacked.size());
  std::printf("  through the same screens in a zip:  %8.1f (%zu rounds got there)\n",
              Median(zipped), zipped.size());
  std::printf("  zip / folder = %.2f   (goal: at most 1.5); the zip %zu bytes\n",
              Median(unpacked) > 0 ? Median(zipped) / Median(unpacked) : 0.0, pack.size());

  // The largest zip a directory can count without ZIP64.
  const std::string largest = zipFolder + "\\Largest (65535 members).zip";
  {
    std::vector<ZipMember> many;
    const Bytes screen(6912, 0x38);
    for (int i = 0; i < kLargestZipMembers; ++i) many.push_back({LongMemberName(i), screen});
    const Bytes zip = MakeZip(many);
    if (!WriteWhole(largest, zip)) {
      std::printf("cannot write the largest zip\n");
      return 1;
    }
    std::printf("a zip of %d members, names of %zu characters, %zu bytes\n", kLargestZipMembers,
                LongMemberName(0).size(), zip.size());
  }
  static uint8_t body[kLargestScreenBody];
  std::vector<double> first;
  size_t indexBytes = 0;
  uint32_t member = kNoMember;
  for (int r = 0; r < rounds; ++r) {
    ForgetKeptZip();
    FileScreen screen = {};
    const double start = NowMs();
    const uint32_t page = ReadScreenFilePage(largest.c_str(), 0, false, nullptr, body, &screen);
    first.push_back(NowMs() - start);
    indexBytes = KeptZipDirectoryBytes();
    member = page == kNoPage ? kNoMember : screen.member;
  }
  std::printf(
      "its first page read as the viewer reads it: %.1f ms median (goal: within 100 ms), "
      "member %u (%s)\n",
      Median(first), member, member == 0 ? LastZipMemberName() : "not the first by name");
  // Of which the directory alone, read as the lister reads it.
  std::vector<double> directoryOnly;
  for (int r = 0; r < rounds; ++r) {
    HANDLE file = OpenUnshared(largest.c_str());
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    const ByteSource raw = {uint64_t(size.QuadPart), ReadHandleAt, file};
    ReadWindow window;
    const ByteSource zip = WindowedSource(&window, raw);
    ZipDirectory directory;
    const double start = NowMs();
    ReadZipDirectory(zip, &directory, nullptr);
    directoryOnly.push_back(NowMs() - start);
    ReleaseZipDirectory(&directory);
    CloseHandle(file);
  }
  std::printf("  of which its directory read: %.1f ms median\n", Median(directoryOnly));
  std::printf("its kept index: %zu bytes (goal: under 4 MB, %u)\n", indexBytes, 4u << 20);
  ForgetKeptZip();
  return 0;
}
