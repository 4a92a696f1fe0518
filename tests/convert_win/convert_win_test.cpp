// mirn-convert.exe as a Windows user meets it, run as a separate process
// under the real Win32 API: real-shaped names in several scripts, a path past
// 300 characters, an output another program holds, archives, re-runs,
// --update and --force, and a stop by the console's Ctrl+C and Ctrl+Break.
// It leaves its fixture folder and the outputs of each format in the work
// folder it is given, where the comparison with the Linux build reads them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "convert/options.h"
#include "convert/screen_conversion.h"
#include "convert/temp_names.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/reference_forms.h"
#include "tests/support/zip_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr wchar_t kInConsole[] = L"MIRN_CONVERT_WIN_TEST_CONSOLE";

std::wstring program;   // the converter under test
std::wstring workRoot;  // where the fixtures and outputs are left

std::wstring Wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// The form the wide API takes at any length.
std::wstring Long(const std::wstring& path) {
  return path.compare(0, 4, L"\\\\?\\") == 0 ? path : L"\\\\?\\" + path;
}

void MakeFolder(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
    CreateDirectoryW(Long(path.substr(0, at)).c_str(), nullptr);
  CreateDirectoryW(Long(path).c_str(), nullptr);
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Long(path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring full = path + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileW(Long(full).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(Long(path).c_str());
}

bool WriteFileBytes(const std::wstring& path, const Bytes& bytes) {
  const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok =
      WriteFile(file, bytes.data(), DWORD(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
  CloseHandle(file);
  return ok;
}

Bytes ReadFileBytes(const std::wstring& path) {
  Bytes bytes;
  const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  bytes.resize(size_t(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty()) ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

std::vector<std::wstring> Listing(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Long(folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder of the work folder, named after the test.
std::wstring FreshFolder(const std::string& name) {
  const std::wstring folder = workRoot + L"\\" + Wide(name);
  RemoveTree(folder);
  MakeFolder(folder);
  return folder;
}

struct RunResult {
  DWORD status = 0;
  std::string err;
  double stopSeconds = 0;  // from the console event to the program's end
  bool unsent = false;     // the system could not send that event
};

// A stop sent to the program once the folder it writes to holds a whole output.
struct StopPlan {
  DWORD event;               // CTRL_C_EVENT or CTRL_BREAK_EVENT
  std::wstring watchFolder;  // sent once an output appears here
};

// Whether the folder holds a file under a name of its own: an output is
// written under a temporary name and renamed only when whole.
bool HoldsWholeOutput(const std::wstring& folder) {
  const std::wstring temp = Wide(kTempPrefix);
  for (const std::wstring& name : Listing(folder))
    if (name.compare(0, temp.size(), temp) != 0) return true;
  return false;
}

std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    quoted += c;
  }
  quoted.append(slashes * 2, L'\\');
  return quoted + L"\"";
}

// Runs the program, in the current folder given or else this one's.
RunResult RunConvert(const std::vector<std::wstring>& arguments, const StopPlan* stop = nullptr,
                     const std::wstring& folder = std::wstring()) {
  std::wstring line = Quoted(program);
  for (const std::wstring& argument : arguments) line += L" " + Quoted(argument);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = writeEnd;
  start.hStdError = writeEnd;
  PROCESS_INFORMATION process = {};
  RunResult result;
  const DWORD flags = stop ? CREATE_NEW_PROCESS_GROUP : 0;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &start, &process)) {
    ADD_FAILURE() << "cannot start " << Utf8(program) << ": " << GetLastError();
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return result;
  }
  CloseHandle(writeEnd);
  std::thread reader([&] {
    char block[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, block, sizeof block, &read, nullptr) && read > 0)
      result.err.append(block, read);
  });
  if (stop) {
    const auto begun = std::chrono::steady_clock::now();
    while (!HoldsWholeOutput(stop->watchFolder) &&
           WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() - begun < std::chrono::seconds(60)) {
    }
    const auto sent = std::chrono::steady_clock::now();
    if (!GenerateConsoleCtrlEvent(stop->event, process.dwProcessId)) {
      EXPECT_EQ(DWORD(CTRL_BREAK_EVENT), stop->event) << GetLastError();
      result.unsent = true;
      TerminateProcess(process.hProcess, 1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    result.stopSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  GetExitCodeProcess(process.hProcess, &result.status);
  reader.join();
  CloseHandle(readEnd);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

// The output the converter's own code makes of a screen's bytes, in process.
Bytes Expected(const Bytes& screen, OutputFormat format) {
  ConvertOptions options;
  options.format = format;
  ConvertScratch scratch;
  std::string reason;
  EXPECT_TRUE(ConvertScreenBytes(screen.data(), screen.size(), options, &scratch, &reason))
      << reason;
  return scratch.output;
}

// A GIF file's images and the delay of each graphic control extension,
// read block by block.
struct GifBlocks {
  bool whole = false;
  int images = 0;
  std::vector<int> delays;
};

GifBlocks ReadGifBlocks(const Bytes& gif) {
  GifBlocks blocks;
  if (gif.size() < 13 || std::memcmp(gif.data(), "GIF89a", 6) != 0) return blocks;
  size_t at = 13;
  if (gif[10] & 0x80) at += 3u << ((gif[10] & 7) + 1);
  const auto skipSubBlocks = [&] {
    while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
    ++at;
  };
  while (at < gif.size()) {
    const uint8_t kind = gif[at++];
    if (kind == 0x3B) {
      blocks.whole = true;
      break;
    }
    if (kind == 0x21 && at + 1 < gif.size()) {
      const uint8_t label = gif[at++];
      if (label == 0xF9 && at + 4 < gif.size())
        blocks.delays.push_back(gif[at + 2] | gif[at + 3] << 8);
      skipSubBlocks();
    } else if (kind == 0x2C && at + 9 <= gif.size()) {
      const uint8_t packed = gif[at + 8];
      at += 9;
      if (packed & 0x80) at += 3u << ((packed & 7) + 1);
      ++at;  // the LZW code size
      skipSubBlocks();
      ++blocks.images;
    } else {
      break;
    }
  }
  return blocks;
}

struct NamedScreen {
  const char* input;   // UTF-8
  const char* output;  // its stem: the output's name without the extension
  Bytes body;          // the screen's own bytes, as -f scr writes them
  bool hobeta = false;
  Bytes File() const { return hobeta ? ref::Hobeta(body) : body; }
};

// A collection as users keep one: brackets, '&', several dots and spaces,
// Cyrillic, Japanese and accented names, a Hobeta file and a text beside them.
std::vector<NamedScreen> Collection() {
  return {
      {"Manic Miner (1983)(Bug-Byte)[a].scr", "Manic Miner (1983)(Bug-Byte)[a]",
       ref::RandomBody(ref::Kind::kStandard, 1)},
      {"Jet Set Willy & Co. v1.2.scr", "Jet Set Willy & Co. v1.2",
       ref::RandomBody(ref::Kind::kStandard, 2)},
      {"\xd0\x9a\xd0\xbe\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xd0\xbb\xd0\xb0\xd0\xb1\xd0\xb8\xd1\x80"
       "\xd0\xb8\xd0\xbd\xd1\x82\xd0\xb0.scr",
       "\xd0\x9a\xd0\xbe\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xd0\xbb\xd0\xb0\xd0\xb1\xd0\xb8\xd1\x80"
       "\xd0\xb8\xd0\xbd\xd1\x82\xd0\xb0",
       ref::RandomBody(ref::Kind::kStandard, 3)},
      {"\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0 (1986).scr",
       "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0 (1986)", ref::RandomBody(ref::Kind::kStandard, 4)},
      {"Caf\xc3\xa9 Noir [t].scr", "Caf\xc3\xa9 Noir [t]",
       ref::RandomBody(ref::Kind::kStandard, 5)},
      {"Alien 8.$c", "Alien 8", ref::RandomBody(ref::Kind::kStandard, 6), true},
  };
}

std::wstring MakeCollection(const std::string& name) {
  const std::wstring folder = FreshFolder(name);
  for (const NamedScreen& screen : Collection())
    EXPECT_TRUE(WriteFileBytes(folder + L"\\" + Wide(screen.input), screen.File()));
  EXPECT_TRUE(WriteFileBytes(folder + L"\\read me.txt", Bytes{'h', 'i', '\n'}));
  return folder;
}

struct FormatCase {
  const char* flag;
  const char* extension;
  OutputFormat format;
};

const FormatCase kFormats[] = {{"png", ".png", OutputFormat::kPng},
                               {"bmp", ".bmp", OutputFormat::kBmp},
                               {"gif", ".gif", OutputFormat::kGif},
                               {"scr", ".scr", OutputFormat::kScr}};

// Every format from one folder of real-shaped names: every output under its
// input's name in its own script, the text passed over and counted.
TEST(ConvertWin, EveryFormatKeepsTheNamesInEveryScript) {
  const std::wstring input = MakeCollection("collection");
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.flag);
    const std::wstring out = FreshFolder(std::string("windows-") + c.flag);
    const RunResult run = RunConvert({input, L"-o", out, L"-f", Wide(c.flag)});
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("mirn-convert: 6 converted, 0 skipped, 0 failed, 1 other file passed "
                           "over, in "))
        << run.err;
    std::vector<std::wstring> expected;
    for (const NamedScreen& screen : Collection()) {
      const std::wstring name = Wide(std::string(screen.output) + c.extension);
      expected.push_back(name);
      const Bytes written = ReadFileBytes(out + L"\\" + name);
      switch (c.format) {
        case OutputFormat::kBmp:
        case OutputFormat::kScr:
          EXPECT_EQ(Expected(screen.File(), c.format), written) << screen.input;
          break;
        case OutputFormat::kPng:
          ASSERT_GE(written.size(), 8u) << screen.input;
          EXPECT_EQ(0, std::memcmp(written.data(), "\x89PNG\r\n\x1a\n", 8)) << screen.input;
          break;
        case OutputFormat::kGif:
          ASSERT_GE(written.size(), 6u) << screen.input;
          EXPECT_EQ(0, std::memcmp(written.data(), "GIF89a", 6)) << screen.input;
          break;
      }
      if (c.format == OutputFormat::kScr) {
        EXPECT_EQ(screen.body, written) << screen.input;
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Listing(out));
  }
}

// A screen whose flash cells make two frames: the delay is asked for, and
// where the system's encoder refuses it the run says so in one line.
TEST(ConvertWin, AnAnimatedGifAsksForItsDelay) {
  const std::wstring input = FreshFolder("flashing");
  Bytes screen = ref::RandomBody(ref::Kind::kStandard, 9);
  for (size_t i = 6144; i < 6912; ++i) screen[i] |= 0x80;
  ASSERT_TRUE(WriteFileBytes(input + L"\\Flash (1984).scr", screen));
  const std::wstring out = FreshFolder("flashing-out");
  const RunResult run = RunConvert({input, L"-o", out, L"-f", L"gif"});
  EXPECT_EQ(0u, run.status) << run.err;
  const GifBlocks gif = ReadGifBlocks(ReadFileBytes(out + L"\\Flash (1984).gif"));
  EXPECT_TRUE(gif.whole);
  EXPECT_EQ(2, gif.images);
  const bool told = run.err.find(
                        "mirn-convert: 1 animated GIF was written without its frames' "
                        "delays") != std::string::npos;
  // Either both frames show for 0.32 s, or the run said why not.
  const bool delayed = gif.delays == std::vector<int>{32, 32};
  EXPECT_NE(told, delayed) << run.err;
  std::printf("[ figures  ] the GIF's delays were %s\n", delayed ? "set" : "refused, and told");
}

// A wildcard as Command Prompt and PowerShell pass it on, unexpanded: the
// program expands it itself.
TEST(ConvertWin, WildcardsAreExpanded) {
  const std::wstring input = MakeCollection("wildcards");
  const std::wstring out = FreshFolder("wildcards-out");
  const RunResult run = RunConvert({input + L"\\*.scr", L"-o", out, L"-f", L"bmp"});
  EXPECT_EQ(0u, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("mirn-convert: 5 converted, 0 skipped, 0 failed, in "))
      << run.err;
  std::vector<std::wstring> expected;
  for (const NamedScreen& screen : Collection())
    if (!screen.hobeta) expected.push_back(Wide(std::string(screen.output) + ".bmp"));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, Listing(out));
}

// A path of more than 300 characters, in and out, through folders of names
// that are long too.
TEST(ConvertWin, PathsPastThreeHundredCharacters) {
  std::wstring deep = FreshFolder("deep");
  while (deep.size() < 300) {
    deep += L"\\A folder with a rather long name (part " + std::to_wstring(deep.size()) + L")";
  }
  MakeFolder(deep);
  const Bytes screen = ref::RandomBody(ref::Kind::kStandard, 11);
  const std::wstring input = deep + L"\\Knight Lore (1984)(Ultimate Play the Game).scr";
  ASSERT_GT(input.size(), 300u);
  ASSERT_TRUE(WriteFileBytes(input, screen));
  const std::wstring out = deep + L"\\outputs";
  const RunResult beside = RunConvert({input, L"-f", L"bmp"});
  EXPECT_EQ(0u, beside.status) << beside.err;
  EXPECT_EQ(Expected(screen, OutputFormat::kBmp),
            ReadFileBytes(deep + L"\\Knight Lore (1984)(Ultimate Play the Game).bmp"));
  const RunResult run = RunConvert({deep, L"-o", out, L"-f", L"bmp"});
  EXPECT_EQ(0u, run.status) << run.err;
  EXPECT_EQ(Expected(screen, OutputFormat::kBmp),
            ReadFileBytes(out + L"\\Knight Lore (1984)(Ultimate Play the Game).bmp"));
}

// An output another program holds open without sharing is told, left as it
// was, and no temporary file of the attempt is left beside it.
TEST(ConvertWin, AnOutputHeldOpenIsToldAndLeftWhole) {
  const std::wstring input = FreshFolder("held");
  const Bytes screen = ref::RandomBody(ref::Kind::kStandard, 12);
  ASSERT_TRUE(WriteFileBytes(input + L"\\Sabre Wulf.scr", screen));
  ASSERT_TRUE(WriteFileBytes(input + L"\\Sabre Wulf.bmp", Bytes{'o', 'l', 'd'}));
  const HANDLE held = CreateFileW(Long(input + L"\\Sabre Wulf.bmp").c_str(), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  const RunResult run = RunConvert({input + L"\\Sabre Wulf.scr", L"-f", L"bmp", L"--force"});
  CloseHandle(held);
  EXPECT_EQ(1u, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("Sabre Wulf.scr: cannot write ")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("0 converted, 0 skipped, 1 failed")) << run.err;
  EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadFileBytes(input + L"\\Sabre Wulf.bmp"));
  EXPECT_EQ((std::vector<std::wstring>{L"Sabre Wulf.bmp", L"Sabre Wulf.scr"}), Listing(input));
}

// A second run leaves what the first wrote; --update converts only what is
// newer than its output; --force replaces outputs whole.
TEST(ConvertWin, ReRunUpdateAndForce) {
  const std::wstring input = MakeCollection("reruns");
  const std::wstring out = FreshFolder("reruns-out");
  struct Step {
    std::vector<std::wstring> flags;
    const char* summary;
  };
  const Step steps[] = {
      {{}, "6 converted, 0 skipped, 0 failed, 1 other file passed over"},
      {{},
       "0 converted, 0 skipped, 0 failed, 6 outputs exist already (--force replaces them), "
       "1 other file passed over"},
      {{L"--update"}, "0 converted, 0 skipped, 0 failed, 6 up to date, 1 other file passed over"},
      {{L"--force"}, "6 converted, 0 skipped, 0 failed, 1 other file passed over"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.summary);
    std::vector<std::wstring> arguments = {input, L"-o", out, L"-f", L"bmp"};
    arguments.insert(arguments.end(), step.flags.begin(), step.flags.end());
    const RunResult run = RunConvert(arguments);
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(std::string("mirn-convert: ") + step.summary))
        << run.err;
  }
  // An output older than its input is converted again under --update, and an
  // output that was damaged is replaced under --force.
  const NamedScreen first = Collection()[0];
  const std::wstring target = out + L"\\" + Wide(std::string(first.output) + ".bmp");
  ASSERT_TRUE(WriteFileBytes(target, Bytes{'x'}));
  FILETIME old = {0x10000000, 0x01000000};
  const HANDLE touch = CreateFileW(Long(target).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, touch);
  SetFileTime(touch, nullptr, nullptr, &old);
  CloseHandle(touch);
  const RunResult update = RunConvert({input, L"-o", out, L"-f", L"bmp", L"--update"});
  EXPECT_NE(std::string::npos, update.err.find("1 converted, 0 skipped, 0 failed, 5 up to date"))
      << update.err;
  EXPECT_EQ(Expected(first.File(), OutputFormat::kBmp), ReadFileBytes(target));
  EXPECT_EQ(6u, Listing(out).size());
}

// Archives named on the command line: a zip and a .gz read by core's own
// readers, their screens converted under their members' names; a 7z, which
// the Linux build reads, told in one line, never passed over in silence.
TEST(ConvertWin, ArchivesNamedOnTheCommandLine) {
  const std::wstring input = FreshFolder("archives");
  const Bytes manic = ref::RandomBody(ref::Kind::kStandard, 13);
  const Bytes exolon = ref::RandomBody(ref::Kind::kStandard, 14);
  const Bytes knight = ref::RandomBody(ref::Kind::kStandard, 15);
  struct Archive {
    const wchar_t* name;
    Bytes bytes;
    DWORD status;
    std::vector<std::pair<std::wstring, const Bytes*>> outputs;
    const char* told;  // a line of the run, or null
  };
  const Archive archives[] = {
      {L"Games (A-M) & more.zip",
       MakeZip({{"Manic Miner (1983).scr", manic, true},
                {"Exolon [a].scr", exolon, false},
                {"extras/.scr", knight, true}}),
       0,
       {{L"Exolon [a].bmp", &exolon},
        {L"Games (A-M) & more.bmp", &knight},
        {L"Manic Miner (1983).bmp", &manic}},
       nullptr},
      {L"Knight Lore v1.2.scr.gz",
       MakeGzip("Knight Lore v1.2.scr", knight),
       0,
       {{L"Knight Lore v1.2.bmp", &knight}},
       nullptr},
      {L"Games (N-Z).7z",
       Bytes{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4},
       1,
       {},
       "Games (N-Z).7z: a 7z or tar archive, which the Linux build of mirn-convert reads"},
  };
  for (const Archive& archive : archives) {
    SCOPED_TRACE(Utf8(archive.name));
    const std::wstring out = FreshFolder("archives-out");
    ASSERT_TRUE(WriteFileBytes(input + L"\\" + archive.name, archive.bytes));
    const RunResult run = RunConvert({input + L"\\" + archive.name, L"-o", out, L"-f", L"bmp"});
    EXPECT_EQ(archive.status, run.status) << run.err;
    if (archive.told) {
      EXPECT_NE(std::string::npos, run.err.find(archive.told)) << run.err;
    }
    std::vector<std::wstring> names;
    for (const auto& output : archive.outputs) {
      names.push_back(output.first);
      EXPECT_EQ(Expected(*output.second, OutputFormat::kBmp),
                ReadFileBytes(out + L"\\" + output.first))
          << Utf8(output.first);
    }
    EXPECT_EQ(names, Listing(out));
  }
}

// Names that the system's own path rules would change or take for another:
// members of one zip whose names differ only in the case of a letter of any
// alphabet, files named as devices, and names that end in a dot or a space.
// Each is read from its own bytes and written under a name of its own, from
// its folder, and with every file named by a path relative to the current
// folder through "." and "..", which are resolved without touching the names.
TEST(ConvertWin, NamesTheSystemWouldChangeKeepTheirOwnScreens) {
  const struct {
    const char* input;
    const char* output;
    bool member;  // of the zip, which alone can hold both cases here
  } cases[] = {
      {"\303\211clair.scr", "\303\211clair.bmp", true},
      {"\303\251clair.scr", "\303\251clair.scr.bmp", true},
      {"\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd\xd0\xb5\xd1\x82\xd0\xb0.scr",
       "\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd\xd0\xb5\xd1\x82\xd0\xb0.bmp", true},
      {"\xd0\xbf\xd0\xbb\xd0\xb0\xd0\xbd\xd0\xb5\xd1\x82\xd0\xb0.scr",
       "\xd0\xbf\xd0\xbb\xd0\xb0\xd0\xbd\xd0\xb5\xd1\x82\xd0\xb0.scr.bmp", true},
      {"nul.scr", "nul_.bmp", false},
      {"CON.scr", "CON_.bmp", false},
      {"Aux (1984).scr", "Aux (1984).bmp", false},
      {"aux.scr", "aux_.bmp", false},
      {"com1.scr", "com1_.bmp", false},
      {"Lpt9.v2.scr", "Lpt9_.v2.bmp", false},
      {"pic.scr", "pic.bmp", false},
      {"pic.scr.", "pic.scr..bmp", false},
      {"sp.scr ", "sp.scr .bmp", false},
  };
  const std::wstring input = FreshFolder("system-names");
  const std::wstring zip = input + L"\\Cases & Alphabets.zip";
  const std::wstring relative = L"..\\system-names\\.\\";
  std::vector<std::wstring> named = {relative + L"Cases & Alphabets.zip"};
  std::vector<ZipMember> members;
  std::vector<std::wstring> expected;
  std::map<std::wstring, Bytes> screens;
  uint32_t seed = 40;
  for (const auto& c : cases) {
    const Bytes screen = ref::RandomBody(ref::Kind::kStandard, seed++);
    if (c.member) {
      members.push_back({c.input, screen, true, 0x0800});
    } else {
      ASSERT_TRUE(WriteFileBytes(input + L"\\" + Wide(c.input), screen)) << c.input;
      named.push_back(relative + Wide(c.input));
    }
    expected.push_back(Wide(c.output));
    screens[Wide(c.output)] = screen;
  }
  ASSERT_TRUE(WriteFileBytes(zip, MakeZip(members)));
  std::sort(expected.begin(), expected.end());
  for (const bool fromFolder : {true, false}) {
    SCOPED_TRACE(fromFolder ? "the folder" : "each file named");
    const std::wstring out = FreshFolder("system-names-out");
    std::vector<std::wstring> arguments = {L"-f", L"bmp", L"-o", out};
    if (fromFolder)
      arguments.push_back(input);
    else
      arguments.insert(arguments.end(), named.begin(), named.end());
    const RunResult run = RunConvert(arguments, nullptr, input);
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("mirn-convert: " + std::to_string(std::size(cases)) +
                                              " converted, 0 skipped, 0 failed, in "))
        << run.err;
    EXPECT_EQ(expected, Listing(out));
    for (const auto& screen : screens)
      EXPECT_EQ(Expected(screen.second, OutputFormat::kBmp),
                ReadFileBytes(out + L"\\" + screen.first))
          << Utf8(screen.first);
  }
}

// A wildcard is matched against each name as it is listed, in any case and
// never by the 8.3 name the system makes up for it ("c.scrap" is no "*.scr");
// one that matches nothing is told, and fails.
TEST(ConvertWin, AWildcardMatchesLongNamesOnly) {
  const std::wstring input = FreshFolder("long-names");
  const char* const screens[] = {"c.scrap", "Lower.scr", "UPPER.SCR", "\303\211clair (1985).scr"};
  uint32_t seed = 60;
  for (const char* name : screens)
    ASSERT_TRUE(
        WriteFileBytes(input + L"\\" + Wide(name), ref::RandomBody(ref::Kind::kStandard, seed++)));
  ASSERT_TRUE(WriteFileBytes(input + L"\\notes.txt", Bytes{'h', 'i'}));
  const struct {
    const wchar_t* pattern;
    std::vector<std::wstring> outputs;
  } cases[] = {
      {L"*.scr", {L"Lower.bmp", L"UPPER.bmp", Wide("\303\211clair (1985).bmp")}},
      {L"*.SCR", {L"Lower.bmp", L"UPPER.bmp", Wide("\303\211clair (1985).bmp")}},
      {L"\u00e9clair*", {Wide("\303\211clair (1985).bmp")}},
      {L"c.scr*", {L"c.bmp"}},
      {L"?.scr", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.pattern));
    const std::wstring out = FreshFolder("long-names-out");
    const std::wstring pattern = input + L"\\" + c.pattern;
    const RunResult run = RunConvert({pattern, L"-o", out, L"-f", L"bmp"});
    std::vector<std::wstring> expected = c.outputs;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Listing(out));
    if (c.outputs.empty()) {
      EXPECT_EQ(1u, run.status) << run.err;
      EXPECT_NE(std::string::npos,
                run.err.find("mirn-convert: no file matches " + Utf8(pattern) + "\n"))
          << run.err;
      EXPECT_NE(std::string::npos, run.err.find("0 converted, 0 skipped, 1 failed")) << run.err;
    } else {
      EXPECT_EQ(0u, run.status) << run.err;
      EXPECT_NE(std::string::npos,
                run.err.find(std::to_string(c.outputs.size()) + " converted, 0 skipped, 0 failed"))
          << run.err;
    }
  }
}

