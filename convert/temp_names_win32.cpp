// Temporary names of this process, and the leftovers of an earlier run, by
// process numbers and the age of files.
#include <string>

#include "convert/system_win32.h"
#include "convert/temp_names.h"

namespace {

// Whether the process of that number has ended (or never was); a process that
// cannot be opened for lack of rights is running.
bool HasEnded(DWORD process) {
  const HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
  if (!handle) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}

}  // namespace

std::string TempNameStart(const std::string& folder) {
  return folder + "\\" + kTempPrefix + std::to_string(GetCurrentProcessId()) + "-";
}

void RemoveLeftovers(const std::string& folder, int64_t runStartSeconds) {
  const std::wstring wideFolder = SystemPath(folder);
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileExW((wideFolder + L"\\" + WideText(kTempPrefix) + L"*").c_str(), FindExInfoBasic,
                       &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  const DWORD self = GetCurrentProcessId();
  const int64_t runStart = runStartSeconds * 1000000000;
  do {
    const std::string name = Utf8Text(found.cFileName, wcslen(found.cFileName));
    const int64_t process = TempNameProcess(name);
    if (process == 0 || DWORD(process) == self || !HasEnded(DWORD(process))) continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (NanosecondsSince1970(found.ftLastWriteTime) >= runStart) continue;
    DeleteFileW((wideFolder + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}
