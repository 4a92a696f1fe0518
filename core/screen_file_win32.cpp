// Reading screen files through the Windows file API: the rules see the file
// through a read-at-offset function, so a tape is read block header by block
// header and never whole.
#include <cstring>

#include "core/win32_io.h"

namespace {

size_t ReadHandleAt(void* context, uint64_t offset, void* out, size_t count) {
  HANDLE file = static_cast<HANDLE>(context);
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return 0;
  size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    const DWORD want = DWORD(count - done);
    if (!ReadFile(file, static_cast<uint8_t*>(out) + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

// Unshared: a file that another program has open in any way is not taken.
HANDLE OpenUnshared(const char* path) {
  const WidePath wide(path);
  if (!wide.ok) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.units, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

ScreenReadHook gReadHook;

bool ReadOpenedScreenFile(const char* path, uint8_t* body, FileScreen* screen) {
  HANDLE file = OpenUnshared(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok) {
    const ByteSource source = {uint64_t(size.QuadPart), ReadHandleAt, file};
    ok = ReadFirstScreen(source, path, body, screen);
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

bool ReadScreenFileInto(const char* path, uint8_t* body, FileScreen* screen) {
  const bool ok = ReadOpenedScreenFile(path, body, screen);
  if (gReadHook) gReadHook(path, ok);
  return ok;
}

void SetScreenReadHookForTests(ScreenReadHook hook) {
  gReadHook = hook;
}

bool ProbeScreenFile(const char* path) {
  static uint8_t scratch[kLargestScreenBody];
  FileScreen screen;
  return ReadScreenFileInto(path, scratch, &screen);
}
