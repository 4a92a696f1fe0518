// The preview handler's own time, as the preview pane spends it: a new handler
// from the class factory, Initialize with the file's stream, SetWindow on a
// real window, DoPreview; and the same to the end of the pane's first paint.
// Beside it, the same DLL's thumbnail of the same file at 256, which reads the
// same first page. The stream is opened beforehand, outside the time. Prints
// the median and the slowest of many runs for everyday files (a screen, a
// tape, a zip of screens) and for files made to keep a reader busy (zips
// naming one huge tape many times, a zip of huge tapes, the largest tape of
// filler, zeros named as a tape, a 2 GB sparse tape); the goal is 50 ms for
// any file. Judges nothing.
//
// Usage: preview_bench mirn-thumbNN.dll [runs]   (101 runs; a tenth of them,
// at least 5, for the busy files)
#include <windows.h>
#include <ole2.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <thumbcache.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/reference_screen.h"
#include "tests/support/zip_fixtures.h"
#include "bench/win_bench_support.h"
#include "tests/win/win_test_support.h"
#include "thumbs/class_id.h"

namespace {

using namespace winbench;

using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

struct Timed {
  bool shown = false;   // DoPreview succeeded
  double returned = 0;  // to DoPreview's return, shown or refused
  double painted = 0;   // to the end of the first paint
};

// One preview, timed from the new handler.
Timed TimeOnePreview(IClassFactory* factory, IStream* stream, HWND host, const RECT& pane) {
  Timed timed;
  const double start = NowMs();
  IPreviewHandler* handler = nullptr;
  IInitializeWithStream* init = nullptr;
  const bool made = SUCCEEDED(factory->CreateInstance(nullptr, __uuidof(IPreviewHandler),
                                                      reinterpret_cast<void**>(&handler))) &&
                    SUCCEEDED(handler->QueryInterface(__uuidof(IInitializeWithStream),
                                                      reinterpret_cast<void**>(&init))) &&
                    SUCCEEDED(init->Initialize(stream, STGM_READ)) &&
                    SUCCEEDED(handler->SetWindow(host, &pane));
  timed.shown = made && SUCCEEDED(handler->DoPreview());
  timed.returned = NowMs() - start;
  if (timed.shown) {
    HWND window = GetWindow(host, GW_CHILD);
    if (window) UpdateWindow(window);
  }
  timed.painted = NowMs() - start;
  if (init) init->Release();
  if (handler) {
    handler->Unload();
    handler->Release();
  }
  PumpMessages();
  return timed;
}

// One thumbnail at 256 of the same stream, timed from the new provider, made
// or refused.
double TimeOneThumbnail(IClassFactory* factory, IStream* stream, bool* made) {
  const double start = NowMs();
  IInitializeWithStream* init = nullptr;
  IThumbnailProvider* provider = nullptr;
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha;
  *made = SUCCEEDED(factory->CreateInstance(nullptr, __uuidof(IInitializeWithStream),
                                            reinterpret_cast<void**>(&init))) &&
          SUCCEEDED(init->QueryInterface(__uuidof(IThumbnailProvider),
                                         reinterpret_cast<void**>(&provider))) &&
          SUCCEEDED(init->Initialize(stream, STGM_READ)) &&
          SUCCEEDED(provider->GetThumbnail(256, &bitmap, &alpha));
  if (provider) provider->Release();
  if (init) init->Release();
  const double took = NowMs() - start;
  if (bitmap) DeleteObject(bitmap);
  return took;
}

struct Sample {
  const char* what;
  std::string name;
  Bytes bytes;
  bool busy;  // made to keep a reader busy: fewer runs
};

// A TZX of filler blocks of about the size asked for, and no screen.
Bytes MakeFillerTzx(size_t bytes, uint8_t seed) {
  std::vector<Bytes> blocks;
  for (size_t made = 0; made + 62000 < bytes; made += 60004)
    blocks.push_back(MakeTzxStandard(MakeFillerBlock(60000, uint8_t(seed + made))));
  return MakeTzx(blocks);
}

constexpr int kLargestZipMembers = 65535;

// 64 characters, as long names in a large collection run.
std::string LongMemberName(int i) {
  char name[80];
  std::snprintf(name, sizeof name, "Collection (1982-1992)/Screens by many hands %05d (Art).scr",
                i);
  std::string padded = name;
  padded.insert(padded.size() - 4, std::string(64 - padded.size(), '_'));
  return padded;
}

// The zip of one member, its central entry written count times over.
Bytes NamedOver(const Bytes& zip, size_t count) {
  const size_t end = zip.size() - 22;
  const size_t at = ReadLittleEndian(zip.data() + end + 16, 4);
  const Bytes entry(zip.begin() + long(at), zip.begin() + long(end));
  Bytes out(zip.begin(), zip.begin() + long(at));
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), entry.begin(), entry.end());
  out.insert(out.end(), zip.begin() + long(end), zip.end());
  const size_t newEnd = out.size() - 22;
  const uint32_t entries = uint32_t(count > 0xFFFF ? 0xFFFF : count);
  PutLittleEndian(out, newEnd + 8, entries, 2);
  PutLittleEndian(out, newEnd + 10, entries, 2);
  PutLittleEndian(out, newEnd + 12, uint32_t(entry.size() * count), 4);
  return out;
}

