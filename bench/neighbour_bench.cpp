// Next in a folder of many screens: the viewer's search against the bare listing
// of the folder, which no search can beat, and against opening every candidate.
// Prints figures and judges nothing.
//
// The first Next as the viewer makes it, its choice read once and ready to show,
// against the same press with the chosen file read again, as the earlier viewer
// loaded it; and how many files each kind of press reads.
//
// Then the presses after the first, which choose from the kept listing: 30 Nexts
// in a row against 30 bare listings and against the always-list procedure of
// the earlier build, a single Next in a folder of 50 screens, and, given the
// program, 30 Spaces posted to the real viewer's window, and the first Space
// 1.5 s and 0.1 s after its picture came up, timed from the key to the new
// title, while or after the viewer lists the folder on its listing thread.
// Given an earlier build too, its figures are taken in the same run.
//
// Usage: neighbour_bench [files [rounds [mirn.exe [kind [earlier mirn.exe]]]]]
// (20000 files, 9 rounds; kind screens, or tap: a folder of tape images instead
// of screens; mixed: screens of every form; zip: a folder of zips each holding
// a tape, with what a probe of a zipped tape, disk and gzipped tape reads and
// inflates; answers: one screen among empty files, and the longest wait for an
// answer to a message sent every 10 ms while the viewer lists them)
// The folders are made once under the temporary folder and kept for later runs.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "core/archives/packed_member.h"
#include "core/archives/packed_source.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"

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

// The kind of file the folder holds: screen files; tape images of about 40 KB
// as real ones are, each with its loading screen after a CODE header; or screens
// of every form in turn, wrapped and bare.
// kAnswers: one screen among empty files, the folder the window must stay
// answering in while it is listed.
enum class FolderKind { kScreens, kTapes, kMixed, kZips, kAnswers };
FolderKind gKind = FolderKind::kScreens;
bool gTapes = false;

// The mixed folder's forms in turn: extension and length.
struct MixedForm {
  const char* extension;
  size_t bytes;
};
const MixedForm kMixedForms[] = {{"scr", 6912},  {"$c", 6929},   {"scr", 6144},  {"scr", 6976},
                                 {"mlt", 12288}, {"scr", 12288}, {"scr", 12289}, {"img", 13824}};
constexpr int kMixedFormCount = int(sizeof kMixedForms / sizeof kMixedForms[0]);

std::string ZipFileName(int i);
std::vector<uint8_t> ZipFileContent();

std::string FileName(int i) {
  char name[32];
  if (gKind == FolderKind::kZips) return ZipFileName(i);
  if (gKind == FolderKind::kMixed) {
    std::snprintf(name, sizeof name, "mix%05d.%s", i, kMixedForms[i % kMixedFormCount].extension);
  } else {
    std::snprintf(name, sizeof name, gTapes ? "tap%05d.tap" : "scr%05d.scr", i);
  }
  return name;
}

std::vector<uint8_t> FileContent(const std::vector<uint8_t>& screen) {
  if (gKind == FolderKind::kZips) return ZipFileContent();
  if (!gTapes) return screen;  // the screens, and the first file of kAnswers
  constexpr size_t kGameBytes = 33000;
  return MakeTap(
      {MakeTapeHeader(kTapeCode, "loading", uint16_t(screen.size()), uint16_t(kScreenAddress)),
       MakeTapeBlock(kDataFlag, screen), MakeTapeBlock(kDataFlag, Bytes(kGameBytes, 0x5A))});
}

// A file of the mixed folder: patterned bytes of its form's length; the Hobeta
// file's header gives its body's length twice.
std::vector<uint8_t> MixedContent(int i) {
  const MixedForm& form = kMixedForms[i % kMixedFormCount];
  std::vector<uint8_t> bytes(form.bytes);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(k * 7 + 3);
  if (form.bytes == 6929) {
    const uint8_t lengths[4] = {0x00, 0x1B, 0x00, 0x1B};
    std::memcpy(bytes.data() + 11, lengths, sizeof lengths);
  }
  return bytes;
}

