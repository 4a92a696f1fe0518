// Zips built to keep a probe busy: members that look like pages and hold none,
// many large members without a screen, zips inside a zip (padded, with a
// misplaced entry, in no order), a ZIP64 directory of many nameless entries and
// a zip over 16 MiB. Each probe and step is held to its cost (the bytes it reads
// and inflates, never its time) and to the pages it finds, by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/archives/packed_source.h"
#include "core/archives/read_window.h"
#include "core/archives/zip_directory.h"
#include "core/pages/file_pages.h"
#include "core/pages/zip_pages.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/host_command.h"
#include "tests/support/zip_fixtures.h"

namespace {

// Past what a probe's one budget may inflate: the last window of inflating
// that overshoots it, and the headers and names around it.
constexpr uint64_t kInflateSlack = uint64_t(1) << 20;
constexpr uint64_t kReadSlack = uint64_t(64) << 10;
// A probe that costs this many times its bound is stopped: every later read
// fails, so that a search without bound ends soon and its row fails on cost.
constexpr uint64_t kStopAtTimesTheBound = 4;
// The most a visit may keep for a zip, counted by the code.
constexpr size_t kLargestIndexBytes = size_t(4) << 20;

constexpr uint32_t kNone = UINT32_MAX;

// Larger than a tape of 16 MiB zipped with its headers.
constexpr uint64_t kLargeZipBytes = (uint64_t(16) << 20) + (uint64_t(64) << 10);

struct Cost {
  uint64_t read;
  uint64_t inflated;
  bool stopped;
};

// The zip's bytes as a probe sees them: what it reads is counted, and once it
// has read or inflated kStopAtTimesTheBound times its bound every read fails.
struct Meter {
  MemoryBytes memory;
  uint64_t bytesRead, inflatedBefore, readCap, inflateCap;
  bool stopped;
};

size_t ReadMetered(void* context, uint64_t offset, void* out, size_t count) {
  auto* meter = static_cast<Meter*>(context);
  if (meter->bytesRead > meter->readCap ||
      BytesInflated() - meter->inflatedBefore > meter->inflateCap)
    meter->stopped = true;
  if (meter->stopped) return 0;
  const size_t got = MemorySource(&meter->memory).read(&meter->memory, offset, out, count);
  meter->bytesRead += got;
  return got;
}

// Each probe or step may read the zip twice (its directory once as it is read,
// and once more as the names are put in order) and inflate one budget: a search
// that reads every name again for each member tried costs thousands of times that.
struct Bound {
  uint64_t read;
  uint64_t inflated;
};

Bound OneBudgetFor(const Bytes& zip) {
  return {2 * zip.size() + kReadSlack, kProbeInflateBytes + kInflateSlack};
}

void StartMeter(Meter* meter, const Bound& bound) {
  meter->bytesRead = 0;
  meter->inflatedBefore = BytesInflated();
  meter->readCap = kStopAtTimesTheBound * bound.read;
  meter->inflateCap = kStopAtTimesTheBound * bound.inflated;
  meter->stopped = false;
}

Cost StopMeter(const Meter& meter) {
  return {meter.bytesRead, BytesInflated() - meter.inflatedBefore, meter.stopped};
}

std::string Describe(const Cost& cost) {
  char text[160];
  std::snprintf(text, sizeof text, "read %llu bytes, inflated %llu%s",
                (unsigned long long)cost.read, (unsigned long long)cost.inflated,
                cost.stopped ? " (stopped there: no bound held it)" : "");
  return text;
}

// True when the cost is within its bound; else a failure that says by how much.
bool ExpectWithin(const Cost& cost, const Bound& bound, const std::string& what) {
  const bool within = !cost.stopped && cost.read <= bound.read && cost.inflated <= bound.inflated;
  EXPECT_TRUE(within) << what << ": " << Describe(cost) << "; the bound: read " << bound.read
                      << ", inflated " << bound.inflated;
  return within;
}

// What a probe or step can be asked.
enum class Move { kFirst, kLast, kNext, kPrev };

const char* NameOf(Move move) {
  switch (move) {
    case Move::kFirst:
      return "Home";
    case Move::kLast:
      return "End";
    case Move::kNext:
      return "Next";
    case Move::kPrev:
      return "Prev";
  }
  return "";
}

struct Step {
  Move move;
  uint32_t screen;  // the number of the screen it shows, kNone for none
};

// A zip paged as the viewer pages it: the first and last pages read from the
// file as a thumbnail or an opening reads them, then its directory read once
// and kept for the visit, and each step from the page on show read through a
// window of its own. A step that finds nothing leaves the page on show.
class Visit {
 public:
  // zip outlives the visit.
  explicit Visit(const Bytes& zip)
      : zip_(zip), meter_{{zip_.data(), zip_.size()}, 0, 0, 0, 0, false} {
    source_ = {zip_.size(), ReadMetered, &meter_};
  }
  ~Visit() {
    if (directoryRead_) ReleaseZipPages(&pages_);
  }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  // The whole file's first or last page, as ReadFilePage reads it.
  uint32_t ReadEndOfFile(const char* name, bool last, Cost* cost) {
    StartMeter(&meter_, OneBudgetFor(zip_));
    FileScreen screen = {};
    const uint32_t page =
        ReadFilePage(source_, name, last ? kNoPage : 0, last, nullptr, body_.data(), &screen);
    *cost = StopMeter(meter_);
    return page == kNoPage ? kNone : NumberOfScreen(body_.data());
  }

