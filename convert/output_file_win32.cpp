// Writing an output file so that its name only ever holds a whole file: the
// bytes go to a temporary name in the output's folder, which is then renamed
// onto the output, replacing an old one only under force, in one step.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "convert/file_reading.h"
#include "convert/output_file.h"
#include "convert/system_win32.h"
#include "convert/temp_names.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int64_t> runStart{0};
std::atomic<int> tempNamePauseMs{0};

int WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD step = DWORD(std::min<size_t>(bytes.size() - done, size_t(1) << 30));
    if (!WriteFile(file, bytes.data() + done, step, &wrote, nullptr))
      return ErrorFromSystem(GetLastError());
    done += wrote;
  }
  return 0;
}

// A name in the folder for the file about to be renamed over its output: this
// process's number and a count, so that no two workers ever share one.
std::string TempNameIn(const std::string& folder) {
  static std::atomic<uint64_t> count{0};
  return TempNameStart(folder) + std::to_string(count.fetch_add(1));
}

// True when the file at target already holds exactly these bytes: under force
// such an output is left as it is, its time set to now as a write would have
// set it, so that --update counts it as newer than its input.
bool HoldsAlready(const std::string& target, const std::vector<uint8_t>& bytes,
                  std::vector<uint8_t>* scratch) {
  const HANDLE file =
      CreateFileW(SystemPath(target).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  OpenedInput opened;
  opened.handle = reinterpret_cast<intptr_t>(file);
  LARGE_INTEGER size;
  bool same = false;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
      uint64_t(size.QuadPart) == bytes.size()) {
    scratch->resize(bytes.size());
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    same = ReadInputAt(&opened, 0, scratch->data(), bytes.size()) == bytes.size() &&
           std::memcmp(scratch->data(), bytes.data(), bytes.size()) == 0 &&
           SetFileTime(file, nullptr, nullptr, &now);
  }
  CloseHandle(file);
  return same;
}

// Writes the bytes under a new temporary name; ENOENT when the folder is missing.
int WriteTempFile(const std::string& folder, const std::vector<uint8_t>& bytes,
                  std::wstring* temp) {
  for (;;) {
    *temp = SystemPath(TempNameIn(folder));
    const HANDLE file = CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS) continue;  // a crashed run's file of that name
      return ErrorFromSystem(error);
    }
    int error = WriteAll(file, bytes);
    if (!CloseHandle(file) && error == 0) error = ErrorFromSystem(GetLastError());
    if (error != 0) DeleteFileW(temp->c_str());
    return error;
  }
}

}  // namespace

void PrepareOutputs() {
  runStart.store(int64_t(std::time(nullptr)));
}

void UseTempNamesForTest(int pauseMs) {
  tempNamePauseMs.store(pauseMs);
}

int WriteOutput(const std::string& target, const std::vector<uint8_t>& bytes, bool force) {
  static thread_local std::vector<uint8_t> existing;
  if (force && HoldsAlready(target, bytes, &existing)) return 0;
  std::string folder = fs::u8path(target).parent_path().u8string();
  if (folder.empty()) folder = ".";
  RemoveLeftoversOnce(folder, runStart.load());
  std::wstring temp;
  int error = WriteTempFile(folder, bytes, &temp);
  if (error == ENOENT) {
    // A folder of the input tree under the output folder, made at its first output.
    MakeFolders(folder);
    error = WriteTempFile(folder, bytes, &temp);
  }
  if (error != 0) return error;
  if (tempNamePauseMs.load() > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(tempNamePauseMs.load()));
  // Without force an existing file is never replaced, not even one that
  // appears while the run goes on: the rename itself refuses.
  if (!MoveFileExW(temp.c_str(), SystemPath(target).c_str(),
                   force ? MOVEFILE_REPLACE_EXISTING : 0)) {
    error = ErrorFromSystem(GetLastError());
    DeleteFileW(temp.c_str());
  }
  return error;
}

// In the form that takes paths past 260 characters.
std::string MakeFolders(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(fs::path(SystemPath(folder)), ec);
  return ec ? ec.message() : std::string();
}

int CheckOutputFolder(const std::string& folder) {
  std::wstring place = SystemPath(folder);
  for (;;) {
    const DWORD attributes = GetFileAttributesW(place.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
      // Whether a file can be made there is known only by making one.
      const std::wstring probe =
          place + L"\\" + WideText(kTempPrefix + std::to_string(GetCurrentProcessId())) + L"-check";
      const HANDLE file =
          CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (file == INVALID_HANDLE_VALUE) return ErrorFromSystem(GetLastError());
      CloseHandle(file);
      return 0;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      return ErrorFromSystem(error);
    const size_t cut = place.find_last_of(L'\\');
    // "\\?\C:" is the last folder that can be missing above.
    if (cut == std::wstring::npos || cut <= 6) return ENOENT;
    place.resize(cut);
  }
}
