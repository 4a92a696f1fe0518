// The thumbnail handler's own time, as Explorer spends it: a new provider from
// the class factory, Initialize with the file's stream, GetThumbnail. The
// stream is opened beforehand, outside the time. Prints medians of many runs
// for a standard screen and a 40 KB tape, at Explorer's common sizes, read
// from a real file (SHCreateStreamOnFileEx) and from a named stream in memory,
// and the time of the file stream's own Stat, which the handler must call for
// the file's name and which Wine spends much of on the volume. Judges nothing.
//
// Usage: thumbnail_bench mirn-thumbNN.dll [runs]   (301 runs)
#include <windows.h>
#include <ole2.h>
#include <propsys.h>
#include <shlwapi.h>
#include <thumbcache.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"
#include "tests/support/reference_screen.h"
#include "tests/thumbs/test_stream.h"
#include "tests/win/win_test_support.h"
#include "thumbs/class_id.h"

namespace {

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

// One thumbnail, timed from the new provider to the returned bitmap; -1 when
// the handler refused.
double TimeOneThumbnail(IClassFactory* factory, IStream* stream, UINT side) {
  const double start = NowMs();
  IInitializeWithStream* init = nullptr;
  IThumbnailProvider* provider = nullptr;
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha;
  bool made = SUCCEEDED(factory->CreateInstance(nullptr, __uuidof(IInitializeWithStream),
                                                reinterpret_cast<void**>(&init))) &&
              SUCCEEDED(init->QueryInterface(__uuidof(IThumbnailProvider),
                                             reinterpret_cast<void**>(&provider))) &&
              SUCCEEDED(init->Initialize(stream, STGM_READ)) &&
              SUCCEEDED(provider->GetThumbnail(side, &bitmap, &alpha));
  if (provider) provider->Release();
  if (init) init->Release();
  const double took = NowMs() - start;
  if (bitmap) DeleteObject(bitmap);
  return made ? took : -1;
}

void PrintMedian(const char* what, const char* from, UINT side, std::vector<double>* times) {
  std::sort(times->begin(), times->end());
  std::printf("  %-16s %-6s at %3u: %.3f (%.3f, %.3f)\n", what, from, side,
              (*times)[times->size() / 2], times->front(), times->back());
}

struct Sample {
  const char* what;
  std::string name;
  Bytes bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: thumbnail_bench mirn-thumbNN.dll [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 301;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HMODULE module = LoadLibraryA(argv[1]);
  auto getClassObject =
      module ? reinterpret_cast<GetClassObjectFunction>(
                   reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")))
             : nullptr;
  IClassFactory* factory = nullptr;
  if (!getClassObject || FAILED(getClassObject(kThumbnailHandlerClass, IID_IClassFactory,
                                               reinterpret_cast<void**>(&factory)))) {
    std::fprintf(stderr, "%s: no thumbnail handler\n", argv[1]);
    return 1;
  }

  std::vector<Bytes> blocks = MakeLoader("Jet Set");
  blocks.push_back(MakeTapeHeader(kTapeCode, "loading", 6912, 16384));
  blocks.push_back(MakeScreenBlock(0x3C));
  blocks.push_back(MakeFillerBlock(32000, 7));
  const Sample samples[] = {
      {"standard screen", "Manic Miner [v1.1] (1983).final.scr", ref::RandomScreen(7)},
      {"40 KB tape", "Jet Set Willy & Co. (1984).v2.tap", MakeTap(blocks)},
  };
  wintest::TempFolder folder;
  std::printf("thumbnail handler's own time, median of %d runs (min, max), ms\n", runs);
  for (const Sample& sample : samples) {
    const std::string path = folder / sample.name;
    wintest::WriteBytes(path, sample.bytes);
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    for (const char* from : {"file", "memory"}) {
      for (UINT side : {256u, 96u}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
          IStream* file = nullptr;
          thumbtest::TestStream memory(sample.bytes, wide);
          if (from[0] == 'f' &&
              FAILED(SHCreateStreamOnFileEx(wide, STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE,
                                            nullptr, &file)))
            break;
          const double took = TimeOneThumbnail(factory, file ? file : &memory, side);
          if (file) file->Release();
          if (took < 0) break;
          times.push_back(took);
        }
        if (times.size() != size_t(runs)) {
          std::printf("  %-16s %-6s at %3u: refused\n", sample.what, from, side);
          continue;
        }
        PrintMedian(sample.what, from, side, &times);
      }
    }
  }
  std::vector<double> stats;
  for (int i = 0; i < runs; ++i) {
    IStream* file = nullptr;
    const std::string path = folder / samples[0].name;
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (FAILED(SHCreateStreamOnFileEx(wide, STGM_READ, 0, FALSE, nullptr, &file))) break;
    const double start = NowMs();
    STATSTG stat;
    if (SUCCEEDED(file->Stat(&stat, STATFLAG_DEFAULT))) CoTaskMemFree(stat.pwcsName);
    stats.push_back(NowMs() - start);
    file->Release();
  }
  if (!stats.empty()) {
    std::sort(stats.begin(), stats.end());
    std::printf("  of which the file stream's Stat: %.3f (%.3f, %.3f)\n", stats[stats.size() / 2],
                stats.front(), stats.back());
  }
  factory->Release();
  CoUninitialize();
  return 0;
}