// Makes what is missing: a run that was cut short leaves a folder to finish.
bool MakeFolder(const std::string& dir, int files) {
  CreateDirectoryA(dir.c_str(), nullptr);
  std::vector<uint8_t> picture(6912);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7 + 3);
  const std::vector<uint8_t> same = FileContent(picture);
  int made = 0;
  const double start = NowMs();
  for (int i = 0; i < files; ++i) {
    const std::vector<uint8_t> screen = gKind == FolderKind::kMixed ? MixedContent(i)
                                        : gKind == FolderKind::kAnswers && i > 0
                                            ? std::vector<uint8_t>()
                                            : same;
    const std::string path = dir + "\\" + FileName(i);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.nFileSizeHigh == 0 &&
        data.nFileSizeLow == screen.size())
      continue;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD wrote = 0;
    const bool ok = f != INVALID_HANDLE_VALUE &&
                    WriteFile(f, screen.data(), DWORD(screen.size()), &wrote, nullptr) &&
                    wrote == screen.size();
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    if (!ok) {
      std::printf("cannot write %s\n", path.c_str());
      return false;
    }
    ++made;
  }
  if (made) std::printf("made %d files in %.0f ms\n", made, NowMs() - start);
  return true;
}

// ---- Zips ------------------------------------------------------------------

std::string ZipFileName(int i) {
  char name[48];
  std::snprintf(name, sizeof name, "Game %05d (1984)(Bug-Byte)[a].zip", i);
  return name;
}

// Bytes that do not compress, as a game's code and data hardly do.
Bytes GameBytes(size_t count, uint32_t seed) {
  Bytes bytes(count);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  return bytes;
}

// A tape of about 40 KB as games are kept: a loader, the screen behind its CODE
// header, the game.
Bytes GameTape() {
  return MakeTap({MakeTapeHeader(kTapeProgram, "Loader", 40, 10), MakeFillerBlock(40, 1),
                  MakeTapeHeader(kTapeCode, "screen", 6912, uint16_t(kScreenAddress)),
                  MakeScreenBlock(7), MakeTapeHeader(kTapeCode, "game", 33000, 24576),
                  MakeTapeBlock(kDataFlag, GameBytes(33000, 1))});
}

std::vector<uint8_t> ZipFileContent() {
  static const Bytes zip =
      MakeZip({{"readme.txt", Bytes(300, 'r')}, {"Game (1984)(Bug-Byte)[a].tap", GameTape()}});
  return zip;
}

// What one probe of an archive costs: the bytes it reads of the archive, and the
// bytes it inflates, against the archive's and its member's sizes.
void PrintArchiveProbe(const char* label, const Bytes& archive, const char* name,
                       size_t memberBytes) {
  MemoryBytes memory = {archive.data(), archive.size()};
  CountedSource counted = {MemorySource(&memory), 0};
  static uint8_t body[kLargestScreenBody];
  FileScreen screen = {};
  const uint64_t inflated = BytesInflated();
  const bool found = ReadFirstScreen(CountingSource(&counted), name, body, &screen);
  std::printf("%-28s %8zu %8zu %10llu %13llu   (%s)\n", label, archive.size(), memberBytes,
              (unsigned long long)counted.bytesRead,
              (unsigned long long)(BytesInflated() - inflated),
              found ? "screen found" : "no screen");
}

void PrintArchiveProbes() {
  const Bytes tape = GameTape();
  const Bytes disk = MakeTrd({{"boot", 'B', 0, GameBytes(1500, 2)},
                              {"screen", 'C', 16384, MakeScreen(8)},
                              {"game", 'C', 24576, GameBytes(40000, 3)}});
  std::printf("%-28s %8s %8s %10s %13s\n", "per probe", "archive", "member", "bytes read",
              "bytes inflated");
  PrintArchiveProbe("zipped tape", ZipFileContent(), "Game (1984)(Bug-Byte)[a].zip", tape.size());
  PrintArchiveProbe("zipped tape, stored", MakeZip({{"Game.tap", tape, false}}), "Game.zip",
                    tape.size());
  PrintArchiveProbe("zipped disk", MakeZip({{"Black Raven (1997).trd", disk}}),
                    "Black Raven (1997).zip", disk.size());
  PrintArchiveProbe("gzipped tape", MakeGzip("Game.tap", tape), "Game.tap.gz", tape.size());
}