// The zip of one member "Side 00.tzx", its member copied count times over,
// each under a name of its own ("Side 01.tzx" ...) and at a place of its own:
// count members to inflate, not one named again.
Bytes CopiedOver(const Bytes& zip, size_t count) {
  const size_t end = zip.size() - 22;
  const size_t at = ReadLittleEndian(zip.data() + end + 16, 4);
  const Bytes local(zip.begin(), zip.begin() + long(at));
  const Bytes entry(zip.begin() + long(at), zip.begin() + long(end));
  constexpr size_t kLocalName = 30, kEntryName = 46, kEntryLocalAt = 42, kDigits = 5;
  Bytes out, directory;
  for (size_t i = 0; i < count; ++i) {
    Bytes one = local, central = entry;
    for (Bytes* record : {&one, &central}) {
      const size_t name = record == &one ? kLocalName : kEntryName;
      (*record)[name + kDigits] = uint8_t('0' + i / 10 % 10);
      (*record)[name + kDigits + 1] = uint8_t('0' + i % 10);
    }
    PutLittleEndian(central, kEntryLocalAt, uint32_t(out.size()), 4);
    AppendBytes(out, one);
    AppendBytes(directory, central);
  }
  const uint32_t directoryAt = uint32_t(out.size());
  AppendBytes(out, directory);
  Bytes record(zip.begin() + long(end), zip.end());
  PutLittleEndian(record, 8, uint32_t(count), 2);
  PutLittleEndian(record, 10, uint32_t(count), 2);
  PutLittleEndian(record, 12, uint32_t(directory.size()), 4);
  PutLittleEndian(record, 16, directoryAt, 4);
  AppendBytes(out, record);
  return out;
}

