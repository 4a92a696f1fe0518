// UTF-8 and UTF-16, paths for the wide API, and system error codes.
#include "convert/system_win32.h"

#include <cerrno>

namespace {

// FILETIME counts 100 ns steps from 1601.
constexpr int64_t kFileTimeAt1970 = 116444736000000000;
constexpr int64_t kNanosecondsPerFileTimeStep = 100;

}  // namespace

std::wstring WideText(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8Text(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, int(length), utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::wstring SystemPath(const std::string& path) {
  const std::wstring given = WideText(path.empty() ? std::string(".") : path);
  if (given.compare(0, 4, L"\\\\?\\") == 0) return given;
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return given;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
  full.resize(length);
  if (full.compare(0, 4, L"\\\\.\\") == 0) return full;  // a device
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int ErrorFromSystem(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return kSystemErrorBase + int(code);
  }
}

int64_t NanosecondsSince1970(FILETIME time) {
  const int64_t steps = int64_t((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (steps - kFileTimeAt1970) * kNanosecondsPerFileTimeStep;
}

int64_t NanosecondsSince1970(LARGE_INTEGER time) {
  return (time.QuadPart - kFileTimeAt1970) * kNanosecondsPerFileTimeStep;
}
