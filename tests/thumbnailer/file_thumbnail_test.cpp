// A file's thumbnail as the thumbnailer makes it, in process: the first page
// in core's order of every kind of file, fitted to each side a file manager
// asks for, read back from the PNG and held against the reference rules; and
// the files that get none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"
#include "tests/support/more_container_fixtures.h"
#include "tests/support/reference_forms.h"
#include "tests/support/zip_fixtures.h"
#include "tests/thumbnailer/thumbnailer_support.h"
#include "thumbs/linux/file_thumbnail.h"

namespace {

using thumbtest::DecodePng;
using thumbtest::ReadPng;
using vref::Form;

bool MakeThumbnail(const Bytes& file, const std::string& name, int side, ReadPng* png,
                   std::string* problem) {
  MemoryBytes memory{file.data(), file.size()};
  std::vector<uint8_t> bytes;
  const bool made = MakeFileThumbnail(MemorySource(&memory), name.c_str(), side, &bytes, problem);
  *png = made ? DecodePng(bytes) : ReadPng();
  return made;
}

struct FirstPageCase {
  const char* what;
  std::string name;
  Bytes file;
  Form form;
  Bytes shown;  // the body of the screen that must be drawn
};

std::vector<FirstPageCase> FirstPageCases() {
  const Bytes screen = ref::RandomScreen(301);
  const Bytes hiRes = ref::RandomBody(ref::Kind::kHiRes, 302);
  return {
      {"a screen", "Manic Miner [v1.1] (1983).final.scr", screen, Form::kStandard, screen},
      {"a Hobeta screen", "Lyra II & co. [v1.2].$c", ref::Hobeta(screen), Form::kStandard, screen},
      {"a hi-res screen, its lines doubled", "Elite (1985)(Firebird).v2.scr", hiRes, Form::kHiRes,
       hiRes},
      {"a tape: its first screen", "Two Screens (1985).tap",
       MakeTap({MakeTapeHeader(kTapeProgram, "Loader", 40, 10), MakeFillerBlock(40, 1),
                MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(41),
                MakeTapeHeader(kTapeCode, "hiscores", 6912, 16384), MakeScreenBlock(42)}),
       Form::kStandard, MakeScreen(41)},
      {"a TZX: its loading-screen block, though it stands last", "Exolon [v2].tzx",
       MakeTzx({MakeTzxStandard(MakeTapeBlock(kHeaderFlag, Bytes(17, 0))),
                MakeTzxStandard(MakeScreenBlock(51)), MakeTzxLoadingScreen(MakeScreen(50))}),
       Form::kStandard, MakeScreen(50)},
      {"a disk: its first CODE screen, not the data screen before it", "Game & Co. (1987)[a].trd",
       MakeTrd({{"info", 'D', 16384, MakeScreen(30)},
                {"boot", 'B', 24576, MakeFileBytes(1200, 1)},
                {"title", 'C', 16384, MakeScreen(31)},
                {"end", 'C', 16384, MakeScreen(32)}}),
       Form::kStandard, MakeScreen(31)},
      {"a Z80 snapshot", "Saved.48k.z80", MakeZ80Version1(61, true), Form::kStandard,
       MakeScreen(61)},
      {"an SNA snapshot", "Saved (48K).sna", MakeSna48(60), Form::kStandard, MakeScreen(60)},
      {"a zip: its first member by name, whatever the case", "Art Pack.zip",
       MakeZip({{"Zeta.scr", MakeScreen(72)}, {"alpha.scr", MakeScreen(71)}}), Form::kStandard,
       MakeScreen(71)},
  };
}

TEST(FileThumbnail, DrawsTheFirstPageAsShownAtEverySideAFileManagerAsks) {
  for (const FirstPageCase& c : FirstPageCases()) {
    for (int side : {128, 256, 300, 512, 1024}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(side));
      ReadPng png;
      std::string problem;
      ASSERT_TRUE(MakeThumbnail(c.file, c.name, side, &png, &problem)) << problem;
      ASSERT_TRUE(png.read);
      tref::Size size;
      const std::vector<uint32_t> want =
          thumbtest::ReferenceThumbnail(c.form, c.shown, side, &size);
      ASSERT_EQ(size.width, png.width);
      ASSERT_EQ(size.height, png.height);
      const bool reduced = size.width < vref::ShownWidth(c.form);
      // Whole zooms keep the picture's own colours, exactly; a reduction's
      // means differ from floating point's at most by a tie rounded the other way.
      EXPECT_EQ(reduced ? thumbtest::kTrueColour : thumbtest::kIndexedColour, png.colourType);
      const int largest = tref::LargestDifference(png.pixels, want);
      if (reduced) {
        EXPECT_LE(largest, 1);
        EXPECT_GE(largest, 0);
      } else {
        EXPECT_EQ(0, largest);
      }
    }
  }
}