std::vector<Sample> Samples() {
  std::vector<Bytes> blocks = MakeLoader("Jet Set");
  blocks.push_back(MakeTapeHeader(kTapeCode, "loading", 6912, 16384));
  blocks.push_back(MakeScreenBlock(0x3C));
  blocks.push_back(MakeFillerBlock(32000, 7));
  std::vector<ZipMember> screens;
  for (int i = 0; i < 1000; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Gallery (1987)/%04d Screen [a].scr", 999 - i);
    screens.push_back({name, ref::RandomScreen(uint32_t(i))});
  }
  const Bytes hugeTape = MakeFillerTzx((size_t(16) << 20) - 8192, 1);
  const Bytes oneHuge = MakeZip({{"Side 00.tzx", hugeTape}});
  std::vector<ZipMember> many;
  for (int i = 0; i < kLargestZipMembers; ++i)
    many.push_back({LongMemberName(i), Bytes(6912, 0x38)});
  std::vector<Bytes> filler = MakeLoader("Long");
  while (filler.size() < 1040) filler.push_back(MakeFillerBlock(4000, uint8_t(filler.size())));
  return {
      {"standard screen", "Manic Miner [v1.1] (1983).final.scr", ref::RandomScreen(7), false},
      {"40 KB tape", "Jet Set Willy & Co. (1984).v2.tap", MakeTap(blocks), false},
      {"zip of 1,000 screens", "Gallery (1987) & More.zip", MakeZip(screens), false},
      {"zip of 65,535 screens, long names", "Largest (65535 members).zip", MakeZip(many), true},
      {"one 16 MiB tape named 100 times", "Named Over (100).zip", NamedOver(oneHuge, 100), true},
      {"the same named 60,000 times", "Named Over (60000).zip", NamedOver(oneHuge, 60000), true},
      {"64 tapes of 16 MiB, no screen", "Huge Tapes (64).zip", CopiedOver(oneHuge, 64), true},
      {"4 MiB tape of 1,040 blocks, no screen", "Filler (4 MiB).tap", MakeTap(filler), true},
      {"16 MB of zeros named .tzx", "Zeros (16 MB).tzx", Bytes(16000000, 0), true},
  };
}

struct Spread {
  double median, slowest;
};

Spread SpreadOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return Spread{times[times.size() / 2], times.back()};
}

IStream* OpenStream(const std::string& path) {
  IStream* stream = nullptr;
  if (FAILED(SHCreateStreamOnFileEx(wintest::Wide(path).c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                    0, FALSE, nullptr, &stream)))
    return nullptr;
  return stream;
}

// Times previews and thumbnails of the file at path, each from a stream
// opened outside the time.
void MeasureFile(IClassFactory* previews, IClassFactory* thumbnails, HWND host, const RECT& pane,
                 const char* what, const std::string& path, uint64_t bytes, int runs) {
  std::vector<double> returned, painted, thumbnail;
  bool shown = true, thumbnailed = true;
  for (int i = 0; i < runs; ++i) {
    IStream* stream = OpenStream(path);
    if (!stream) break;
    const Timed timed = TimeOnePreview(previews, stream, host, pane);
    stream->Release();
    returned.push_back(timed.returned);
    painted.push_back(timed.painted);
    shown = shown && timed.shown;
    stream = OpenStream(path);
    if (!stream) break;
    bool made = false;
    thumbnail.push_back(TimeOneThumbnail(thumbnails, stream, &made));
    stream->Release();
    thumbnailed = thumbnailed && made;
  }
  if (thumbnail.empty()) {
    std::printf("  %-38s: could not be opened\n", what);
    return;
  }
  const Spread a = SpreadOf(returned), b = SpreadOf(painted), c = SpreadOf(thumbnail);
  std::printf(
      "  %-38s %10llu bytes: DoPreview %8.3f (slowest %8.3f) %s, to its paint %8.3f "
      "(%8.3f); its thumbnail %8.3f (%8.3f)%s\n",
      what, (unsigned long long)bytes, a.median, a.slowest, shown ? "shown  " : "refused", b.median,
      b.slowest, c.median, c.slowest, thumbnailed ? "" : " refused");
}