// The time of one probe of the folder's first zip, through the file system.
double ProbeFirstZipMs(int rounds) {
  std::vector<double> ms;
  for (int r = 0; r < rounds * 20; ++r) {
    const double start = NowMs();
    ProbeScreenFile(ZipFileName(0).c_str());
    ms.push_back(NowMs() - start);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The floor: the folder listed and nothing else done.
int BareListing() {
  int entries = 0;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do ++entries;
  while (FindNextFileA(find, &entry));
  FindClose(find);
  return entries;
}

// The listing with a number of comparisons per entry, as a search makes them.
int ListingWithCompares(const char* current, int compares) {
  int before = 0;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    for (int i = 0; i < compares; ++i) before += lstrcmpiA(current, entry.cFileName) > 0;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return before;
}

// The same with the wide functions, which convert no name on the way.
int WideListingWithCompares(const wchar_t* current, int compares) {
  int before = 0;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(L"*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    for (int i = 0; i < compares; ++i) before += lstrcmpiW(current, entry.cFileName) > 0;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return before;
}

int CompareNames(const char* a, const char* b) {
  return lstrcmpiA(a, b);
}

// The listing half of the viewer's search: every entry offered, no file opened;
// the nearest candidate is taken out but not opened.
std::string OfferedListing(int direction, const char* current) {
  NeighbourSearch search;
  BeginNeighbourSearch(&search, direction, current, CompareNames);
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        OfferNeighbourEntry(&search, entry.cFileName, entry.nFileSizeLow);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  char nearest[kPathBytes] = "none";
  TakeNearestCandidate(&search, nearest);
  EndNeighbourSearch(&search);
  return nearest;
}

// The plain procedure: every entry in the direction opened and recognised.
bool ProbeEveryCandidate(int direction, const char* current, char* name) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    if (entry.cFileName[0] == '.') continue;
    const int c = Sign(lstrcmpiA(current, entry.cFileName));
    if (c == 0 || c + direction != 0) continue;
    if (!ProbeScreenFile(entry.cFileName)) continue;
    if (!found || Sign(lstrcmpiA(name, entry.cFileName)) == direction) {
      std::strcpy(name, entry.cFileName);
      found = true;
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return found;
}

// Thirty presses in a row from the first file, each from the file the last one
// chose, as a held key pages; the name the last one chose.
constexpr int kQueuedPresses = 30;

std::string PressInARow(bool (*find)(int, const char*, char*)) {
  char current[kPathBytes];
  std::strcpy(current, FileName(0).c_str());
  for (int i = 0; i < kQueuedPresses; ++i) {
    char name[kPathBytes];
    if (!find(kNext, current, name)) return "none";
    std::strcpy(current, name);
  }
  return current;
}

std::string WindowTitle(HWND window) {
  char text[300] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

struct ProcessWindow {
  DWORD process;
  HWND found;
};

BOOL CALLBACK MatchViewer(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ProcessWindow*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (owner != search->process || std::strcmp(cls, "mirn32") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

// True when the title names the file: a zip's page names its member after it.
bool TitleNames(const std::string& title, const std::string& file) {
  return title == file || title.compare(0, file.size() + 2, file + ": ") == 0;
}

// The real viewer started on the first file of the folder, 30 Spaces posted to
// its window at once, timed until its title names the 30th file after the first.
// A negative time when it did not get there.
double QueuedSpacesInTheViewer(const std::string& program, const std::string& dir) {
  std::string line = "\"" + program + "\" \"" + dir + "\\" + FileName(0) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                      &startup, &process))
    return -1;
  WaitForInputIdle(process.hProcess, 10000);
  ProcessWindow search{process.dwProcessId, nullptr};
  const std::string first = " Mirn - " + FileName(0);
  const std::string last = " Mirn - " + FileName(kQueuedPresses);
  double ms = -1;
  for (int i = 0; i < 1000 && !(search.found && TitleNames(WindowTitle(search.found), first));
       ++i) {
    EnumWindows(MatchViewer, reinterpret_cast<LPARAM>(&search));
    Sleep(10);
  }
  if (search.found) {
    const double start = NowMs();
    for (int i = 0; i < kQueuedPresses; ++i) {
      PostMessageA(search.found, WM_KEYDOWN, VK_SPACE, 1);
      PostMessageA(search.found, WM_KEYUP, VK_SPACE, 1 | 0xC0000000);
    }
    while (NowMs() - start < 60000) {
      if (TitleNames(WindowTitle(search.found), last)) {
        ms = NowMs() - start;
        break;
      }
      Sleep(1);
    }
    PostMessageA(search.found, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ms;
}

// One run of a viewer program on the folder's first file, its window found once
// its title shows that file. Ended by WM_CLOSE, or terminated.
struct ViewerRun {
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
  double shownAt = 0;  // when the first title was seen
};

bool StartViewerOn(const std::string& program, const std::string& dir, ViewerRun* run) {
  std::string line = "\"" + program + "\" \"" + dir + "\\" + FileName(0) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                      &startup, &run->process))
    return false;
  WaitForInputIdle(run->process.hProcess, 10000);
  ProcessWindow search{run->process.dwProcessId, nullptr};
  const std::string first = " Mirn - " + FileName(0);
  for (int i = 0; i < 5000 && !(search.found && TitleNames(WindowTitle(search.found), first));
       ++i) {
    EnumWindows(MatchViewer, reinterpret_cast<LPARAM>(&search));
    Sleep(1);
  }
  run->window = search.found;
  run->shownAt = NowMs();
  return run->window != nullptr;
}

void EndViewer(ViewerRun* run) {
  if (run->window) PostMessageA(run->window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(run->process.hProcess, 5000) != WAIT_OBJECT_0)
    TerminateProcess(run->process.hProcess, 1);
  CloseHandle(run->process.hThread);
  CloseHandle(run->process.hProcess);
}

// The first Space a while after the picture came up, timed from the key to the
// new title; -1 when it never came.
double FirstSpaceInTheViewer(const std::string& program, const std::string& dir, double afterMs) {
  ViewerRun run;
  double ms = -1;
  if (StartViewerOn(program, dir, &run)) {
    while (NowMs() - run.shownAt < afterMs) Sleep(1);
    const std::string next = " Mirn - " + FileName(1);
    const double start = NowMs();
    PostMessageA(run.window, WM_KEYDOWN, VK_SPACE, 1);
    PostMessageA(run.window, WM_KEYUP, VK_SPACE, 1 | 0xC0000000);
    while (NowMs() - start < 60000) {
      if (TitleNames(WindowTitle(run.window), next)) {
        ms = NowMs() - start;
        break;
      }
      Sleep(0);
    }
  }
  EndViewer(&run);
  return ms;
}

// The longest wait for an answer to a message sent every 10 ms for the given
// time from the moment the picture is up and a Space is pressed, while the
// viewer lists its folder.
double LongestAnswerInTheViewer(const std::string& program, const std::string& dir, double forMs,
                                int* sent) {
  ViewerRun run;
  double longest = -1;
  *sent = 0;
  if (StartViewerOn(program, dir, &run)) {
    longest = 0;
    // A Space at once, which an earlier build answered by listing the folder
    // on the window's thread.
    PostMessageA(run.window, WM_KEYDOWN, VK_SPACE, 1);
    PostMessageA(run.window, WM_KEYUP, VK_SPACE, 1 | 0xC0000000);
    while (NowMs() - run.shownAt < forMs) {
      const double start = NowMs();
      DWORD_PTR answer = 0;
      SendMessageTimeoutA(run.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
      longest = std::max(longest, NowMs() - start);
      ++*sent;
      Sleep(10);
    }
  }
  EndViewer(&run);
  return longest;
}

// The listing ahead as the viewer makes it, on the listing thread, in this
// process: how long until its end arrives, and the bytes it holds.
double ListingAheadMs(size_t* bytes) {
  ForgetFolderListing();
  HWND window =
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  const double start = NowMs();
  double ms = -1;
  if (ListFolderAhead(window, WM_APP) == ListingAhead::kListing) {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_APP) {
        FinishBackgroundJob(reinterpret_cast<BackgroundJob*>(msg.lParam));
        ms = NowMs() - start;
        break;
      }
      DispatchMessageA(&msg);
    }
  }
  *bytes = KeptListingBytes();
  DestroyWindow(window);
  ForgetFolderListing();
  return ms;
}

// The screen files read, however many presses read them.
uint32_t gFilesRead;

void CountRead(const char*, bool) {
  ++gFilesRead;
}

// The first Next as the viewer makes it: the chosen file's screen is what the
// press read. The earlier viewer read the chosen file a second time to load it.
std::string NextAndLoad(const char* current, bool readAgain) {
  static ScreenRead read;
  char name[kPathBytes];
  if (!FindNeighbourFile(kNext, current, name, &read, nullptr)) return "none";
  if (readAgain && !ReadScreenFileInto(name, read.body, &read.screen)) return "vanished";
  return name;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const std::string program = argc > 3 ? argv[3] : "";
  gTapes = argc > 4 && std::strcmp(argv[4], "tap") == 0;
  if (gTapes) gKind = FolderKind::kTapes;
  if (argc > 4 && std::strcmp(argv[4], "mixed") == 0) gKind = FolderKind::kMixed;
  if (argc > 4 && std::strcmp(argv[4], "zip") == 0) gKind = FolderKind::kZips;
  if (argc > 4 && std::strcmp(argv[4], "answers") == 0) gKind = FolderKind::kAnswers;
  // The earlier build, measured beside this one in the same run.
  const std::string earlier = argc > 5 ? argv[5] : "";

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "mirn-neighbour-bench-" + (gTapes ? "tap-" : "") +
                          (gKind == FolderKind::kMixed ? "mixed-" : "") +
                          (gKind == FolderKind::kZips ? "zip-" : "") +
                          (gKind == FolderKind::kAnswers ? "answers-" : "") + std::to_string(files);
  if (!MakeFolder(dir, files)) return 1;
  if (gKind == FolderKind::kAnswers) {
    // A message every 10 ms for the first 5 s of each run, the listing running.
    for (const std::string& viewer : {program, earlier}) {
      if (viewer.empty()) continue;
      for (int r = 0; r < std::max(1, rounds / 3); ++r) {
        int sent = 0;
        const double longest = LongestAnswerInTheViewer(viewer, dir, 5000, &sent);
        std::printf(
            "%s: the longest answer of %d messages, one every 10 ms, in a folder of %d "
            "files: %.1f ms   (goal: at most 50)\n",
            viewer == program ? "this build" : "earlier build", sent, files, longest);
      }
    }
    if (!SetCurrentDirectoryA(dir.c_str())) return 1;
    size_t bytes = 0;
    const double bare0 = NowMs();
    const int entries = BareListing();
    const double bare = NowMs() - bare0;
    const double ms = ListingAheadMs(&bytes);
    std::printf("bare listing of %d entries: %.1f ms; the listing ahead: %.1f ms\n", entries, bare,
                ms);
    return 0;
  }
  if (!SetCurrentDirectoryA(dir.c_str())) {
    std::printf("cannot enter %s\n", dir.c_str());
    return 1;
  }
  const std::string first = FileName(0);
  const char* current = first.c_str();
  wchar_t wideCurrent[32];
  MultiByteToWideChar(CP_ACP, 0, current, -1, wideCurrent, 32);

  struct Measure {
    const char* label;
    std::vector<double> ms;
    std::string result;
  };
  Measure a{"(a) FindNeighbourFile, the first Next in the folder", {}, ""};
  Measure today{"(a0) the same, always listing (the earlier build)", {}, ""};
  Measure loaded{"(al) the first Next, read once and ready to show", {}, ""};
  Measure loadedTwice{"(al2) the same, its file read again to load it", {}, ""};
  Measure b{"(b) bare listing, FindFirstFileA/FindNextFileA", {}, ""};
  Measure c{"(c) probing every candidate", {}, ""};
  // Where the time of (a) goes beyond (b).
  Measure l1{"    listing + 1 lstrcmpiA per entry", {}, ""};
  Measure l2{"    listing + 2 lstrcmpiA per entry", {}, ""};
  Measure offered{"    listing + OfferNeighbourEntry, nothing opened", {}, ""};
  Measure w0{"    wide listing, FindFirstFileW/FindNextFileW", {}, ""};
  Measure w1{"    wide listing + 1 lstrcmpiW per entry", {}, ""};
  Measure queued{"(q) 30 Nexts in a row, from the kept listing", {}, ""};
  Measure queuedToday{"(q0) 30 Nexts in a row, always listing", {}, ""};
  Measure bare30{"(b30) 30 bare listings", {}, ""};
  Measure kept{"(k) the first Next from the kept listing, sorting it", {}, ""};
  Measure before{"(bp) bare listing right before each first Next", {}, ""};

  auto time = [](Measure* m, auto&& run) {
    const double start = NowMs();
    m->result = run();
    m->ms.push_back(NowMs() - start);
  };
  // The files each kind of press reads, counted once outside the timed rounds.
  SetScreenReadHookForTests(CountRead);
  ForgetFolderListing();
  gFilesRead = 0;
  const std::string counted = NextAndLoad(current, false);
  const uint32_t firstReads = gFilesRead;
  ForgetFolderListing();
  gFilesRead = 0;
  PressInARow(FindNeighbourFile);
  const uint32_t queuedReads = gFilesRead;
  ForgetFolderListing();
  SetScreenReadHookForTests(nullptr);

  // Interleaved, so that a slow spell of the machine touches every figure alike.
  for (int r = 0; r < rounds; ++r) {
    ForgetFolderListing();
    // Right before the press, so that the listing and the press find the folder
    // equally warm; their ratio is taken round by round.
    time(&before, [&] { return std::to_string(BareListing()) + " entries"; });
    time(&a, [&] {
      char name[kPathBytes];
      return FindNeighbourFile(kNext, current, name) ? std::string(name) : std::string("none");
    });
    {
      char name[kPathBytes];  // the second press arms the watch and lists once more
      FindNeighbourFile(kNext, current, name);
    }
    time(&kept, [&] {
      char name[kPathBytes];
      return FindNeighbourFile(kNext, current, name) ? std::string(name) : std::string("none");
    });
    time(&today, [&] {
      char name[kPathBytes];
      return FindNeighbourFileAfresh(kNext, current, name) ? std::string(name)
                                                           : std::string("none");
    });
    // Each after a bare listing, as (a) is, in an order that changes every round.
    for (int k = 0; k < 2; ++k) {
      const bool again = (k + r) % 2 != 0;
      ForgetFolderListing();
      BareListing();
      time(again ? &loadedTwice : &loaded, [&] { return NextAndLoad(current, again); });
    }
    ForgetFolderListing();
    time(&queued, [&] { return PressInARow(FindNeighbourFile); });
    time(&queuedToday, [&] { return PressInARow(FindNeighbourFileAfresh); });
    time(&bare30, [&] {
      int entries = 0;
      for (int i = 0; i < kQueuedPresses; ++i) entries += BareListing();
      return std::to_string(entries) + " entries";
    });
    time(&b, [&] { return std::to_string(BareListing()) + " entries"; });
    time(&c, [&] {
      char name[kPathBytes];
      return ProbeEveryCandidate(kNext, current, name) ? std::string(name) : std::string("none");
    });
    time(&l1, [&] { return std::to_string(ListingWithCompares(current, 1)); });
    time(&l2, [&] { return std::to_string(ListingWithCompares(current, 2)); });
    time(&offered, [&] { return OfferedListing(kNext, current); });
    time(&w0, [&] { return std::to_string(WideListingWithCompares(wideCurrent, 0)); });
    time(&w1, [&] { return std::to_string(WideListingWithCompares(wideCurrent, 1)); });
  }

  // A small folder, where the kept listing has little to save.
  const std::string smallDir = std::string(temp) + "mirn-neighbour-bench-" +
                               (gTapes ? "tap-" : "") +
                               (gKind == FolderKind::kMixed ? "mixed-" : "") +
                               (gKind == FolderKind::kZips ? "zip-" : "") + "50";
  Measure small{"(s) the first Next in a folder of 50 screens", {}, ""};
  Measure smallToday{"(s0) the same, always listing", {}, ""};
  Measure smallKept{"(sk) a Next there from the kept listing", {}, ""};
  if (MakeFolder(smallDir, 50) && SetCurrentDirectoryA(smallDir.c_str())) {
    auto today = [&] {
      time(&smallToday, [&] {
        char name[kPathBytes];
        return FindNeighbourFileAfresh(kNext, current, name) ? std::string(name)
                                                             : std::string("none");
      });
    };
    // Many short rounds, each first press right after the viewer forgot the
    // folder, and each figure first in every other round: at a fraction of a
    // millisecond, whichever comes first after a pause pays for it.
    auto kept = [&] {
      ForgetFolderListing();
      time(&small, [&] {
        char name[kPathBytes];
        return FindNeighbourFile(kNext, current, name) ? std::string(name) : std::string("none");
      });
      {
        char name[kPathBytes];  // the second press arms the watch and lists once more
        FindNeighbourFile(kNext, current, name);
      }
      time(&smallKept, [&] {
        char name[kPathBytes];
        return FindNeighbourFile(kNext, current, name) ? std::string(name) : std::string("none");
      });
    };
    for (int r = 0; r < rounds * 20; ++r) {
      if (r % 2) {
        ForgetFolderListing();
        today();
        kept();
      } else {
        kept();
        ForgetFolderListing();
        today();
      }
    }
  }
  ForgetFolderListing();

  Measure viewer{"(v) 30 Spaces posted to mirn.exe, until the title", {}, ""};
  Measure viewerEarlier{"(ve) the same, the earlier build", {}, ""};
  for (int r = 0; r < std::max(3, rounds / 2); ++r) {
    for (Measure* m : {&viewer, &viewerEarlier}) {
      const std::string& run = m == &viewer ? program : earlier;
      if (run.empty()) continue;
      const double ms = QueuedSpacesInTheViewer(run, dir);
      if (ms >= 0) m->ms.push_back(ms);
      m->result = ms >= 0 ? FileName(kQueuedPresses) : "did not get there";
    }
  }

  // The first Space in the real viewer, 1.5 s and 0.1 s after its picture came
  // up, against a warm bare listing made right before each; this build and the
  // earlier one in turn.
  Measure ahead{"(f) listing ahead on the listing thread, in process", {}, ""};
  Measure aheadBare{"(fb) bare listing beside it", {}, ""};
  size_t aheadBytes = 0;
  if (SetCurrentDirectoryA(dir.c_str())) {
    for (int r = 0; r < rounds; ++r) {
      time(&aheadBare, [&] { return std::to_string(BareListing()) + " entries"; });
      const double ms = ListingAheadMs(&aheadBytes);
      ahead.ms.push_back(ms);
      ahead.result = std::to_string(aheadBytes) + " bytes kept";
    }
  }
  struct Build {
    const char* name;
    std::string program;
    Measure late, early, bareLate, bareEarly;
  };
  Build builds[2] = {{"this build",
                      program,
                      {"(n15) this build: first Space 1.5 s after start", {}, ""},
                      {"(n01) this build: first Space 0.1 s after start", {}, ""},
                      {"(nb) bare listing before each", {}, ""},
                      {"", {}, ""}},
                     {"earlier build",
                      earlier,
                      {"(e15) earlier build: first Space 1.5 s after start", {}, ""},
                      {"(e01) earlier build: first Space 0.1 s after start", {}, ""},
                      {"(eb) bare listing before each", {}, ""},
                      {"", {}, ""}}};
  for (int r = 0; r < std::max(3, rounds / 2); ++r) {
    for (Build& build : builds) {
      if (build.program.empty()) continue;
      for (int k = 0; k < 2; ++k) {
        const bool late = (k + r) % 2 == 0;
        if (!SetCurrentDirectoryA(dir.c_str())) break;
        const double bare = NowMs();
        BareListing();
        build.bareLate.ms.push_back(NowMs() - bare);
        const double ms = FirstSpaceInTheViewer(build.program, dir, late ? 1500 : 100);
        Measure& m = late ? build.late : build.early;
        if (ms >= 0) m.ms.push_back(ms);
        m.result = ms >= 0 ? FileName(1) : "did not get there";
      }
    }
  }

  if (gKind == FolderKind::kZips) {
    PrintArchiveProbes();
    if (SetCurrentDirectoryA(dir.c_str()))
      std::printf("one probe of a zipped tape on disk: %.3f ms (median)\n",
                  ProbeFirstZipMs(rounds));
  }
  std::printf("%d files in %s, %d rounds\n", files, dir.c_str(), rounds);
  std::printf("%-52s %9s %9s %9s\n", "", "median ms", "min", "max");
  for (const Measure* m :
       {&a,           &before, &today,  &loaded,        &loadedTwice, &kept,       &b,
        &c,           &l1,     &l2,     &offered,       &w0,          &w1,         &queued,
        &queuedToday, &bare30, &viewer, &viewerEarlier, &small,       &smallToday, &smallKept}) {
    if (m->ms.empty()) continue;
    std::printf("%-52s %9.2f %9.2f %9.2f   (%s)\n", m->label, Median(m->ms),
                *std::min_element(m->ms.begin(), m->ms.end()),
                *std::max_element(m->ms.begin(), m->ms.end()), m->result.c_str());
  }
  std::printf("files read: %u by the first Next (it chose %s), %u by %d Nexts in a row\n",
              firstReads, counted.c_str(), queuedReads, kQueuedPresses);
  const double ma = Median(a.ms), mb = Median(b.ms), mc = Median(c.ms);
  const double mq = Median(queued.ms), mq0 = Median(queuedToday.ms), mb30 = Median(bare30.ms);
  const double m0 = Median(today.ms);
  std::printf("(a)/(b) = %.2f, earlier build (a0)/(b) = %.2f   (goal: at most 1.3)\n",
              mb > 0 ? ma / mb : 0.0, mb > 0 ? m0 / mb : 0.0);
  std::vector<double> pairs;
  for (size_t i = 0; i < a.ms.size() && i < before.ms.size(); ++i)
    if (before.ms[i] > 0) pairs.push_back(a.ms[i] / before.ms[i]);
  std::printf("median of (a)/(bp), round by round = %.2f   (goal: at most 1.3)\n",
              pairs.empty() ? 0.0 : Median(pairs));
  std::printf("(c)/(a) = %.1f   (goal: at least 15)\n", ma > 0 ? mc / ma : 0.0);
  std::vector<double> loadPairs;
  for (size_t i = 0; i < loaded.ms.size() && i < before.ms.size(); ++i)
    if (before.ms[i] > 0) loadPairs.push_back(loaded.ms[i] / before.ms[i]);
  std::printf("median of (al)/(bp) = %.2f, (al2)/(al) = %.3f   (the read the press saves)\n",
              loadPairs.empty() ? 0.0 : Median(loadPairs),
              Median(loaded.ms) > 0 ? Median(loadedTwice.ms) / Median(loaded.ms) : 0.0);
  std::printf("(q)/(b30) = %.3f, earlier build (q0)/(b30) = %.2f   (goal: at most 0.3)\n",
              mb30 > 0 ? mq / mb30 : 0.0, mb30 > 0 ? mq0 / mb30 : 0.0);
  if (!viewer.ms.empty())
    std::printf("(v)/(b30) = %.3f   (the real viewer, paint and title included; goal 0.3)\n",
                mb30 > 0 ? Median(viewer.ms) / mb30 : 0.0);
  if (!viewerEarlier.ms.empty())
    std::printf("(ve)/(b30) = %.3f   (the earlier build)\n",
                mb30 > 0 ? Median(viewerEarlier.ms) / mb30 : 0.0);
  for (const Measure* m :
       {&ahead, &aheadBare, &builds[0].late, &builds[0].early, &builds[0].bareLate, &builds[1].late,
        &builds[1].early, &builds[1].bareLate}) {
    if (m->ms.empty()) continue;
    std::printf("%-52s %9.2f %9.2f %9.2f   (%s)\n", m->label, Median(m->ms),
                *std::min_element(m->ms.begin(), m->ms.end()),
                *std::max_element(m->ms.begin(), m->ms.end()), m->result.c_str());
  }
  if (!ahead.ms.empty())
    std::printf("the listing ahead of %d names holds %zu bytes (goal: under 4 MB)\n", files,
                aheadBytes);
  for (const Build& build : builds) {
    const double bare = Median(build.bareLate.ms);
    if (build.late.ms.empty() || bare <= 0) continue;
    std::printf("%s: first Space 1.5 s after start / bare listing = %.2f   (goal: at most 0.1)\n",
                build.name, Median(build.late.ms) / bare);
    std::printf("%s: first Space 0.1 s after start / bare listing = %.2f   (goal: at most 1.3)\n",
                build.name, Median(build.early.ms) / bare);
  }
  if (!small.ms.empty())
    std::printf("(s)/(s0) = %.2f, (sk)/(s0) = %.2f   (goal: no slower than the earlier build)\n",
                Median(smallToday.ms) > 0 ? Median(small.ms) / Median(smallToday.ms) : 0.0,
                Median(smallToday.ms) > 0 ? Median(smallKept.ms) / Median(smallToday.ms) : 0.0);
  return 0;
}
