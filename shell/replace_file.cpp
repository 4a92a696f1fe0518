// Replacing a file whole: the new bytes go to a file of their own beside it,
// which then takes the old file's place.
#include "shell/replace_file.h"

#include <cstdint>
#include <cstring>

#include "core/win32/win32_io.h"

namespace {

// A new file beside the target, under a short name of its own: a name made from
// the target's could pass the 255-character limit of a name in a drive's root
// folder, and a fixed few could all be taken by leftovers of earlier failures
// (a crash or a power cut mid-save). Names are tried in turn until one is free.
// temporary holds kWidePathUnits.
HANDLE CreateFileBeside(const wchar_t* target, wchar_t* temporary) {
  constexpr wchar_t kPrefix[] = L"~mr";
  constexpr size_t kPrefixUnits = sizeof kPrefix / sizeof kPrefix[0] - 1;
  size_t folder = 0;
  for (size_t i = 0; target[i]; ++i) {
    if (target[i] == L'\\' || target[i] == L'/' || target[i] == L':') folder = i + 1;
  }
  // The whole path stays within the longest the system takes.
  const size_t room = kWidePathUnits - 1 - folder;
  if (folder >= kWidePathUnits - 1 || room < kPrefixUnits + 1) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  const size_t digits = room - kPrefixUnits < 8 ? room - kPrefixUnits : 8;
  const uint64_t names = uint64_t(1) << (4 * digits);
  std::memcpy(temporary, target, folder * sizeof(wchar_t));
  std::memcpy(temporary + folder, kPrefix, kPrefixUnits * sizeof(wchar_t));
  for (uint64_t n = 0; n < names; ++n) {
    // Shortest form first: ~mr0, ~mr1, ... ~mrf, ~mr10.
    wsprintfW(temporary + folder + kPrefixUnits, L"%lx", static_cast<unsigned long>(n));
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Moves the finished new file over the target. ReplaceFileW keeps the target's
// attributes and security; where it cannot, the rename does the same job. Wine's
// ReplaceFileW keeps no attributes, and leaves a stray file of its own beside a
// target that another program holds, so the attributes go onto the new file
// first and a held target is refused before anything is moved.
bool PutInPlace(const wchar_t* temporary, const wchar_t* target, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    HANDLE held = CreateFileW(target, DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return false;
    CloseHandle(held);
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes & kKept) SetFileAttributesW(temporary, attributes & kKept);
    if (ReplaceFileW(target, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
      return true;
  }
  return MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING) != 0;
}

wchar_t gTemporaryFile[kWidePathUnits];

}  // namespace

bool ReplaceFileContents(const char* target, const void* bytes, DWORD size) {
  const WidePath wide(target);
  if (!wide.ok) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  // A read-only file is not to be replaced; not every file system says so itself.
  const DWORD attributes = GetFileAttributesW(wide.units);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  wchar_t* temporary = gTemporaryFile;
  HANDLE file = CreateFileBeside(wide.units, temporary);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool wroteAll = WriteFile(file, bytes, size, &wrote, nullptr);
  bool ok = wroteAll && wrote == size;
  if (wroteAll && !ok) SetLastError(ERROR_HANDLE_DISK_FULL);
  ok = ok && FlushFileBuffers(file);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok && PutInPlace(temporary, wide.units, attributes)) return true;
  if (ok) error = GetLastError();
  DeleteFileW(temporary);
  SetLastError(error);
  return false;
}