// -f scr keeps each form under its own extension, and --all numbers a
// snapshot's screen but not a gzip file's one screen file, as on Linux.
TEST(ConvertWin, ScrAndAllNameEachScreenByWhatHoldsIt) {
  const std::wstring input = FreshFolder("own-names");
  const Bytes standard = ref::RandomBody(ref::Kind::kStandard, 70);
  Bytes border = ref::RandomBody(ref::Kind::kStandard, 71);
  border.resize(11904, 0x45);
  const Bytes atic = ref::RandomBody(ref::Kind::kStandard, 72);
  ASSERT_TRUE(WriteFileBytes(input + L"\\example.scr", standard));
  ASSERT_TRUE(WriteFileBytes(input + L"\\example.bmc4", border));
  ASSERT_TRUE(WriteFileBytes(input + L"\\Atic Atac.scr.gz", MakeGzip("Atic Atac.scr", atic)));
  ASSERT_TRUE(WriteFileBytes(input + L"\\Snapshot (48K).sna", MakeSna48(21)));
  const std::wstring scr = FreshFolder("own-names-scr");
  const RunResult own = RunConvert({input, L"-o", scr, L"-f", L"scr"});
  EXPECT_EQ(0u, own.status) << own.err;
  EXPECT_EQ((std::vector<std::wstring>{L"Atic Atac.scr", L"Snapshot (48K).scr", L"example.bmc4",
                                       L"example.scr"}),
            Listing(scr));
  EXPECT_EQ(standard, ReadFileBytes(scr + L"\\example.scr"));
  EXPECT_EQ(border, ReadFileBytes(scr + L"\\example.bmc4"));
  const std::wstring all = FreshFolder("own-names-all");
  const RunResult numbered =
      RunConvert({input + L"\\Atic Atac.scr.gz", input + L"\\Snapshot (48K).sna", L"--all", L"-o",
                  all, L"-f", L"bmp"});
  EXPECT_EQ(0u, numbered.status) << numbered.err;
  EXPECT_EQ((std::vector<std::wstring>{L"Atic Atac.bmp", L"Snapshot (48K)-1.bmp"}), Listing(all));
  EXPECT_EQ(Expected(atic, OutputFormat::kBmp), ReadFileBytes(all + L"\\Atic Atac.bmp"));
  EXPECT_EQ(Expected(MakeScreen(21), OutputFormat::kBmp),
            ReadFileBytes(all + L"\\Snapshot (48K)-1.bmp"));
}