// Space in the pane, as the keyboard gives it to the focused window, timed to
// the end of the next page's paint: the first press, which for a zip reads its
// directory, and the median of the presses after it.
void MeasurePaging(IClassFactory* previews, HWND host, const RECT& pane, const char* what,
                   const std::string& path, int presses) {
  IStream* stream = OpenStream(path);
  if (!stream) return;
  IPreviewHandler* handler = nullptr;
  IInitializeWithStream* init = nullptr;
  previews->CreateInstance(nullptr, __uuidof(IPreviewHandler), reinterpret_cast<void**>(&handler));
  handler->QueryInterface(__uuidof(IInitializeWithStream), reinterpret_cast<void**>(&init));
  init->Initialize(stream, STGM_READ);
  handler->SetWindow(host, &pane);
  std::vector<double> later;
  double first = -1;
  if (SUCCEEDED(handler->DoPreview())) {
    HWND window = GetWindow(host, GW_CHILD);
    UpdateWindow(window);
    for (int i = 0; i <= presses; ++i) {
      const double start = NowMs();
      SendMessageW(window, WM_KEYDOWN, VK_SPACE, 1);
      UpdateWindow(window);
      const double took = NowMs() - start;
      if (i == 0) {
        first = took;
      } else {
        later.push_back(took);
      }
    }
  }
  init->Release();
  handler->Unload();
  handler->Release();
  stream->Release();
  PumpMessages();
  if (first < 0) return;
  std::printf("  %-38s the first Space %8.3f, the next %d %8.3f (slowest %8.3f)\n", what, first,
              presses, SpreadOf(later).median, SpreadOf(later).slowest);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_bench mirn-thumbNN.dll [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 101;
  const int busyRuns = std::max(5, runs / 10) | 1;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HMODULE module = LoadLibraryA(argv[1]);
  auto getClassObject =
      module ? reinterpret_cast<GetClassObjectFunction>(
                   reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")))
             : nullptr;
  IClassFactory *previews = nullptr, *thumbnails = nullptr;
  if (!getClassObject ||
      FAILED(getClassObject(kPreviewHandlerClass, IID_IClassFactory,
                            reinterpret_cast<void**>(&previews))) ||
      FAILED(getClassObject(kThumbnailHandlerClass, IID_IClassFactory,
                            reinterpret_cast<void**>(&thumbnails)))) {
    std::fprintf(stderr, "%s: no preview handler\n", argv[1]);
    return 1;
  }
  WNDCLASSW hostClass = {};
  hostClass.lpfnWndProc = DefWindowProcW;
  hostClass.hInstance = GetModuleHandleW(nullptr);
  hostClass.lpszClassName = L"MirnBenchPreviewHost";
  RegisterClassW(&hostClass);
  HWND host = CreateWindowExW(0, hostClass.lpszClassName, L"Preview pane", WS_POPUP | WS_VISIBLE, 0,
                              0, 700, 540, nullptr, nullptr, hostClass.hInstance, nullptr);
  PumpMessages();
  // A pane as Explorer's often is: a standard screen at twice its size.
  const RECT pane = {0, 0, 640, 480};

  wintest::TempFolder folder;
  struct Paged {
    const char* what;
    std::string path;
  };
  std::vector<Paged> paged;
  std::printf(
      "preview handler's own time in a pane of 640 x 480, and the thumbnail's at 256 beside it, "
      "median of %d runs (%d for the busy files), ms\n",
      runs, busyRuns);
  for (const Sample& sample : Samples()) {
    const std::string path = folder / sample.name;
    wintest::WriteBytes(path, sample.bytes);
    MeasureFile(previews, thumbnails, host, pane, sample.what, path, sample.bytes.size(),
                sample.busy ? busyRuns : runs);
    paged.push_back({sample.what, path});
  }
  // A tape that claims 2 GB, of which nothing is written.
  const std::string sparse = folder / "Sparse (2 GB).tap";
  HANDLE file = CreateFileW(wintest::Wide(sparse).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(2) << 30;
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
    MeasureFile(previews, thumbnails, host, pane, "2 GB sparse tape", sparse,
                uint64_t(end.QuadPart), busyRuns);
  }
  std::printf("paging with Space, ms\n");
  for (const Paged& p : paged) {
    MeasurePaging(previews, host, pane, p.what, p.path, 20);
    wintest::RemoveFile(p.path);
  }
  DestroyWindow(host);
  previews->Release();
  thumbnails->Release();
  CoUninitialize();
  return 0;
}