  bool ReadDirectory(Cost* cost) {
    StartMeter(&meter_, OneBudgetFor(zip_));
    ReadWindow window;
    const ByteSource zip = WindowedSource(&window, source_);
    directoryRead_ = ReadZipPages(zip, CompareNamesAsciiNoCase, &pages_) == ContainerResult::kDone;
    *cost = StopMeter(meter_);
    return directoryRead_;
  }

  size_t DirectoryBytes() const { return directoryRead_ ? ZipPagesBytes(pages_) : 0; }

  uint32_t Take(Move move, Cost* cost) {
    StartMeter(&meter_, OneBudgetFor(zip_));
    ReadWindow window;
    const ByteSource zip = WindowedSource(&window, source_);
    const bool fromEnd = move == Move::kFirst || move == Move::kLast;
    const int direction = move == Move::kFirst || move == Move::kNext ? kNext : kPrev;
    // The page on show goes in as it came out, whatever the step keeps in it.
    FileScreen screen = screen_;
    const uint32_t page = StepZipPage(zip, pages_, fromEnd ? kNoMember : screen_.member,
                                      fromEnd ? kNoMember : screen_.inner, fromEnd ? 0 : page_,
                                      direction, nullptr, body_.data(), &screen);
    *cost = StopMeter(meter_);
    if (page == kNoPage) return kNone;
    screen_ = screen;
    page_ = page;
    return NumberOfScreen(body_.data());
  }

