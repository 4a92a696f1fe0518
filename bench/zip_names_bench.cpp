// What reading a zip's names costs the viewer by the form they are in: the
// first page of a zip of 65,535 members (names of 64 characters) whose names
// are ASCII, UTF-8 without the flag (Debian's zip) or in code page 866 (a
// Russian archiver), read as the viewer reads it with the system's OEM code
// page installed; and every name of its directory read once. Prints figures
// and judges nothing.
//
// Usage: zip_names_bench [rounds]   (5 rounds)
// The zips are made once under the temporary folder and kept for later runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/archives/read_window.h"
#include "core/archives/zip_names.h"
#include "core/pages/file_pages.h"
#include "core/win32/win32_io.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"
#include "bench/win_bench_support.h"

namespace {

using namespace winbench;

constexpr int kMembers = 65535;
constexpr size_t kNameBytes = 64;

// Member i's name, kNameBytes bytes of the form's own: its folder and words
// (repeated to length) in that form, then a number and ".scr".
std::string MemberName(const std::string& words, int i) {
  char number[16];
  std::snprintf(number, sizeof number, " %05d.scr", i);
  std::string name;
  while (name.size() + words.size() + std::strlen(number) <= kNameBytes) name += words;
  name.append(kNameBytes - name.size() - std::strlen(number), '_');
  return name + number;
}

struct Form {
  const char* label;
  std::string words;  // as stored in the zip
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  UseCodePageForZipNames(CP_OEMCP);  // as the viewer does at start
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const Form forms[] = {
      {"ASCII", "Screens by many hands/"},
      {"UTF-8 without the flag (Debian's zip)", "Экраны/"},
      // The same letters in code page 866.
      {"code page 866 (a Russian archiver)", "\x9D\xAA\xE0\xA0\xAD\xEB/"},
  };
  std::printf("zips of %d members, names of %zu bytes; OEM code page %u (median ms of %d)\n",
              kMembers, kNameBytes, GetOEMCP(), rounds);
  for (const Form& form : forms) {
    const std::string path =
        std::string(temp) + "mirn-names-" + std::to_string(&form - forms) + " (65535 members).zip";
    std::vector<ZipMember> members;
    const Bytes screen(6912, 0x38);
    for (int i = 0; i < kMembers; ++i) members.push_back({MemberName(form.words, i), screen});
    if (!WriteWhole(path, MakeZip(members))) {
      std::printf("cannot write %s\n", path.c_str());
      return 1;
    }
    static uint8_t body[kLargestScreenBody];
    std::vector<double> first, every;
    for (int r = 0; r < rounds; ++r) {
      ForgetKeptZip();
      FileScreen screen = {};
      const double start = NowMs();
      ReadScreenFilePage(path.c_str(), 0, false, nullptr, body, &screen);
      first.push_back(NowMs() - start);

      HANDLE file = OpenUnshared(path.c_str());
      LARGE_INTEGER size{};
      GetFileSizeEx(file, &size);
      const ByteSource raw = {uint64_t(size.QuadPart), ReadHandleAt, file};
      ReadWindow window;
      const ByteSource zip = WindowedSource(&window, raw);
      ZipDirectory directory;
      ReadZipDirectory(zip, &directory, nullptr);
      char name[kPathBytes];
      const double named = NowMs();
      for (size_t i = 0; i < directory.count; ++i) {
        ZipEntry entry;
        if (ReadZipEntry(zip, directory, i, &entry)) ZipEntryName(zip, entry, name, sizeof name);
      }
      every.push_back(NowMs() - named);
      ReleaseZipDirectory(&directory);
      CloseHandle(file);
    }
    std::printf("  %-40s first page %7.1f, every name once %6.1f   (%s)\n", form.label,
                Median(first), Median(every), LastZipMemberName());
  }
  ForgetKeptZip();
  return 0;
}
