// --update decides from what the listing told: an input is opened only when
// its output is missing or older than it, or when its name could clash with
// another's. What the real program opens is seen through inotify, which tells
// every opening of a file in the folder, whoever runs the test (root reads a
// file whatever its mode says).
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

// The names of the files in one folder opened since the watch began.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(fd_ < 0 ? -1 : inotify_add_watch(fd_, folder.c_str(), IN_OPEN)) {}
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool Watching() const { return watch_ >= 0; }

  // Every file named by the events queued so far; overflowed is set when the
  // queue lost some.
  std::set<std::string> Opened(bool* overflowed) {
    std::set<std::string> names;
    *overflowed = false;
    alignas(inotify_event) char block[64 * 1024];
    for (;;) {
      const ssize_t got = read(fd_, block, sizeof block);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(block + at);
        if (event->mask & IN_Q_OVERFLOW) *overflowed = true;
        if (event->len > 0) names.insert(event->name);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
  int watch_;
};

void SetTime(const std::string& path, fs::file_time_type when) {
  fs::last_write_time(path, when);
}

TEST(ConvertUpdateReads, OnlyAnInputNewerThanItsOutputWithoutOneOrWhoseNameClashesIsOpened) {
  const std::string dir = Fresh("mirn_update_reads");
  const fs::file_time_type made = fs::file_time_type::clock::now() - std::chrono::hours(2);
  const fs::file_time_type before = made - std::chrono::hours(1);
  const fs::file_time_type after = made + std::chrono::hours(1);
  struct Case {
    const char* input;
    const char* output;          // made before the run, "" for none
    fs::file_time_type written;  // the input's time; every output's is made
    bool opened;
    const char* what;
  } cases[] = {
      {"Up To Date [a] (1984)(Ultimate).scr", "Up To Date [a] (1984)(Ultimate).png", before, false,
       "an output newer than its input"},
      {"Лунный свет & тень.scr", "Лунный свет & тень.png", before, false,
       "the same, in other letters"},
      {"Same Time v1.0.scr", "Same Time v1.0.png", made, false, "an output as new as its input"},
      {"Edited Since (1985).scr", "Edited Since (1985).png", after, true,
       "an input newer than its output"},
      {"No Output Yet [t].scr", "", before, true, "an output missing"},
      // Both would be Twin.png: which of them keeps the name is told by their bytes.
      {"Twin.$c", "Twin.png", before, true, "a name that clashes, the first in order"},
      {"Twin.scr", "", before, true, "a name that clashes, the one named after its whole name"},
  };
  uint32_t seed = 0;
  for (const Case& c : cases) {
    const std::string input = dir + "/" + c.input;
    const std::vector<uint8_t> screen = ref::RandomScreen(++seed);
    Put(input, std::string(c.input) == "Twin.$c" ? ref::Hobeta(screen) : screen);
    SetTime(input, c.written);
    if (*c.output) {
      Put(dir + "/" + c.output, {'o', 'l', 'd'});
      SetTime(dir + "/" + c.output, made);
    }
  }
  OpenWatch watch(dir);
  ASSERT_TRUE(watch.Watching()) << std::strerror(errno);
  const RunResult run = RunConvert({"--update", dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ(
      "mirn-convert: 3 converted, 0 skipped, 0 failed, 4 up to date, 5 other files passed "
      "over",
      Summary(run));
  bool overflowed = false;
  const std::set<std::string> opened = watch.Opened(&overflowed);
  EXPECT_FALSE(overflowed);
  for (const Case& c : cases)
    EXPECT_EQ(c.opened, opened.count(c.input) == 1) << c.what << ": " << c.input;
  EXPECT_TRUE(fs::exists(dir + "/Twin.scr.png"));
  EXPECT_TRUE(fs::exists(dir + "/No Output Yet [t].png"));
  // The outputs that were up to date are left as they were.
  EXPECT_EQ((std::vector<uint8_t>{'o', 'l', 'd'}),
            ref::ReadWholeFile(dir + "/Up To Date [a] (1984)(Ultimate).png"));
  EXPECT_EQ((std::vector<uint8_t>{'o', 'l', 'd'}), ref::ReadWholeFile(dir + "/Twin.png"));
  EXPECT_NE((std::vector<uint8_t>{'o', 'l', 'd'}),
            ref::ReadWholeFile(dir + "/Edited Since (1985).png"));
}

// An output that is a symbolic link is not taken for the file it leads to:
// the input is read and converted, as a look-up of the name itself tells.
TEST(ConvertUpdateReads, AnOutputThatIsALinkIsNoOutput) {
  const std::string dir = Fresh("mirn_update_link");
  const fs::file_time_type before = fs::file_time_type::clock::now() - std::chrono::hours(3);
  Put(dir + "/Knight Lore (1984).scr", ref::RandomScreen(3));
  SetTime(dir + "/Knight Lore (1984).scr", before);
  Put(dir + "/kept.bin", {'n', 'e', 'w'});
  fs::create_symlink("kept.bin", dir + "/Knight Lore (1984).png");
  OpenWatch watch(dir);
  ASSERT_TRUE(watch.Watching()) << std::strerror(errno);
  const RunResult run = RunConvert({"-q", "--update", dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  bool overflowed = false;
  EXPECT_EQ(1u, watch.Opened(&overflowed).count("Knight Lore (1984).scr"));
  EXPECT_FALSE(fs::is_symlink(dir + "/Knight Lore (1984).png"));
  EXPECT_EQ((std::vector<uint8_t>{'n', 'e', 'w'}), ref::ReadWholeFile(dir + "/kept.bin"));
}

// Outputs in -o's folder tree are looked up there, folder by folder; the
// inputs are opened as beside them.
TEST(ConvertUpdateReads, OutputsUnderAnotherFolderDecideAsOutputsBesideThem) {
  const std::string dir = Fresh("mirn_update_elsewhere");
  const std::string out = Fresh("mirn_update_elsewhere_out");
  fs::create_directories(dir + "/Side B (1985)");
  fs::create_directories(out + "/Side B (1985)");
  const fs::file_time_type made = fs::file_time_type::clock::now() - std::chrono::hours(2);
  struct Case {
    const char* input;  // under dir; its output under out, with .png for the extension
    bool output;
    fs::file_time_type written;
    bool opened;
  } cases[] = {
      {"Jetpac [a].scr", true, made - std::chrono::hours(1), false},
      {"Side B (1985)/Pssst & Co.scr", true, made - std::chrono::hours(1), false},
      {"Side B (1985)/Cookie v2.scr", true, made + std::chrono::hours(1), true},
      {"Tranz Am.scr", false, made - std::chrono::hours(1), true},
  };
  uint32_t seed = 10;
  for (const Case& c : cases) {
    Put(dir + "/" + c.input, ref::RandomScreen(++seed));
    SetTime(dir + "/" + c.input, c.written);
    if (!c.output) continue;
    std::string output = out + "/" + c.input;
    output.replace(output.size() - 4, 4, ".png");
    Put(output, {'o', 'l', 'd'});
    SetTime(output, made);
  }
  OpenWatch top(dir), side(dir + "/Side B (1985)");
  ASSERT_TRUE(top.Watching() && side.Watching()) << std::strerror(errno);
  const RunResult run = RunConvert({"-r", "--update", "-o", out, dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ("mirn-convert: 2 converted, 0 skipped, 0 failed, 2 up to date", Summary(run));
  bool overflowed = false;
  std::set<std::string> opened = top.Opened(&overflowed);
  for (const std::string& name : side.Opened(&overflowed)) opened.insert("Side B (1985)/" + name);
  for (const Case& c : cases) EXPECT_EQ(c.opened, opened.count(c.input) == 1) << c.input;
}

// 20,000 inputs each older than its output: the run opens none of them.
TEST(ConvertUpdateReads, AFolderOfTwentyThousandUpToDateOpensNoInput) {
  const std::string dir = Fresh("mirn_update_many");
  constexpr int kInputs = 20000;
  const fs::file_time_type before = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const std::vector<uint8_t> attributes(768, 0x38);  // .atr: 32 x 24 attributes
  for (int i = 0; i < kInputs; ++i) {
    const std::string name = dir + "/Screen [" + std::to_string(i) + "] (1984)(Art & Co)";
    Put(name + ".atr", attributes);
    SetTime(name + ".atr", before);
    Put(name + ".png", {'o', 'l', 'd'});
  }
  OpenWatch watch(dir);
  ASSERT_TRUE(watch.Watching()) << std::strerror(errno);
  const RunResult run = RunConvert({"--update", dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ(
      "mirn-convert: 0 converted, 0 skipped, 0 failed, 20000 up to date, 20000 other files "
      "passed over",
      Summary(run));
  bool overflowed = false;
  const std::set<std::string> opened = watch.Opened(&overflowed);
  EXPECT_FALSE(overflowed);
  EXPECT_TRUE(opened.empty()) << opened.size() << " opened, the first " << *opened.begin();
}

}  // namespace
