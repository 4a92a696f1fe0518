// UTF-8 and UTF-16, paths for the wide API, and system error codes.
#include "convert/system_win32.h"

#include <cerrno>
#include <string>

namespace {

// FILETIME counts 100 ns steps from 1601.
constexpr int64_t kFileTimeAt1970 = 116444736000000000;
constexpr int64_t kNanosecondsPerFileTimeStep = 100;

// A path with its start made whole: a relative one joined to the current
// folder, "\x" to the current drive's root and "C:x" to drive C's current
// folder. Only that start is asked of GetFullPathNameW: on the whole path it
// would also drop a name's trailing dots and spaces and take "nul.scr" for
// the device NUL, as the system reads names typed at it. Empty when the
// system cannot tell the start.
std::wstring WholePath(const std::wstring& given) {
  const bool onDrive = given.size() >= 2 && given[1] == L':';
  if (given.compare(0, 2, L"\\\\") == 0 || (onDrive && given.size() >= 3 && given[2] == L'\\'))
    return given;
  const std::wstring start = given[0] == L'\\' ? L"\\" : onDrive ? given.substr(0, 2) : L".";
  const DWORD needed = GetFullPathNameW(start.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring folder(needed, L'\0');
  folder.resize(GetFullPathNameW(start.c_str(), needed, folder.data(), nullptr));
  return folder + L"\\" + given.substr(start == L"." ? 0 : start.size());
}

// The length of a whole path's root, "C:\" or "\\server\share\", which ".."
// never climbs above.
size_t RootLength(const std::wstring& whole) {
  if (whole.compare(0, 2, L"\\\\") != 0) return 3;
  const size_t server = whole.find(L'\\', 2);
  const size_t share = server == std::wstring::npos ? server : whole.find(L'\\', server + 1);
  return share == std::wstring::npos ? whole.size() : share + 1;
}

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
  std::wstring given = WideText(path.empty() ? std::string(".") : path);
  if (given.compare(0, 4, L"\\\\?\\") == 0 || given.compare(0, 4, L"\\\\.\\") == 0) return given;
  for (wchar_t& c : given)
    if (c == L'/') c = L'\\';
  const std::wstring whole = WholePath(given);
  if (whole.empty()) return given;
  const size_t root = RootLength(whole);
  std::wstring result = whole.compare(0, 2, L"\\\\") == 0
                            ? L"\\\\?\\UNC\\" + whole.substr(2, root - 2)
                            : L"\\\\?\\" + whole.substr(0, root);
  if (result.back() != L'\\') result += L'\\';
  const size_t rootEnd = result.size();
  for (size_t at = root; at < whole.size();) {
    size_t end = whole.find(L'\\', at);
    if (end == std::wstring::npos) end = whole.size();
    const std::wstring part = whole.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      if (result.size() > rootEnd) result.resize(result.rfind(L'\\', result.size() - 2) + 1);
      continue;
    }
    result += part + L"\\";
  }
  if (result.size() > rootEnd) result.pop_back();
  return result;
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