TEST(FileThumbnail, SizesFollowTheLongerSide) {
  struct Case {
    int side, width, height;
  };
  // A 256 x 192 screen: whole zooms while they fit, then reduced to the side.
  const Case cases[] = {{1024, 1024, 768}, {767, 512, 384}, {512, 512, 384},
                        {511, 256, 192},   {256, 256, 192}, {255, 255, 191},
                        {128, 128, 96},    {100, 100, 75},  {1, 1, 1}};
  const Bytes screen = ref::RandomScreen(303);
  for (const Case& c : cases) {
    ReadPng png;
    std::string problem;
    ASSERT_TRUE(MakeThumbnail(screen, "x.scr", c.side, &png, &problem)) << problem;
    EXPECT_EQ(c.width, png.width) << c.side;
    EXPECT_EQ(c.height, png.height) << c.side;
  }
}

// A 640 x 256 Layer 2 picture of 4 bits a pixel (by columns), 16 palette bytes
// after: shown 640 x 512, its pixels twice as tall as wide.
TEST(FileThumbnail, A640WideLayer2PictureHasItsLinesDoubled) {
  Bytes layer2(81936);
  for (size_t i = 0; i < layer2.size(); ++i) layer2[i] = uint8_t(i * 37 + i / 640);
  ReadPng png;
  std::string problem;
  ASSERT_TRUE(MakeThumbnail(layer2, "Next Title.sl2", 640, &png, &problem)) << problem;
  ASSERT_EQ(640, png.width);
  ASSERT_EQ(512, png.height);
  int differingPairs = 0, differingColumns = 0;
  for (int y = 0; y < 512; y += 2)
    for (int x = 0; x < 640; ++x) {
      differingPairs +=
          png.pixels[size_t(y) * 640 + size_t(x)] != png.pixels[size_t(y + 1) * 640 + size_t(x)];
      differingColumns += x % 2 == 0 && png.pixels[size_t(y) * 640 + size_t(x)] !=
                                            png.pixels[size_t(y) * 640 + size_t(x + 1)];
    }
  EXPECT_EQ(0, differingPairs);
  EXPECT_GT(differingColumns, 0) << "the fixture shows no detail across";
  ASSERT_TRUE(MakeThumbnail(layer2, "Next Title.sl2", 256, &png, &problem)) << problem;
  EXPECT_EQ(256, png.width);
  EXPECT_EQ(205, png.height);
}

TEST(FileThumbnail, FilesThatShowNoScreenOrAreAnotherMachinesGetNone) {
  Bytes screensaver = ref::RandomScreen(304);
  screensaver[0] = 'M';
  screensaver[1] = 'Z';
  const std::string commodore = "C64-TAPE-RAW";
  Bytes c64Tape(commodore.begin(), commodore.end());
  c64Tape.resize(6912, 0x30);
  Bytes brokenTape =
      MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(43)});
  brokenTape.resize(brokenTape.size() - 3000);
  struct Case {
    const char* what;
    const char* name;
    Bytes file;
    const char* said;
  };
  const Case cases[] = {
      {"a screensaver of a screen's size", "Starfield.scr", screensaver, "another machine"},
      {"a Commodore tape that looks like a screen", "Commando (1985).tap", c64Tape,
       "another machine"},
      {"a tape cut short inside its screen", "Broken [cut].tap", brokenTape, "no screen"},
      {"a text file", "readme.scr", Bytes(300, 'r'), "no screen"},
      {"an empty file", "empty.scr", Bytes(), "no screen"},
      {"a zip of no screen", "Docs.zip", MakeZip({{"readme.txt", Bytes(100, 't')}}), "no screen"},
  };
  for (const Case& c : cases) {
    ReadPng png;
    std::string problem;
    EXPECT_FALSE(MakeThumbnail(c.file, c.name, 256, &png, &problem)) << c.what;
    EXPECT_NE(std::string::npos, problem.find(c.said)) << c.what << ": " << problem;
  }
}

TEST(FileThumbnail, OnlyTheSignaturesAtTheStartAreForeign) {
  struct Case {
    const char* start;
    bool foreign;
  };
  const Case cases[] = {{"MZ", true},
                        {"MZ\x90\x00", true},
                        {"C64-TAPE-RAW\x01", true},
                        {"C64-TAPE-RAW", true},
                        {"C64-TAPE-RA", false},
                        {"mz", false},
                        {"M", false},
                        {"", false},
                        {"ZXTape!\x1a", false},
                        {" MZ", false}};
  for (const Case& c : cases) {
    const std::string start = c.start;
    EXPECT_EQ(c.foreign,
              IsForeignFile(reinterpret_cast<const uint8_t*>(start.data()), start.size()))
        << c.start;
  }
}

}  // namespace
