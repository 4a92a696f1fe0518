// Reading screen files through the Windows file API: the rules see the file
// through a read-at-offset function, so a tape is read block header by block
// header and never whole.
#include <cstring>

#include "core/pages/file_pages.h"
#include "core/pages/zip_pages.h"
#include "core/win32/win32_io.h"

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

namespace {

ScreenReadHook gReadHook;

// What one opening of a file is asked for: its first screen or a page.
struct FileQuestion {
  uint32_t from;
  bool backward;
  ScreenAcceptor accept;
  uint8_t* body;
  FileScreen* screen;
  uint32_t answer;  // the page read; kNoPage for none
  uint32_t pages;   // with a page read: the count where the read saw the end
};

// A zip's end read through its kept directory.
struct KeptZip {
  HANDLE file;
  const ByteSource* source;
};

uint32_t ReadKeptZipEnd(void* context, int end, PageAcceptor accept, uint8_t* body,
                        FileScreen* screen, uint32_t* count) {
  const auto* zip = static_cast<const KeptZip*>(context);
  return ReadKeptZipPage(zip->file, *zip->source, kNoMember, kNoMember, 0, end, accept, body,
                         screen, count);
}

bool AskOpenedFile(const char* path, FileQuestion* question) {
  HANDLE file = OpenUnshared(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok) {
    const ByteSource source = {uint64_t(size.QuadPart), ReadHandleAt, file};
    KeptZip zip = {file, &source};
    question->answer =
        ReadPageOfFileOrZip(source, path, question->from, question->backward, ReadKeptZipEnd, &zip,
                            question->accept, question->body, question->screen, &question->pages);
    ok = question->answer != kNoPage;
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

bool ReadScreenFileInto(const char* path, uint8_t* body, FileScreen* screen) {
  return ReadScreenFilePage(path, 0, false, nullptr, body, screen) == 0;
}

uint32_t ReadScreenFilePage(const char* path, uint32_t from, bool backward, ScreenAcceptor accept,
                            uint8_t* body, FileScreen* screen, uint32_t* count) {
  FileQuestion question = {from, backward, accept, body, screen, kNoPage, 0};
  const bool ok = AskOpenedFile(path, &question);
  if (count) *count = ok ? question.pages : 0;
  if (gReadHook) gReadHook(path, ok);
  return ok ? question.answer : kNoPage;
}

void SetScreenReadHookForTests(ScreenReadHook hook) {
  gReadHook = hook;
}

bool ProbeScreenFile(const char* path) {
  static uint8_t scratch[kLargestScreenBody];
  FileScreen screen;
  return ReadScreenFileInto(path, scratch, &screen);
}
