// A zip's pages through the Windows file API: the directory of the zip last
// read is kept, so that paging through its members reads it once a visit, and
// read again when the file's size or last-write time says it has changed.
#include <cstring>

#include "core/containers/packed_member.h"
#include "core/containers/read_window.h"
#include "core/containers/zip_names.h"
#include "core/win32_io.h"
#include "core/zip_pages.h"

namespace {

struct KeptZip {
  bool kept;
  uint64_t size, index;
  DWORD volume;
  FILETIME written;
  ZipDirectory directory;
  char memberName[kPathBytes];  // of the member last read
};

KeptZip gZip;

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The kept directory when it is still this file's: the same file by its
// volume and index, of the same size and last-write time. Else the file's
// directory, read now.
bool KeepDirectoryOf(HANDLE file, const ByteSource& zip) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  const uint64_t index = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  if (gZip.kept && gZip.size == zip.size && gZip.volume == info.dwVolumeSerialNumber &&
      gZip.index == index && SameTime(gZip.written, info.ftLastWriteTime))
    return true;
  ForgetKeptZip();
  if (ReadZipDirectory(zip, &gZip.directory, nullptr) != ContainerResult::kDone) return false;
  gZip.kept = true;
  gZip.size = zip.size;
  gZip.volume = info.dwVolumeSerialNumber;
  gZip.index = index;
  gZip.written = info.ftLastWriteTime;
  return true;
}

}  // namespace

uint32_t ReadKeptZipPage(HANDLE file, const ByteSource& raw, uint32_t member, uint32_t page,
                         int direction, ScreenAcceptor accept, uint8_t* body, FileScreen* screen,
                         uint32_t* count) {
  if (raw.size > kLargestArchiveFile) return kNoPage;
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  if (!KeepDirectoryOf(file, zip)) return kNoPage;
  const uint32_t found = StepZipPage(zip, gZip.directory, member, page, direction,
                                     CompareMemberNames, accept, body, screen, count);
  if (found != kNoPage)
    ZipEntryName(zip, gZip.directory.entries[screen->member], gZip.memberName,
                 sizeof gZip.memberName);
  return found;
}

uint32_t StepScreenFileZipPage(const char* path, uint32_t member, uint32_t page, int direction,
                               ScreenAcceptor accept, uint8_t* body, FileScreen* screen,
                               uint32_t* count) {
  HANDLE file = OpenUnshared(path);
  if (file == INVALID_HANDLE_VALUE) return kNoPage;
  LARGE_INTEGER size{};
  uint32_t found = kNoPage;
  if (GetFileSizeEx(file, &size)) {
    const ByteSource source = {uint64_t(size.QuadPart), ReadHandleAt, file};
    found = ReadKeptZipPage(file, source, member, page, direction, accept, body, screen, count);
  }
  CloseHandle(file);
  return found;
}

const char* LastZipMemberName() {
  return gZip.memberName;
}

size_t KeptZipDirectoryBytes() {
  return gZip.kept ? ZipDirectoryBytes(gZip.directory) : 0;
}

void ForgetKeptZip() {
  if (gZip.kept) ReleaseZipDirectory(&gZip.directory);
  gZip.kept = false;
}
