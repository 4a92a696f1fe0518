// Reading input files through handles of the wide API.
#include <algorithm>

#include "convert/file_reading.h"
#include "convert/system_win32.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile takes a DWORD count; reads go in steps well within it.
constexpr size_t kLargestRead = size_t(1) << 30;

void TakeInformation(const BY_HANDLE_FILE_INFORMATION& info, FileFacts* facts) {
  facts->folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts->regular = !facts->folder && (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  facts->size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts->modified = NanosecondsSince1970(info.ftLastWriteTime);
  facts->device = info.dwVolumeSerialNumber;
  facts->inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Looks a file up through a handle opened with the flags given; a folder opens
// too, so that it is told as a folder.
int LookUpThroughHandle(const std::string& path, DWORD access, DWORD flags, HANDLE* kept,
                        FileFacts* facts) {
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), access, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrorFromSystem(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    const int error = ErrorFromSystem(GetLastError());
    CloseHandle(file);
    return error;
  }
  TakeInformation(info, facts);
  // A pipe or a console is no regular file whatever its attributes say.
  if (GetFileType(file) != FILE_TYPE_DISK) facts->regular = false;
  if (kept)
    *kept = file;
  else
    CloseHandle(file);
  return 0;
}

}  // namespace

int OpenInput(const std::string& path, OpenedInput* input) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const int error =
      LookUpThroughHandle(path, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN, &file, &input->facts);
  if (error != 0) return error;
  input->handle = reinterpret_cast<intptr_t>(file);
  return 0;
}

void CloseInput(OpenedInput* input) {
  if (input->handle != -1) CloseHandle(reinterpret_cast<HANDLE>(input->handle));
  input->handle = -1;
}

size_t ReadInputAt(void* context, uint64_t offset, void* out, size_t count) {
  const HANDLE file = reinterpret_cast<HANDLE>(static_cast<OpenedInput*>(context)->handle);
  size_t have = 0;
  while (have < count) {
    OVERLAPPED at = {};
    const uint64_t position = offset + have;
    at.Offset = DWORD(position);
    at.OffsetHigh = DWORD(position >> 32);
    DWORD read = 0;
    const DWORD step = DWORD(std::min(count - have, kLargestRead));
    if (!ReadFile(file, static_cast<uint8_t*>(out) + have, step, &read, &at) || read == 0) break;
    have += read;
  }
  return have;
}

long long ReadInputPart(const OpenedInput& input, uint64_t offset, void* out, size_t count) {
  OVERLAPPED at = {};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD read = 0;
  if (ReadFile(reinterpret_cast<HANDLE>(input.handle), out, DWORD(std::min(count, kLargestRead)),
               &read, &at))
    return (long long)(read);
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF) return 0;
  errno = ErrorFromSystem(error);
  return -1;
}

int ReadWholeInput(const OpenedInput& input, size_t size, std::vector<uint8_t>* bytes) {
  // One byte more, so that a file that grew since its size was taken is seen
  // as the length it has now.
  bytes->resize(size + 1);
  const HANDLE file = reinterpret_cast<HANDLE>(input.handle);
  size_t have = 0;
  while (have < bytes->size()) {
    OVERLAPPED at = {};
    at.Offset = DWORD(uint64_t(have));
    at.OffsetHigh = DWORD(uint64_t(have) >> 32);
    DWORD read = 0;
    const DWORD step = DWORD(std::min(bytes->size() - have, kLargestRead));
    if (!ReadFile(file, bytes->data() + have, step, &read, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return ErrorFromSystem(error);
    }
    if (read == 0) break;
    have += read;
  }
  bytes->resize(have);
  return 0;
}

int LookUpPath(const std::string& path, FileFacts* facts) {
  return LookUpThroughHandle(path, FILE_READ_ATTRIBUTES, 0, nullptr, facts);
}

bool LookUpName(const std::string& path, FileFacts* facts) {
  return LookUpThroughHandle(path, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT, nullptr,
                             facts) == 0;
}

// Windows has no look-up relative to an open folder in its wide API: each
// name is looked up whole.
bool LookUpNameInFolder(FolderLookUp*, const std::string& path, FileFacts* facts) {
  return LookUpName(path, facts);
}

void EndFolderLookUp(FolderLookUp*) {}
