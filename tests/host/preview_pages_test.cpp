// The preview pane's pages: the first as the thumbnail shows it, then on and
// back through every page in core's order, a zip's by member name with the
// damaged and the unreadable passed over, stopping at either end with the
// page on show kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pages/file_pages.h"
#include "core/pages/zip_pages.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"
#include "thumbs/preview_pages.h"

namespace {

Bytes TwoScreenTape(uint8_t first, uint8_t second) {
  return MakeTap({MakeTapeHeader(kTapeProgram, "Loader", 40, 10), MakeFillerBlock(40, 1),
                  MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(first),
                  MakeTapeHeader(kTapeCode, "hiscores", 6912, 16384), MakeScreenBlock(second)});
}

// The first byte of each page's screen, stepping one way until the steps stop;
// the page on show must then be the last one reached.
std::vector<uint8_t> StepAll(PreviewPages* pages, int direction, std::vector<uint8_t>* body) {
  std::vector<uint8_t> seeds;
  for (int i = 0; i < 40; ++i) {
    FileScreen screen = {};
    if (!StepPreviewPage(pages, direction, body->data(), &screen)) break;
    seeds.push_back((*body)[0]);
  }
  return seeds;
}

struct Case {
  const char* name;
  Bytes file;
  std::vector<uint8_t> order;  // each page's first screen byte, in page order
};

std::vector<Case> Collection() {
  const std::string broken = "A Broken (1984).scr";
  Bytes damaged = MakeZip({{broken, MakeScreen(60), false}, {"B Fine.scr", MakeScreen(61)}});
  damaged[30 + broken.size() + 100] ^= 0xFF;  // inside the stored screen: its CRC fails
  return {
      {"Manic Miner [v1.1] (1983).final.scr", MakeScreen(7), {7}},
      {"Batty (1987)(Hit-Pak) & Co.tap", TwoScreenTape(21, 22), {21, 22}},
      {"Batty (1987).tap.gz", MakeGzip("Batty.tap", TwoScreenTape(31, 32)), {31, 32}},
      // By whole name: the folder's pictures before "zz", the tape's two in turn;
      // the readme and the damaged picture give none.
      {"Art Pack (1987) & More.zip",
       MakeZip({{"zz Last.scr", MakeScreen(45)},
                {"readme.txt", Bytes(300, 'r')},
                {"Pics/02 Star.scr", MakeScreen(42)},
                {"Batty (1987)/Batty.tap", TwoScreenTape(43, 44)},
                {"Pics/01 Sun.scr", MakeScreen(41)},
                {"Short.scr", Bytes(100, 0x46)}}),
       {43, 44, 41, 42, 45}},
      {"Damaged First.zip", damaged, {61}},
      // A zip inside the zip is read one level deep, its own pages in turn.
      {"Nested.zip",
       MakeZip({{"b.scr", MakeScreen(52)},
                {"a inner.zip", MakeZip({{"1.scr", MakeScreen(50)}, {"2.scr", MakeScreen(51)}})}}),
       {50, 51, 52}},
      // A zip's name on a screen: the screen, by its size.
      {"Not a zip.zip", MakeScreen(70), {70}},
  };
}

// The first page is the thumbnail's: the same screen, read by the same rule.
TEST(PreviewPages, FirstPageIsTheThumbnailsThenEveryPageOnAndBackStoppingAtTheEnds) {
  std::vector<uint8_t> body(kLargestScreenBody), thumbnail(kLargestScreenBody);
  for (const Case& c : Collection()) {
    MemoryBytes memory = {c.file.data(), c.file.size()};
    FileScreen thumbnailScreen = {};
    ASSERT_EQ(0u, ReadFilePage(MemorySource(&memory), c.name, 0, false, nullptr, thumbnail.data(),
                               &thumbnailScreen, nullptr, CompareNamesAsciiNoCase))
        << c.name;
    PreviewPages pages;
    FileScreen screen = {};
    ASSERT_TRUE(ReadFirstPreviewPage(MemorySource(&memory), c.name, CompareNamesAsciiNoCase, &pages,
                                     body.data(), &screen))
        << c.name;
    EXPECT_EQ(thumbnailScreen.format, screen.format) << c.name;
    ASSERT_EQ(thumbnailScreen.bodyBytes, screen.bodyBytes) << c.name;
    EXPECT_EQ(0, std::memcmp(thumbnail.data(), body.data(), screen.bodyBytes)) << c.name;
    EXPECT_EQ(c.order.front(), body[0]) << c.name;
    EXPECT_FALSE(StepPreviewPage(&pages, kPrev, body.data(), &screen))
        << c.name << ": Backspace on the first page";
    const std::vector<uint8_t> on(c.order.begin() + 1, c.order.end());
    EXPECT_EQ(on, StepAll(&pages, kNext, &body)) << c.name;
    // Back from the last page to the first, and on again.
    const std::vector<uint8_t> back(c.order.rbegin() + 1, c.order.rend());
    EXPECT_EQ(back, StepAll(&pages, kPrev, &body)) << c.name;
    EXPECT_EQ(on, StepAll(&pages, kNext, &body)) << c.name << ", a second time";
    ReleasePreviewPages(&pages);
  }
}

TEST(PreviewPages, AFileThatShowsNoScreenHasNoFirstPage) {
  const char text[] = "Screens of the 1980s & 1990s: see the list below.\r\n";
  Bytes lying = TwoScreenTape(1, 2);
  lying.resize(lying.size() - 3000);  // the last screen's block cut short
  Bytes lyingAlone = MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384)});
  AppendLittleEndian(lyingAlone, 6914, 2);
  AppendBytes(lyingAlone, Bytes(100, 0x55));
  const Case cases[] = {
      {"readme (draft).scr", Bytes(text, text + sizeof text - 1), {}},
      {"Empty & Null.v1.scr", Bytes(), {}},
      {"Lying Tape [a].tap", lyingAlone, {}},
      {"Blank Tape (side B).tap", MakeTap(MakeLoader("no screen")), {}},
      {"Only a readme.zip", MakeZip({{"readme.txt", Bytes(300, 'r')}}), {}},
  };
  std::vector<uint8_t> body(kLargestScreenBody);
  for (const Case& c : cases) {
    MemoryBytes memory = {c.file.data(), c.file.size()};
    PreviewPages pages;
    FileScreen screen = {};
    EXPECT_FALSE(ReadFirstPreviewPage(MemorySource(&memory), c.name, CompareNamesAsciiNoCase,
                                      &pages, body.data(), &screen))
        << c.name;
    ReleasePreviewPages(&pages);
  }
  // A tape whose second screen is cut short still shows its first, and stops there.
  MemoryBytes memory = {lying.data(), lying.size()};
  PreviewPages pages;
  FileScreen screen = {};
  ASSERT_TRUE(ReadFirstPreviewPage(MemorySource(&memory), "Cut Short.tap", CompareNamesAsciiNoCase,
                                   &pages, body.data(), &screen));
  EXPECT_EQ(std::vector<uint8_t>{}, StepAll(&pages, kNext, &body));
  EXPECT_FALSE(StepPreviewPage(&pages, kPrev, body.data(), &screen)) << "still on the first page";
  ReleasePreviewPages(&pages);
}

}  // namespace
