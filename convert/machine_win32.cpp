// Cores and error texts on Windows.
#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <thread>

#include "convert/machine.h"
#include "convert/options.h"
#include "convert/system_win32.h"

int UsableCores() {
  DWORD_PTR process = 0, system = 0;
  int cores = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    cores = int(std::bitset<sizeof(DWORD_PTR) * 8>(uint64_t(process)).count());
  if (cores < 1) cores = int(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMaxJobs);
}

std::string ErrorText(int error) {
  if (error < kSystemErrorBase) return std::strerror(error);
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(error - kSystemErrorBase), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = text ? Utf8Text(text, length) : std::string();
  if (text) LocalFree(text);
  // The system's texts end their sentence and the line; the converter's go on.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.'))
    words.pop_back();
  if (words.empty()) words = "system error " + std::to_string(error - kSystemErrorBase);
  return words;
}

bool IsDiskFull(int error) {
  return error == ENOSPC;
}
