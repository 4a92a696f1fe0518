// Member names as each archive maker leaves them, out as the outputs' names:
// Debian's zip (UTF-8 without the flag), Info-ZIP's Unicode Path field, a
// Russian archiver's code page 866 with and without --names-charset, and 7z
// and tar names under the "C" locale.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "core/little_endian.h"
#include "tests/convert/run_convert.h"
#include "tests/support/zip_fixtures.h"

namespace {

using namespace convert_test;

constexpr uint16_t kZipUtf8Flag = 0x0800;
constexpr uint16_t kUnicodePathId = 0x7075;

// What a zip's central directory says of each entry's name: its flags and the
// ids of its extra fields, walked from the end record (a zip of no comment).
struct CentralEntry {
  uint16_t flags;
  std::set<uint16_t> fieldIds;
};

std::vector<CentralEntry> CentralEntries(const std::vector<uint8_t>& zip) {
  std::vector<CentralEntry> entries;
  if (zip.size() < 22) return entries;
  const uint8_t* end = zip.data() + zip.size() - 22;
  const size_t count = ReadLittleEndian16(end + 10);
  size_t at = ReadLittleEndian32(end + 16);
  for (size_t i = 0; i < count && at + 46 <= zip.size(); ++i) {
    const uint8_t* entry = zip.data() + at;
    const size_t name = ReadLittleEndian16(entry + 28), extra = ReadLittleEndian16(entry + 30);
    CentralEntry read = {ReadLittleEndian16(entry + 8), {}};
    for (size_t field = at + 46 + name; field + 4 <= at + 46 + name + extra;
         field += 4 + ReadLittleEndian16(zip.data() + field + 2))
      read.fieldIds.insert(ReadLittleEndian16(zip.data() + field));
    entries.push_back(read);
    at += 46 + name + extra + ReadLittleEndian16(entry + 32);
  }
  return entries;
}

std::vector<uint8_t> ConvertedScreen(const std::vector<uint8_t>& screen) {
  ConvertOptions options;
  ConvertScratch scratch;
  std::string reason;
  EXPECT_TRUE(ConvertScreenBytes(screen.data(), screen.size(), options, &scratch, &reason));
  return scratch.output;
}

// A run of mirn-convert in the "C" locale, as a cron job or a bare container
// runs it.
RunResult ConvertInCLocale(const std::vector<std::string>& args) {
  RunSetup setup;
  setup.environment = {"LC_ALL=C", "LANG=C"};
  return RunWith(setup, args);
}

// Runs an archiver from the folder given, in a UTF-8 locale, as its user would.
void Pack(const std::string& folder, const std::vector<std::string>& argv) {
  RunSetup setup;
  setup.program = "sh";
  setup.environment = {"LC_ALL=C.UTF-8"};
  std::vector<std::string> line = {"sh", "-c", "cd \"$0\" && exec \"$@\"", folder};
  line.insert(line.end(), argv.begin(), argv.end());
  const RunResult run = RunWith(setup, line);
  ASSERT_EQ(0, run.status) << argv[0] << "\n" << Lines(run);
}

struct NamedScreen {
  std::string name;  // as the archive's user named it, in UTF-8
  std::vector<uint8_t> screen;
};

const std::vector<NamedScreen>& ScreensOfThreeAlphabets() {
  static const std::vector<NamedScreen> screens = {
      {"Планета (1987)(Ультра)[a].scr", ref::RandomScreen(31)},
      {"Ελλάδα & Co.v2.scr", ref::RandomScreen(32)},
      {"惑星の画面 [1].scr", ref::RandomScreen(33)},
  };
  return screens;
}

// The outputs are named after each screen's own name, and hold its picture.
void ExpectOutputsNamedAfter(const std::vector<NamedScreen>& screens, const std::string& out,
                             const std::string& what) {
  std::vector<std::string> want;
  for (const NamedScreen& s : screens) want.push_back(s.name.substr(0, s.name.size() - 4) + ".png");
  std::sort(want.begin(), want.end());
  ASSERT_EQ(want, Tree(out)) << what;
  for (const NamedScreen& s : screens)
    EXPECT_EQ(ConvertedScreen(s.screen),
              ref::ReadWholeFile(out + "/" + s.name.substr(0, s.name.size() - 4) + ".png"))
        << what << ": " << s.name;
}

TEST(ConvertNames, DebiansZipOfCyrillicGreekAndJapaneseNamesGivesOutputsOfThoseNames) {
  const std::string root = Fresh("mirn_names_debian");
  fs::create_directories(root + "/src");
  std::vector<std::string> argv = {"zip", "-q", "-X", "../Сборник (1988).zip"};
  for (const NamedScreen& s : ScreensOfThreeAlphabets()) {
    Put(root + "/src/" + s.name, s.screen);
    argv.push_back(s.name);
  }
  Pack(root + "/src", argv);
  fs::remove_all(root + "/src");
  // Debian's zip gives its names in UTF-8 and says nothing of it: no entry
  // has the UTF-8 flag, nor a Unicode Path field beside its name.
  const std::vector<uint8_t> zip = ref::ReadWholeFile(root + "/Сборник (1988).zip");
  const std::vector<CentralEntry> entries = CentralEntries(zip);
  ASSERT_EQ(ScreensOfThreeAlphabets().size(), entries.size());
  for (const CentralEntry& entry : entries) {
    EXPECT_EQ(0, entry.flags & kZipUtf8Flag);
    EXPECT_EQ(0u, entry.fieldIds.count(kUnicodePathId));
  }

  const RunResult run = ConvertInCLocale({"-o", root + "/out", root + "/Сборник (1988).zip"});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ("mirn-convert: 3 converted, 0 skipped, 0 failed", Summary(run)) << Lines(run);
  ExpectOutputsNamedAfter(ScreensOfThreeAlphabets(), root + "/out", "Debian's zip");
}

TEST(ConvertNames, InfoZipsUnicodePathNamesTheOutputWhereItsCrcIsTheNames) {
  const std::string root = Fresh("mirn_names_unicode_path");
  // Info-ZIP on a Western Windows writes "?" for each letter its OEM code page
  // lacks, and the real name beside it.
  const std::vector<uint8_t> planeta = ref::RandomScreen(41), renamed = ref::RandomScreen(42);
  const std::string stored = "??????? (1987).scr";
  Put(root + "/Pack [Info-ZIP].zip",
      MakeZip({{stored, planeta, true, 0, UnicodePathField("Планета (1987).scr", stored)},
               // Renamed by a tool that kept the old field: its CRC is another name's.
               {"Renamed (1988).scr", renamed, true, 0,
                UnicodePathField("Старое.scr", "Old (1988).scr")}}));
  for (const std::vector<std::string>& charset :
       {std::vector<std::string>{}, std::vector<std::string>{"--names-charset", "cp866"}}) {
    const std::string out = root + "/out" + std::to_string(charset.size());
    std::vector<std::string> args = charset;
    args.insert(args.end(), {"-q", "-o", out, root + "/Pack [Info-ZIP].zip"});
    const RunResult run = ConvertInCLocale(args);
    EXPECT_EQ(0, run.status) << Lines(run);
    ExpectOutputsNamedAfter({{"Планета (1987).scr", planeta}, {"Renamed (1988).scr", renamed}}, out,
                            charset.empty() ? "by default" : "with cp866");
  }
}

TEST(ConvertNames, ACodePage866ZipIsReadInItsOwnLettersWithNamesCharsetCp866) {
  const std::string root = Fresh("mirn_names_cp866");
  // "Заставка (1989).scr" as a Russian archiver writes it, without the flag,
  // beside a name in UTF-8 from Debian's zip.
  const std::string cp866 = "\x87\xA0\xE1\xE2\xA0\xA2\xAA\xA0 (1989).scr";  // З а с т а в к а
  const std::vector<uint8_t> title = ref::RandomScreen(51), planeta = ref::RandomScreen(52);
  Put(root + "/Russian & Co.zip",
      MakeZip({{cp866, title}, {"Планета [a].scr", planeta}, {"readme.txt", Bytes(90, 'r')}}));
  struct Case {
    std::vector<std::string> charset;
    std::string titleName;
  };
  const Case cases[] = {
      // Code page 437's reading of the same bytes.
      {{}, "çáßΓáó¬á (1989).scr"},
      {{"--names-charset", "cp866"}, "Заставка (1989).scr"},
      {{"--names-charset", "CP866"}, "Заставка (1989).scr"},
      {{"--names-charset", "IBM866"}, "Заставка (1989).scr"},
  };
  for (const Case& c : cases) {
    const std::string what = c.charset.empty() ? "by default" : c.charset[1];
    const std::string out = Fresh("mirn_names_cp866_out");
    std::vector<std::string> args = c.charset;
    args.insert(args.end(), {"-o", out, root + "/Russian & Co.zip"});
    const RunResult run = ConvertInCLocale(args);
    EXPECT_EQ(0, run.status) << what << "\n" << Lines(run);
    EXPECT_EQ("mirn-convert: 2 converted, 0 skipped, 0 failed, 1 other file passed over",
              Summary(run))
        << what;
    ExpectOutputsNamedAfter({{c.titleName, title}, {"Планета [a].scr", planeta}}, out, what);
  }
}

TEST(ConvertNames, SevenZipAndTarNamesKeepTheirLettersInTheCLocale) {
  struct Packer {
    const char* archive;
    std::vector<std::string> argv;  // the members' names follow
  };
  const Packer packers[] = {
      {"Коллекция (1990).7z", {"7z", "a", "-bso0", "-bsp0", "../Коллекция (1990).7z"}},
      {"Коллекция (1990).tar", {"tar", "-cf", "../Коллекция (1990).tar"}},
      {"Коллекция (1990).pax.tar", {"tar", "--format=pax", "-cf", "../Коллекция (1990).pax.tar"}},
      {"Коллекция (1990).tar.gz", {"tar", "-czf", "../Коллекция (1990).tar.gz"}},
  };
  for (const Packer& packer : packers) {
    const std::string root = Fresh("mirn_names_libarchive");
    fs::create_directories(root + "/src");
    std::vector<std::string> argv = packer.argv;
    for (const NamedScreen& s : ScreensOfThreeAlphabets()) {
      Put(root + "/src/" + s.name, s.screen);
      argv.push_back(s.name);
    }
    Pack(root + "/src", argv);
    fs::remove_all(root + "/src");
    const RunResult run = ConvertInCLocale({"-o", root + "/out", root + "/" + packer.archive});
    EXPECT_EQ(0, run.status) << packer.archive << "\n" << Lines(run);
    EXPECT_EQ("mirn-convert: 3 converted, 0 skipped, 0 failed", Summary(run)) << packer.archive;
    ExpectOutputsNamedAfter(ScreensOfThreeAlphabets(), root + "/out", packer.archive);
  }
}

}  // namespace
