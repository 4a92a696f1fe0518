// A zip's pages through the Windows file API: the pages of the zip last read
// (its directory and its members' order) are kept, so that paging through its
// members reads and sorts them once a visit, and again when the file's size
// or last-write time says it has changed.
#include <cstring>

#include "core/archives/read_window.h"
#include "core/archives/zip_names.h"
#include "core/win32/win32_io.h"
#include "core/pages/zip_pages.h"

namespace {

struct KeptZip {
  KeptZipPages zip;
  char memberName[kPathBytes];  // of the member last read
  size_t pageNameAt;            // where its own name begins in memberName
};

KeptZip gZip;

}  // namespace

bool KeepZipPagesOf(HANDLE file, const ByteSource& zip, KeptZipPages* kept) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  const uint64_t index = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  if (kept->kept && kept->size == zip.size && kept->volume == info.dwVolumeSerialNumber &&
      kept->index == index && CompareFileTime(&kept->written, &info.ftLastWriteTime) == 0)
    return true;
  ForgetZipPages(kept);
  if (ReadZipPages(zip, CompareMemberNames, &kept->pages) != ContainerResult::kDone) return false;
  kept->kept = true;
  kept->size = zip.size;
  kept->volume = info.dwVolumeSerialNumber;
  kept->index = index;
  kept->written = info.ftLastWriteTime;
  return true;
}

void ForgetZipPages(KeptZipPages* kept) {
  if (kept->kept) ReleaseZipPages(&kept->pages);
  kept->kept = false;
}

uint32_t ReadKeptZipPage(HANDLE file, const ByteSource& raw, uint32_t member, uint32_t inner,
                         uint32_t page, int direction, ScreenAcceptor accept, uint8_t* body,
                         FileScreen* screen, uint32_t* count) {
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  if (!KeepZipPagesOf(file, zip, &gZip.zip)) return kNoPage;
  ZipPageName name = {gZip.memberName, sizeof gZip.memberName, gZip.pageNameAt};
  const uint32_t found = StepZipPage(zip, gZip.zip.pages, member, inner, page, direction, accept,
                                     body, screen, count, &name);
  if (found != kNoPage) gZip.pageNameAt = name.pageNameAt;
  return found;
}

uint32_t StepScreenFileZipPage(const char* path, uint32_t member, uint32_t inner, uint32_t page,
                               int direction, ScreenAcceptor accept, uint8_t* body,
                               FileScreen* screen, uint32_t* count) {
  HANDLE file = OpenUnshared(path);
  if (file == INVALID_HANDLE_VALUE) return kNoPage;
  LARGE_INTEGER size{};
  uint32_t found = kNoPage;
  if (GetFileSizeEx(file, &size)) {
    const ByteSource source = {uint64_t(size.QuadPart), ReadHandleAt, file};
    found =
        ReadKeptZipPage(file, source, member, inner, page, direction, accept, body, screen, count);
  }
  CloseHandle(file);
  return found;
}

const char* LastZipMemberName() {
  return gZip.memberName;
}

const char* LastZipPageName() {
  return gZip.memberName + gZip.pageNameAt;
}

size_t KeptZipDirectoryBytes() {
  return gZip.zip.kept ? ZipPagesBytes(gZip.zip.pages) : 0;
}

void ForgetKeptZip() {
  ForgetZipPages(&gZip.zip);
}