// A zip's member names from three archive makers, none flagged UTF-8: a
// Russian archiver's code page 866, read in the system's OEM code page unless
// --names-charset names another; Debian's zip (UTF-8) and Info-ZIP's Unicode
// Path, which no --names-charset changes.
TEST(ConvertWin, ZipNamesInACodePageAreReadInTheOneNamesCharsetGives) {
  const std::wstring input = FreshFolder("names");
  const Bytes title = ref::RandomBody(ref::Kind::kStandard, 21);
  const Bytes planeta = ref::RandomBody(ref::Kind::kStandard, 22);
  const Bytes planet = ref::RandomBody(ref::Kind::kStandard, 23);
  const std::string cp866 = "\x87\xA0\xE1\xE2\xA0\xA2\xAA\xA0 (1989).scr";  // Заставка
  const std::string marks = "?? [a].scr";
  const std::wstring zip = input + L"\\Сборник & Co.zip";
  ASSERT_TRUE(WriteFileBytes(
      zip, MakeZip({{cp866, title},
                    {"Планета (1987).scr", planeta},
                    {marks, planet, true, 0, UnicodePathField("惑星 [a].scr", marks)}})));
  // The bytes as the system's OEM code page reads them.
  wchar_t oem[64] = {};
  ASSERT_GT(MultiByteToWideChar(CP_OEMCP, 0, cp866.data(), int(cp866.size()), oem, 63), 0);
  const std::wstring oemName = std::wstring(oem).substr(0, std::wstring(oem).rfind(L'.'));
  struct Case {
    std::vector<std::wstring> charset;
    std::wstring titleName;
  };
  const Case cases[] = {
      {{}, oemName},
      {{L"--names-charset", L"866"}, L"Заставка (1989)"},
      {{L"--names-charset", L"cp866"}, L"Заставка (1989)"},
      {{L"--names-charset", L"CP866"}, L"Заставка (1989)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset.empty() ? std::string("by default") : Utf8(c.charset[1]));
    const std::wstring out = FreshFolder("names-out");
    std::vector<std::wstring> arguments = c.charset;
    arguments.insert(arguments.end(), {zip, L"-o", out, L"-f", L"bmp"});
    const RunResult run = RunConvert(arguments);
    EXPECT_EQ(0u, run.status) << run.err;
    std::vector<std::pair<std::wstring, const Bytes*>> outputs = {{c.titleName + L".bmp", &title},
                                                                  {L"Планета (1987).bmp", &planeta},
                                                                  {L"惑星 [a].bmp", &planet}};
    std::sort(outputs.begin(), outputs.end());
    std::vector<std::wstring> names;
    for (const auto& output : outputs) {
      names.push_back(output.first);
      EXPECT_EQ(Expected(*output.second, OutputFormat::kBmp),
                ReadFileBytes(out + L"\\" + output.first))
          << Utf8(output.first);
    }
    EXPECT_EQ(names, Listing(out));
  }
  for (const wchar_t* unknown : {L"cp99999", L"koi8-r", L"cp"}) {
    const RunResult run = RunConvert({L"--names-charset", unknown, zip});
    EXPECT_EQ(2u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("--names-charset: " + Utf8(unknown) +
                                              " is no charset this system converts"))
        << run.err;
  }
}

// Ctrl+C and Ctrl+Break sent to the program's own process group once its
// first output is whole: it stops before the run is done (how soon is a figure,
// which a loaded machine may stretch), leaves only whole outputs and no
// temporary file, and ends as a console program that Ctrl+C killed.
TEST(ConvertWin, ConsoleStopLeavesOnlyWholeOutputs) {
  const std::wstring input = FreshFolder("many");
  std::vector<Bytes> screens;
  constexpr int kScreens = 3000;
  for (int i = 0; i < kScreens; ++i) {
    screens.push_back(ref::RandomBody(ref::Kind::kStandard, uint32_t(100 + i)));
    wchar_t name[64];
    swprintf(name, 64, L"Screen %04d (%d).scr", i, 1980 + i % 10);
    ASSERT_TRUE(WriteFileBytes(input + L"\\" + name, screens.back()));
  }
  const struct {
    DWORD event;
    const char* name;
  } cases[] = {{CTRL_BREAK_EVENT, "Ctrl+Break"}, {CTRL_C_EVENT, "Ctrl+C"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring out = FreshFolder(std::string("many-out-") + c.name);
    const StopPlan stop = {c.event, out};
    const RunResult run = RunConvert({input, L"-o", out, L"-f", L"png", L"-j", L"2"}, &stop);
    if (run.unsent) {
      // Wine 8 sends Ctrl+C alone; Windows sends both.
      std::printf("[ skipped  ] %s: this system cannot send it\n", c.name);
      continue;
    }
    std::printf("[ figures  ] %s: stopped %.3f s after the event\n", c.name, run.stopSeconds);
    EXPECT_EQ(DWORD(STATUS_CONTROL_C_EXIT), run.status) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("converted,")) << "no summary: " << run.err;
    const std::vector<std::wstring> left = Listing(out);
    EXPECT_GT(left.size(), 0u);
    EXPECT_LT(left.size(), size_t(kScreens)) << "the stop came after the run";
    for (const std::wstring& name : left) {
      ASSERT_EQ(0u, name.find(L"Screen ")) << Utf8(name) << " is no output";
      const int index = std::stoi(name.substr(7, 4));
      EXPECT_EQ(Expected(screens[size_t(index)], OutputFormat::kPng),
                ReadFileBytes(out + L"\\" + name))
          << Utf8(name);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MIRN-CONVERT.EXE WORK-FOLDER\n", argv[0]);
    return 2;
  }
  program = Wide(argv[1]);
  workRoot = Wide(argv[2]);
  for (wchar_t& c : workRoot)
    if (c == L'/') c = L'\\';
  MakeFolder(workRoot);
  // The console events need a console that this program and the converter
  // share: a run started without one starts itself again in a new one, its
  // output going where this one's goes.
  if (!GetEnvironmentVariableW(kInConsole, nullptr, 0)) {
    SetEnvironmentVariableW(kInConsole, L"1");
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, GetCommandLineW(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE,
                        nullptr, nullptr, &start, &process)) {
      std::fprintf(stderr, "cannot start again in a console: %lu\n", GetLastError());
      return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    return int(status);
  }
  return RUN_ALL_TESTS();
}
