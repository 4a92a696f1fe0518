// Reading screen files through the Windows file API.
#include <cstring>

#include "core/screen_file.h"
#include "core/viewer_state.h"
#include "core/win32_io.h"

bool ProbeScreenFile(const char* path, ScreenProbe* probe) {
  // Unshared: a file that another program has open in any way is not taken.
  HANDLE file =
      CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  const ScreenForm form =
      GetFileSizeEx(file, &size) ? ScreenFormOfSize(uint64_t(size.QuadPart)) : ScreenForm::kNone;
  bool ok = form == ScreenForm::kRaw;
  if (form == ScreenForm::kHobeta) {
    uint8_t header[kHobetaHeaderBytes] = {};
    DWORD got = 0;
    ok = SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
         ReadFile(file, header, kHobetaHeaderBytes, &got, nullptr) && got == kHobetaHeaderBytes &&
         IsHobetaScreenHeader(header);
  }
  if (!ok) {
    CloseHandle(file);
    return false;
  }
  probe->file = file;
  probe->offset = ScreenBodyOffset(form);
  return true;
}

bool ReadScreenFile(const char* path) {
  ScreenProbe probe;
  if (!ProbeScreenFile(path, &probe)) return false;
  // Bytes that the read does not fill stay zero: black in every palette.
  std::memset(gViewer.pending.bytes, 0, kScreenBytes);
  DWORD got = 0;
  SetFilePointer(probe.file, LONG(probe.offset), nullptr, FILE_BEGIN);
  ReadFile(probe.file, gViewer.pending.bytes, kScreenBytes, &got, nullptr);
  CloseHandle(probe.file);
  gViewer.hasPending = true;
  gViewer.loadState = LoadState::kLoaded;
  return true;
}