 private:
  const Bytes& zip_;
  Meter meter_;
  ByteSource source_;
  ZipPages pages_ = {};
  bool directoryRead_ = false;
  FileScreen screen_ = {};
  uint32_t page_ = 0;
  std::vector<uint8_t> body_ = std::vector<uint8_t>(kLargestScreenBody);
};

struct HostileRow {
  const char* id;        // the zip's, among HostileZips()
  uint32_t first, last;  // the file's first and last page, as ReadFilePage reads them
  std::vector<Step> steps;
};

const HostileZip& HostileZipOf(const HostileRow& row) {
  for (const HostileZip& zip : HostileZips())
    if (std::string(zip.id) == row.id) return zip;
  ADD_FAILURE() << "no hostile zip " << row.id;
  return HostileZips().front();
}

// The pages each hostile zip gives (tests/support/zip_fixtures.h), each screen
// known by its number. Where a zip's directory order differs from the order by
// name, the pages still come by name.
std::vector<HostileRow> HostileRows() {
  using M = Move;
  const std::vector<Step> twoScreens = {{M::kFirst, 1}, {M::kNext, 2}, {M::kNext, kNone},
                                        {M::kLast, 2},  {M::kPrev, 1}, {M::kPrev, kNone}};
  return {
      {"FourThousandOneByteTapes", 1, 2, twoScreens},
      {"SixteenThousandOneByteTapes", 1, 2, twoScreens},
      // Four of the tapes spend the budget: the probe ends as if the zip held
      // no further page, and never reaches the screen after them.
      {"ThreeHundredScreenlessTapes",
       kNone,
       2,
       {{M::kLast, 2}, {M::kPrev, kNone}, {M::kFirst, kNone}, {M::kNext, kNone}}},
      {"NestedPaddedTapes",
       0,
       299,
       {{M::kFirst, 0},
        {M::kNext, 1},
        {M::kLast, 299},
        {M::kPrev, 298},
        {M::kNext, 299},
        {M::kNext, kNone},
        {M::kPrev, 298},
        {M::kFirst, 0},
        {M::kPrev, kNone}}},
      {"NestedMisplacedEntry",
       1,
       9,
       {{M::kFirst, 1},
        {M::kNext, 3},
        {M::kNext, 9},
        {M::kNext, kNone},
        {M::kLast, 9},
        {M::kPrev, 3},
        {M::kPrev, 1},
        {M::kPrev, kNone}}},
      {"NestedInDirectoryOrderCBA",
       1,
       9,
       {{M::kFirst, 1},
        {M::kNext, 2},
        {M::kNext, 31},
        {M::kNext, 32},
        {M::kNext, 9},
        {M::kNext, kNone},
        {M::kLast, 9},
        {M::kPrev, 32},
        {M::kPrev, 31},
        {M::kPrev, 2},
        {M::kPrev, 1},
        {M::kPrev, kNone}}},
      {"Zip64NamelessEntries",
       5,
       5,
       {{M::kFirst, 5}, {M::kNext, kNone}, {M::kLast, 5}, {M::kPrev, kNone}}},
      {"OverSixteenMiBOfScreens",
       0,
       2499,
       {{M::kFirst, 0},
        {M::kNext, 1},
        {M::kLast, 2499},
        {M::kPrev, 2498},
        {M::kNext, 2499},
        {M::kNext, kNone}}},
  };
}

std::string Shown(uint32_t screen) {
  return screen == kNone ? "none" : "screen " + std::to_string(screen);
}

// A failed row is named by its label, not by its bytes.
void PrintTo(const HostileRow& row, std::ostream* out) {
  *out << HostileZipOf(row).label;
}

class HostileZipTest : public testing::TestWithParam<HostileRow> {};

// A row ends at its first read past its bound: that read is the finding, and
// in a search without bound each further read costs as much again.
TEST_P(HostileZipTest, EachProbeAndStepCostsAtMostOneBudgetAndFindsThePagesByName) {
  const HostileRow& row = GetParam();
  const HostileZip& hostile = HostileZipOf(row);
  const Bytes zip = hostile.make();
  const Bound bound = OneBudgetFor(zip);
  Visit visit(zip);
  Cost cost;
  for (bool last : {false, true}) {
    const uint32_t shown = visit.ReadEndOfFile(hostile.fileName, last, &cost);
    const std::string what = std::string("the file's ") + (last ? "last" : "first") + " page";
    EXPECT_EQ(Shown(last ? row.last : row.first), Shown(shown)) << what;
    if (!ExpectWithin(cost, bound, what)) return;
  }
  ASSERT_TRUE(visit.ReadDirectory(&cost));
  if (!ExpectWithin(cost, bound, "the directory")) return;
  EXPECT_LT(visit.DirectoryBytes(), kLargestIndexBytes)
      << "what the visit keeps for a zip of " << zip.size() << " bytes";
  for (size_t i = 0; i < row.steps.size(); ++i) {
    const Step& step = row.steps[i];
    const std::string what = "step " + std::to_string(i + 1) + ", " + NameOf(step.move);
    EXPECT_EQ(Shown(step.screen), Shown(visit.Take(step.move, &cost))) << what;
    if (!ExpectWithin(cost, bound, what)) return;
  }
}

INSTANTIATE_TEST_SUITE_P(HostileZips, HostileZipTest, testing::ValuesIn(HostileRows()),
                         [](const testing::TestParamInfo<HostileRow>& info) {
                           return std::string(info.param.id);
                         });

// ---- The converter ------------------------------------------------------------

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// An art pack as large collections are kept: over 16 MiB with its extras, its
// pictures in folders, and two tapes whose screens lie after 12 MiB of
// padding each, more between them than one probe's budget.
Bytes LargeArtPack(std::vector<std::string>* outputs) {
  ZipWriter zip;
  AddZipMember(zip, "Extras/Making of (1987) [video].mp4",
               PackZipBytes(Bytes(size_t(17) << 20, 0x33), false));
  for (uint32_t i = 0; i < 40; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Pics & More/%02u Moon.v%u [a].scr", unsigned(i),
                  unsigned(i % 3));
    AddZipMember(zip, name, PackZipBytes(NumberedScreen(i), i % 2 == 0));
    outputs->push_back(std::string(name).substr(std::string("Pics & More/").size()));
    outputs->back().replace(outputs->back().size() - 4, 4, ".png");
  }
  const SharedZipStart padding = DeflateSharedStart(MakeZeroPaddedTzxStart(size_t(12) << 20));
  for (const char* tape : {"Far Tape A (1986).tzx", "Far Tape B (1986).tzx"}) {
    AddZipMember(zip, std::string("Tapes/") + tape,
                 PackAfterSharedStart(padding, MakeTzxScreenEnd(100)));
    outputs->push_back(std::string(tape).substr(0, std::string(tape).size() - 4) + ".png");
  }
  AddZipMember(zip, "readme.txt", PackZipBytes(Bytes(3000, 'r')));
  std::sort(outputs->begin(), outputs->end());
  return FinishZip(zip);
}

TEST(HostileZipConverter, ConvertsALargeArtPackWhole) {
  std::vector<std::string> expected;
  const Bytes pack = LargeArtPack(&expected);
  ASSERT_GT(pack.size(), kLargeZipBytes);
  const std::string folder = ref::ScratchFolder() + "large art pack/";
  std::filesystem::create_directories(folder + "out");
  const std::string zip = folder + "Art Pack (1982-1992) & Extras.zip";
  WriteFile(zip, pack);
  const std::string said =
      ref::RunCommand(Quote(MIRN_CONVERT_PROGRAM) + " -q -o " + Quote(folder + "out") + " " +
                      Quote(zip) + " 2>&1; echo \"exit status $?\"");
  EXPECT_NE(said.find("exit status 0"), std::string::npos) << said;
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "out"))
    written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(expected, written) << said;
}

}  // namespace
