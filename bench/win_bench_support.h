// What the benchmarks under Wine share: a clock, a median, the files they
// write and the titles of the windows they watch.
#ifndef MIRN_BENCH_WIN_BENCH_SUPPORT_H
#define MIRN_BENCH_WIN_BENCH_SUPPORT_H

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"

namespace winbench {

inline double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline bool WriteWhole(const std::string& path, const Bytes& bytes) {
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

inline std::string TempFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

inline std::string WindowTitle(HWND window) {
  char text[300] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace winbench

#endif
