// The thumbnail handler's own time, as Explorer spends it: a new provider from
// the class factory, Initialize with the file's stream, GetThumbnail. The
// stream is opened beforehand, outside the time. Prints medians of many runs
// for a standard screen and a 40 KB tape, at Explorer's common sizes, read
// from a real file (SHCreateStreamOnFileEx) and from a named stream in memory,
// and the time of the file stream's own Stat, which the handler must call for
// the file's name and which Wine spends much of on the volume. Then Explorer's
// calls for each hostile zip of the tests (tests/support/zip_fixtures.h), read
// from a real file, each zip in a process of its own (this program again)
// ended after kCaseSeconds, so that one the handler spends minutes on is
// reported as such. Judges nothing.
//
// Usage: thumbnail_bench mirn-thumbNN.dll [runs]   (301 runs)
//        thumbnail_bench mirn-thumbNN.dll --hostile INDEX PATH   (one zip, as a case)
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
#include "tests/support/zip_fixtures.h"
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

// A hostile zip's runs stop after kHostileRuns or once they have taken
// kHostileRunsSeconds; its process is ended after kCaseSeconds.
constexpr int kHostileRuns = 21;
constexpr double kHostileRunsSeconds = 10;
constexpr DWORD kCaseSeconds = 60;
constexpr UINT kExplorerSide = 256;

using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

// One thumbnail, timed from the new provider to GetThumbnail's return, whether
// it made one (made) or refused.
double TimeThumbnailCalls(IClassFactory* factory, IStream* stream, UINT side, bool* made) {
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
          SUCCEEDED(provider->GetThumbnail(side, &bitmap, &alpha));
  if (provider) provider->Release();
  if (init) init->Release();
  const double took = NowMs() - start;
  if (bitmap) DeleteObject(bitmap);
  return took;
}

// The same, -1 when the handler refused.
double TimeOneThumbnail(IClassFactory* factory, IStream* stream, UINT side) {
  bool made = false;
  const double took = TimeThumbnailCalls(factory, stream, side, &made);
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

IClassFactory* LoadHandler(const char* dll) {
  HMODULE module = LoadLibraryA(dll);
  auto getClassObject =
      module ? reinterpret_cast<GetClassObjectFunction>(
                   reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")))
             : nullptr;
  IClassFactory* factory = nullptr;
  if (!getClassObject || FAILED(getClassObject(kThumbnailHandlerClass, IID_IClassFactory,
                                               reinterpret_cast<void**>(&factory))))
    return nullptr;
  return factory;
}

// One hostile zip, as the case process times it: Explorer's calls on a stream
// of the file, at Explorer's common size.
int TimeHostileZip(IClassFactory* factory, const HostileZip& hostile, const std::string& path) {
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  std::vector<double> times;
  bool made = false;
  const double start = NowMs();
  for (int i = 0; i < kHostileRuns && NowMs() - start < kHostileRunsSeconds * 1000; ++i) {
    IStream* file = nullptr;
    if (FAILED(SHCreateStreamOnFileEx(wide, STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr,
                                      &file)))
      break;
    times.push_back(TimeThumbnailCalls(factory, file, kExplorerSide, &made));
    file->Release();
  }
  if (times.empty()) {
    std::printf("  %-46s no stream of %s\n", hostile.label, path.c_str());
    return 1;
  }
  std::sort(times.begin(), times.end());
  std::printf("  %-46s %10.3f (%.3f, %.3f) of %zu runs; %s\n", hostile.label,
              times[times.size() / 2], times.front(), times.back(), times.size(),
              made ? "a thumbnail" : "no thumbnail");
  return 0;
}

// Each hostile zip written to folder and timed in a process of its own.
void TimeHostileZips(const char* dll, const wintest::TempFolder& folder) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::printf("Explorer's calls on each hostile zip at %u, median (min, max), ms (goal: 50):\n",
              kExplorerSide);
  const std::vector<HostileZip>& zips = HostileZips();
  for (size_t i = 0; i < zips.size(); ++i) {
    const std::string path = folder / zips[i].fileName;
    if (!wintest::WriteBytes(path, zips[i].make())) {
      std::printf("  %-46s cannot be written\n", zips[i].label);
      continue;
    }
    std::string line = "\"" + std::string(self) + "\" \"" + dll + "\" --hostile " +
                       std::to_string(i) + " \"" + path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::fflush(stdout);
    if (!CreateProcessA(self, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
      std::printf("  %-46s no process to time it in\n", zips[i].label);
      continue;
    }
    if (WaitForSingleObject(process.hProcess, kCaseSeconds * 1000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      std::printf("  %-46s did not finish in %lu s\n", zips[i].label,
                  static_cast<unsigned long>(kCaseSeconds));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    wintest::RemoveFile(path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: thumbnail_bench mirn-thumbNN.dll [runs]\n");
    return 2;
  }
  const bool hostileCase = argc == 5 && std::string(argv[2]) == "--hostile";
  const int runs = argc > 2 && !hostileCase ? std::max(1, std::atoi(argv[2])) : 301;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IClassFactory* factory = LoadHandler(argv[1]);
  if (!factory) {
    std::fprintf(stderr, "%s: no thumbnail handler\n", argv[1]);
    return 1;
  }
  if (hostileCase) {
    const size_t index = size_t(std::atoi(argv[3]));
    const int status =
        index < HostileZips().size() ? TimeHostileZip(factory, HostileZips()[index], argv[4]) : 2;
    std::fflush(stdout);
    factory->Release();
    CoUninitialize();
    return status;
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
  TimeHostileZips(argv[1], folder);
  factory->Release();
  CoUninitialize();
  return 0;
}
