// The gallery's cell, border and tricolour forms: identification by header,
// size and extension, every pixel against the reference rules, the layouts'
// traps with colours worked out by hand, flash bounds, damaged headers, and
// disks that hold such files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/forms/screen_format.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/container_listing.h"
#include "tests/support/reference_forms.h"
#include "tests/support/reference_gallery_forms.h"

namespace {

using Body = std::vector<uint8_t>;
using ref::Gallery;

Body RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Body body(size);
  for (auto& b : body) b = uint8_t(rng());
  return body;
}

// A .bsp: the header with its flags, a title and an author, then the rest.
Body MakeBsp(uint8_t flags, const Body& rest, uint8_t borderColours = 0x0A) {
  Body file = {'b', 's', 'p', flags, 0, borderColours};
  const std::string title = "Sunset & Sea (1999) [v1.2]", author = "A.N. Artist";
  for (size_t i = 0; i < 32; ++i) file.push_back(i < title.size() ? uint8_t(title[i]) : ' ');
  for (size_t i = 0; i < 32; ++i) file.push_back(i < author.size() ? uint8_t(author[i]) : 0);
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

// Both screens and both border streams, the second stream's offset first.
Body MakeBothBsp(uint32_t firstStream, uint32_t secondStream, uint32_t seed) {
  Body rest = RandomBytes(2 + 2 * 6912 + firstStream + secondStream, seed);
  const uint32_t second = 13896 + firstStream;
  rest[0] = uint8_t(second), rest[1] = uint8_t(second >> 8);
  return MakeBsp(0xC0, rest);
}

struct FormCase {
  const char* what;
  const char* name;  // the file's name, as collections spell them
  Gallery gallery;
  const char* form;
  Body body;
};

std::vector<FormCase> FormCases() {
  return {
      {"multicolour 8x4", "Lyra II (1995)(Raww Arse) [8x4].mc4", Gallery::kMc4, "multicolour 8x4",
       RandomBytes(7680, 1)},
      {"multicolour 8x4 as .ifl", "Chaos & Order.v2.ifl", Gallery::kMc4, "multicolour 8x4",
       RandomBytes(7680, 2)},
      {"multicolour 8x2", "Dragon's Lair (demo) [8x2].ifl", Gallery::kIfl2, "multicolour 8x2",
       RandomBytes(9216, 3)},
      {"multicolour 8x1 linear", "Robin & Marian.final.MC", Gallery::kMc, "multicolour 8x1 linear",
       RandomBytes(12288, 4)},
      {"attributes only", "Rain (2001)(Fred) [53c].atr", Gallery::kAttributes, "attributes only",
       RandomBytes(768, 5)},
      {"attributes only as .53c", "Tiles & Stripes.v1.53c", Gallery::kAttributes, "attributes only",
       RandomBytes(768, 6)},
      {"standard with border byte", "Exolon (1987)(Hewson) [border].scr", Gallery::kBorderByte,
       "standard with border byte", RandomBytes(6913, 7)},
      {"border screen", "Aurora (2013)(Bzik) [bsc].bsc", Gallery::kBsc, "border screen",
       RandomBytes(11136, 8)},
      {"border multicolour 8x4", "Deep Blue & Green.v3.bmc4", Gallery::kBmc4,
       "border multicolour 8x4", RandomBytes(11904, 9)},
      {"tricolour .3", "Parrot (2009) [rgb].3", Gallery::kTricolour, "tricolour",
       RandomBytes(18432, 10)},
      {"tricolour .rgb", "Fruit & Veg.final.RGB", Gallery::kTricolour, "tricolour",
       RandomBytes(18432, 11)},
      {"BSP, one screen", "Night City (2014) [bsp].bsp", Gallery::kBsp, "BSP",
       MakeBsp(0x00, RandomBytes(6912, 12))},
      {"BSP, two screens", "Two Moons & Stars.bsp", Gallery::kBsp, "BSP gigascreen",
       MakeBsp(0x80, RandomBytes(2 * 6912, 13))},
      {"BSP, a screen and random border codes", "Border Waves (v1.1).bsp", Gallery::kBsp,
       "BSP border", MakeBsp(0x40, RandomBytes(6912 + 3000, 14))},
      {"BSP, a screen and a short border stream", "Stub [b].bsp", Gallery::kBsp, "BSP border",
       MakeBsp(0x40, RandomBytes(6912 + 40, 15))},
      {"BSP, two screens, two streams", "Giga Border (2015).bsp", Gallery::kBsp,
       "BSP border gigascreen", MakeBothBsp(2500, 1900, 16)},
      {"BSP, two screens, empty first stream", "Giga Border (empty).bsp", Gallery::kBsp,
       "BSP border gigascreen", MakeBothBsp(0, 700, 17)},
  };
}

const ScreenFormat* Identify(const Body& file, const char* name, IdentifiedScreen* screen) {
  if (!IdentifyScreenBytes(file.data(), file.size(), name, screen)) return nullptr;
  return screen->format;
}

std::string FormOf(const Body& file, const char* name) {
  IdentifiedScreen screen{};
  const ScreenFormat* form = Identify(file, name, &screen);
  return form ? form->name : "none";
}

int CountWrongPixels(const Picture& got, const ref::RgbPicture& want, const std::string& what) {
  EXPECT_EQ(want.width, got.width) << what;
  EXPECT_EQ(want.height, got.height) << what;
  if (want.width != got.width || want.height != got.height) return -1;
  int wrong = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const int index = PictureIndexAt(got, x, y);
      const Rgb c = got.palette[index];
      if (index < got.colours && ref::Rgb{c.r, c.g, c.b} == want.At(x, y)) continue;
      if (++wrong <= 3) ADD_FAILURE() << what << ": pixel " << x << "," << y;
    }
  }
  return wrong;
}

TEST(GalleryForms, EachFileIsItsFormBareAndBehindEitherHeader) {
  for (const FormCase& c : FormCases()) {
    EXPECT_EQ(c.form, FormOf(c.body, c.name)) << c.what;
    EXPECT_EQ(c.form, FormOf(ref::Plus3Dos(c.body), c.name)) << c.what << ", +3DOS";
    EXPECT_EQ(c.form, FormOf(ref::Hobeta(c.body), c.name)) << c.what << ", Hobeta";
    IdentifiedScreen screen{};
    ASSERT_NE(nullptr, Identify(ref::Hobeta(c.body), c.name, &screen)) << c.what;
    EXPECT_EQ(17u, screen.bodyOffset) << c.what;
    EXPECT_EQ(c.body.size(), screen.bodyBytes) << c.what;
  }
}

TEST(GalleryForms, SharedSizesAreSettledByTheExtension) {
  struct Case {
    size_t size;
    const char* name;
    const char* form;
  } cases[] = {
      {12288, "Robin & Marian.final.mc", "multicolour 8x1 linear"},
      {12288, "Robin & Marian.final.mlt", "multicolour 8x1"},
      {12288, "Robin & Marian.mc.scr", "Timex hi-colour"},
      {12288, "mc", "Timex hi-colour"},
      {768, "Rain (2001) [a].ATR", "attributes only"},
      {768, "Rain.v2.53C", "attributes only"},
      {768, "Font & Glyphs (1990).chr", "none"},
      {768, "Rain.atr.scr", "none"},
      {768, nullptr, "none"},
      {18432, "Parrot (2009).3", "tricolour"},
      {18432, "Parrot.v1.rgb", "tricolour"},
      {18432, "Parrot.3.scr", "none"},
      {18432, "Parrot.rgb.bin", "none"},
      {7680, "Lyra.mc4", "multicolour 8x4"},
      {7680, "Lyra.ifl", "multicolour 8x4"},
      {7680, "Lyra.scr", "multicolour 8x4"},
      {9216, "Dragon.ifl", "multicolour 8x2"},
      {9216, nullptr, "multicolour 8x2"},
      {6913, "Exolon [border].scr", "standard with border byte"},
      {11136, "Aurora.bsc", "border screen"},
      {11904, "Deep Blue.bmc4", "border multicolour 8x4"},
  };
  for (const Case& c : cases) {
    const Body body = RandomBytes(c.size, uint32_t(c.size));
    EXPECT_EQ(c.form, FormOf(body, c.name)) << c.size << " " << (c.name ? c.name : "null");
  }
}

TEST(GalleryForms, EveryPixelIsTheReferenceInEveryPaletteFlashPhaseAndFrame) {
  for (const FormCase& c : FormCases()) {
    IdentifiedScreen screen{};
    const ScreenFormat* form = Identify(c.body, c.name, &screen);
    ASSERT_NE(nullptr, form) << c.what;
    for (int palette : {1, 2, 3}) {
      for (int phase : {0, 1}) {
        for (int frame = RenderOptions::kBlendFrames; frame < form->frames; ++frame) {
          if (frame >= 0 && form->frames == 1) break;
          RenderOptions options;
          options.palette = palette;
          options.flashPhase = phase;
          options.frame = frame;
          Picture picture;
          form->render(c.body.data(), c.body.size(), options, &picture);
          const std::string what = std::string(c.what) + ", palette " + std::to_string(palette) +
                                   ", phase " + std::to_string(phase) + ", frame " +
                                   std::to_string(frame);
          // Forms of several screens in turn never flash.
          const int shownPhase = form->frames > 1 ? 0 : phase;
          const ref::RgbPicture want = ref::GalleryPicture(c.gallery, c.body.data(), c.body.size(),
                                                           palette, shownPhase, frame);
          EXPECT_EQ(0, CountWrongPixels(picture, want, what));
          EXPECT_EQ(form->width, picture.width) << what;
          EXPECT_EQ(form->height, picture.height) << what;
        }
      }
    }
  }
}

TEST(GalleryForms, DescriptorsGiveSizesFramesAndFlash) {
  struct Case {
    const char* form;
    uint32_t bytes;
    int width, height, frames;
    bool flash;
  } cases[] = {
      {"multicolour 8x4", 7680, 256, 192, 1, true},
      {"multicolour 8x2", 9216, 256, 192, 1, true},
      {"multicolour 8x1 linear", 12288, 256, 192, 1, true},
      {"attributes only", 768, 256, 192, 1, true},
      {"standard with border byte", 6913, 256, 192, 1, true},
      {"border screen", 11136, 384, 304, 1, true},
      {"border multicolour 8x4", 11904, 384, 304, 1, true},
      {"tricolour", 18432, 256, 192, 3, false},
      {"BSP", 0, 256, 192, 1, true},
      {"BSP gigascreen", 0, 256, 192, 2, false},
      {"BSP border", 0, 384, 304, 1, true},
      {"BSP border gigascreen", 0, 384, 304, 2, false},
  };
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (const Case& c : cases) {
    const ScreenFormat* form = nullptr;
    for (size_t i = 0; i < count; ++i)
      if (std::string(forms[i]->name) == c.form) form = forms[i];
    ASSERT_NE(nullptr, form) << c.form;
    EXPECT_EQ(c.bytes, form->bytes) << c.form;
    EXPECT_EQ(c.bytes == 0, form->probe != nullptr) << c.form;
    EXPECT_EQ(c.width, form->width) << c.form;
    EXPECT_EQ(c.height, form->height) << c.form;
    EXPECT_EQ(c.frames, form->frames) << c.form;
    EXPECT_LE(form->frames, kMostFormFrames) << c.form;
    EXPECT_EQ(c.flash, form->findFlash != nullptr) << c.form;
    EXPECT_EQ(1, form->lineRepeat) << c.form;
  }
}

// Colours worked out by hand from the layouts, in palette 1.
struct Probe {
  int x, y, colour;
};

void ExpectColours(const Body& file, const char* name, const std::vector<Probe>& probes,
                   const std::string& what) {
  IdentifiedScreen screen{};
  const ScreenFormat* form = Identify(file, name, &screen);
  ASSERT_NE(nullptr, form) << what;
  Picture picture;
  form->render(file.data() + screen.bodyOffset, screen.bodyBytes, RenderOptions(), &picture);
  for (const Probe& p : probes) {
    const Rgb got = picture.palette[PictureIndexAt(picture, p.x, p.y)];
    const ref::Rgb want = ref::PaletteColour(1, p.colour);
    EXPECT_TRUE((ref::Rgb{got.r, got.g, got.b} == want))
        << what << ": pixel " << p.x << "," << p.y << " should be colour " << p.colour;
  }
}

TEST(GalleryForms, MulticolourEightByFourKeepsTheLowerHalvesInTheirOwnTable) {
  // Paper everywhere: blue from the first table, red from the second. Read as
  // one table of a row per 4 lines, line 4 would be blue too.
  Body body(7680, 0);
  for (int i = 6144; i < 6912; ++i) body[size_t(i)] = 0x08;
  for (int i = 6912; i < 7680; ++i) body[size_t(i)] = 0x10;
  body[6912 + 32 * 23 + 31] = 0x30;  // the last cell's lower half: yellow
  ExpectColours(body, "Halves & Tables.mc4",
                {{0, 0, 1},
                 {0, 3, 1},
                 {0, 4, 2},
                 {0, 7, 2},
                 {0, 8, 1},
                 {255, 187, 1},
                 {255, 188, 6},
                 {255, 191, 6},
                 {247, 191, 2}},
                "8x4");
  Body bordered = body;
  bordered.resize(11904, 0);
  ExpectColours(bordered, "Halves & Tables.bmc4",
                {{64, 64, 1}, {64, 68, 2}, {319, 252, 6}, {0, 0, 0}, {319, 251, 1}}, "bmc4");
}

TEST(GalleryForms, MulticolourEightByTwoChangesAttributeEveryTwoLines) {
  Body body(9216, 0);
  for (int row = 0; row < 96; ++row)
    for (int c = 0; c < 32; ++c) body[size_t(6144 + row * 32 + c)] = uint8_t((row % 8) << 3);
  ExpectColours(body, "Stripes (8x2).ifl",
                {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 3, 1}, {5, 14, 7}, {255, 190, 7}}, "8x2");
}

TEST(GalleryForms, LinearMulticolourReadsItsBitmapLinesInOrder) {
  // Byte 32 is line 1 of a linear bitmap; in the display file's order it is line 8.
  Body body(12288, 0);
  body[32] = 0xFF;
  for (int i = 6144; i < 12288; ++i) body[size_t(i)] = 0x07;  // white ink on black
  body[6144 + 32 * 100 + 3] = 0x0A;                           // line 100, column 3: red on blue
  body[100 * 32 + 3] = 0xF0;
  ExpectColours(body, "Linear & Lines.mc",
                {{0, 1, 7},
                 {7, 1, 7},
                 {8, 1, 0},
                 {0, 8, 0},
                 {0, 0, 0},
                 {24, 100, 2},
                 {28, 100, 1},
                 {24, 101, 0}},
                "mc");
}

TEST(GalleryForms, AttributesOnlyShowACheckerboardThatStartsWithPaper) {
  Body body(768, 0x0A);  // red ink on blue paper
  body[767] = 0x46;      // bright yellow ink on black paper
  ExpectColours(body, "Checks [v1.0].atr",
                {{0, 0, 1},
                 {1, 0, 2},
                 {0, 1, 2},
                 {1, 1, 1},
                 {255, 191, 8},
                 {254, 191, 14},
                 {248, 184, 8},
                 {249, 184, 14}},
                "atr");
}

TEST(GalleryForms, BorderBlocksAreLeftInTheLowBitsWithLineCountsAroundThePaper) {
  Body body(11136, 0);
  uint8_t* border = body.data() + 6912;
  border[0] = 0x0A;                  // line 0: x 0-7 red, 8-15 blue
  border[23] = 0x38 | 0x04;          // line 0, the last pair: x 368 green, 376 and on white
  border[24] = 0x03;                 // line 1 starts at byte 24
  border[64 * 24] = 0x21;            // line 64: x 0-7 blue, 8-15 green
  border[64 * 24 + 3] = 0x05;        // line 64: x 48-55 cyan
  border[64 * 24 + 4] = 0x1B;        // line 64: x 320-335 magenta
  border[64 * 24 + 7] = 0x30;        // line 64: x 376-383 yellow
  border[64 * 24 + 8] = 0x07;        // line 65 starts 8 bytes on
  border[64 * 24 + 192 * 8] = 0x06;  // line 256: yellow at x 0-7
  border[4223] = 0x28;               // line 303, x 376-383 cyan
  for (int i = 6144; i < 6912; ++i) body[size_t(i)] = 0x38;  // white paper
  ExpectColours(
      body, "Aurora & Bands (2013).bsc",
      {{0, 0, 2},     {7, 0, 2},     {8, 0, 1},    {15, 0, 1},  {16, 0, 0},   {368, 0, 4},
       {376, 0, 7},   {383, 0, 7},   {0, 1, 3},    {8, 1, 0},   {0, 63, 0},   {0, 64, 1},
       {8, 64, 4},    {48, 64, 5},   {56, 64, 0},  {64, 64, 7}, {319, 64, 7}, {320, 64, 3},
       {335, 64, 3},  {376, 64, 6},  {0, 65, 7},   {0, 255, 0}, {0, 256, 6},  {8, 256, 0},
       {368, 303, 0}, {376, 303, 5}, {383, 303, 5}},
      "bsc");
}

// A border stream as codes: bits 0-2 the colour, bits 3-7 the count.
uint8_t Code(int count, int colour) {
  return uint8_t(count << 3 | colour);
}

TEST(GalleryForms, BspRunsStopAtTheirSegmentsEnd) {
  Body stream;
  for (int y = 0; y < 64; ++y) stream.push_back(Code(0, y % 8));  // whole lines
  // Line 64, left of the paper: two runs of 32 pixels end the segment; the
  // next run is the right side's.
  stream.push_back(Code(3, 2));
  stream.push_back(Code(3, 3));
  stream.push_back(Code(0, 4));
  // Line 65: a run of 80 pixels stops at 64; then 24 pixels and the rest.
  stream.push_back(Code(1, 5));
  stream.push_back(40);
  stream.push_back(Code(2, 6));
  stream.push_back(Code(0, 7));
  // Line 66: a count of 31 is 44 cycles, 88 pixels, cut at 64.
  stream.push_back(Code(31, 1));
  Body rest(6912, 0);
  for (int i = 6144; i < 6912; ++i) rest[size_t(i)] = 0x38;
  rest.insert(rest.end(), stream.begin(), stream.end());
  ExpectColours(MakeBsp(0x40, rest), "Waves (run test).bsp",
                {{0, 0, 0},   {383, 0, 0}, {0, 1, 1},    {383, 1, 1},  {0, 63, 7},   {0, 64, 2},
                 {31, 64, 2}, {32, 64, 3}, {63, 64, 3},  {64, 64, 7},  {320, 64, 4}, {383, 64, 4},
                 {0, 65, 5},  {63, 65, 5}, {320, 65, 6}, {343, 65, 6}, {344, 65, 7}, {383, 65, 7},
                 {64, 65, 7}, {79, 65, 7}, {80, 66, 7},  {0, 66, 1},   {63, 66, 1},  {320, 66, 0},
                 {0, 67, 0},  {0, 303, 0}, {383, 303, 0}},
                "bsp border");
}

TEST(GalleryForms, DamagedBspHeadersAreNoScreen) {
  const Body screen = RandomBytes(6912, 40);
  Body two = screen;
  two.insert(two.end(), screen.begin(), screen.end());
  Body both = MakeBothBsp(100, 100, 41);
  struct Case {
    const char* what;
    Body file;
  } cases[] = {
      {"one screen, a byte too long", MakeBsp(0x00, RandomBytes(6913, 42))},
      {"one screen, a byte short", MakeBsp(0x00, RandomBytes(6911, 43))},
      {"two screens, a byte short", MakeBsp(0x80, RandomBytes(13823, 44))},
      {"border data but no stream", MakeBsp(0x40, screen)},
      {"two screens flagged with a border but no word", MakeBsp(0xC0, two)},
      {"signature in capitals",
       [&] {
         Body f = MakeBsp(0x00, screen);
         f[0] = 'B', f[1] = 'S', f[2] = 'P';
         return f;
       }()},
      {"second stream beyond the end",
       [&] {
         Body f = both;
         const uint32_t past = uint32_t(f.size() + 1);
         f[70] = uint8_t(past), f[71] = uint8_t(past >> 8);
         return f;
       }()},
      {"second stream far outside",
       [&] {
         Body f = both;
         f[70] = 0xFF, f[71] = 0xFF;
         return f;
       }()},
      {"second stream inside the screens",
       [&] {
         Body f = both;
         f[70] = uint8_t(13000), f[71] = uint8_t(13000 >> 8);
         return f;
       }()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ("none", FormOf(c.file, "Damaged [bad].bsp")) << c.what;
    EXPECT_EQ("none", FormOf(ref::Hobeta(c.file), "Damaged [bad].bsp")) << c.what;
  }
  // The offsets at the edges of the file are still whole pictures.
  Body edge = both;
  const uint32_t end = uint32_t(edge.size());
  edge[70] = uint8_t(end), edge[71] = uint8_t(end >> 8);
  EXPECT_EQ("BSP border gigascreen", FormOf(edge, "Edge.bsp"));
  edge[70] = uint8_t(13896), edge[71] = uint8_t(13896 >> 8);
  EXPECT_EQ("BSP border gigascreen", FormOf(edge, "Edge.bsp"));
}

TEST(GalleryForms, FlashBoundsAreThePaperCellsThatFlash) {
  struct Case {
    const char* what;
    const char* name;
    Gallery gallery;
    size_t bytes;
    int flashAt;  // the attribute byte given the flash bit
    int dx, dy;
    PixelBounds bounds;
  } cases[] = {
      {"8x4, upper half", "a.mc4", Gallery::kMc4, 7680, 6144, 0, 0, {0, 0, 8, 4}},
      {"8x4, lower half", "a.mc4", Gallery::kMc4, 7680, 6912 + 33, 0, 0, {8, 12, 16, 16}},
      {"8x2", "a.ifl", Gallery::kIfl2, 9216, 6144 + 5 * 32 + 3, 0, 0, {24, 10, 32, 12}},
      {"8x1 linear", "a.mc", Gallery::kMc, 12288, 6144 + 100 * 32 + 31, 0, 0, {248, 100, 256, 101}},
      {"attributes", "a.atr", Gallery::kAttributes, 768, 23 * 32, 0, 0, {0, 184, 8, 192}},
      {"border byte", "a.scr", Gallery::kBorderByte, 6913, 6144 + 767, 0, 0, {248, 184, 256, 192}},
      {"bsc", "a.bsc", Gallery::kBsc, 11136, 6144, 64, 64, {64, 64, 72, 72}},
      {"bmc4", "a.bmc4", Gallery::kBmc4, 11904, 6912 + 767, 64, 64, {312, 252, 320, 256}},
  };
  for (const Case& c : cases) {
    Body body = RandomBytes(c.bytes, 50);
    const int attributesFrom = c.gallery == Gallery::kAttributes ? 0 : 6144;
    const int attributesTo = c.gallery == Gallery::kBsc || c.gallery == Gallery::kBmc4
                                 ? int(c.bytes) - 4224
                                 : int(c.bytes) - (c.gallery == Gallery::kBorderByte ? 1 : 0);
    for (int i = attributesFrom; i < attributesTo; ++i) body[size_t(i)] &= 0x7F;
    IdentifiedScreen screen{};
    const ScreenFormat* form = Identify(body, c.name, &screen);
    ASSERT_NE(nullptr, form) << c.what;
    EXPECT_FALSE(form->findFlash(body.data(), body.size(), nullptr)) << c.what;
    body[size_t(c.flashAt)] |= 0x80;
    const ref::FlashBox want = ref::GalleryFlashBox(c.gallery, body.data(), c.dx, c.dy);
    PixelBounds got = {-1, -1, -1, -1};
    ASSERT_TRUE(form->findFlash(body.data(), body.size(), &got)) << c.what;
    ASSERT_TRUE(want.found) << c.what;
    EXPECT_EQ(c.bounds.left, got.left) << c.what;
    EXPECT_EQ(c.bounds.top, got.top) << c.what;
    EXPECT_EQ(c.bounds.right, got.right) << c.what;
    EXPECT_EQ(c.bounds.bottom, got.bottom) << c.what;
    EXPECT_EQ(want.left, got.left) << c.what;
    EXPECT_EQ(want.top, got.top) << c.what;
    EXPECT_EQ(want.right, got.right) << c.what;
    EXPECT_EQ(want.bottom, got.bottom) << c.what;
  }
  // A BSP with a border: the paper's flash, moved onto the canvas; two screens never flash.
  Body screen = RandomBytes(6912, 51);
  for (int i = 6144; i < 6912; ++i) screen[size_t(i)] &= 0x7F;
  screen[6144 + 32 + 1] |= 0x80;
  Body rest = screen;
  rest.push_back(Code(0, 2));
  const Body bordered = MakeBsp(0x40, rest);
  PixelBounds got = {};
  IdentifiedScreen identified{};
  ASSERT_NE(nullptr, Identify(bordered, "Flash.bsp", &identified));
  ASSERT_TRUE(identified.format->findFlash(bordered.data(), bordered.size(), &got));
  EXPECT_EQ(72, got.left);
  EXPECT_EQ(72, got.top);
  EXPECT_EQ(80, got.right);
  EXPECT_EQ(80, got.bottom);
  const Body plain = MakeBsp(0x00, screen);
  ASSERT_NE(nullptr, Identify(plain, "Flash.bsp", &identified));
  ASSERT_TRUE(identified.format->findFlash(plain.data(), plain.size(), &got));
  EXPECT_EQ(8, got.left);
  EXPECT_EQ(8, got.top);
}

TEST(GalleryForms, ListingsTakeEveryFormsSizeAndTurnTheRestAway) {
  struct Case {
    const char* name;
    uint64_t size;
    bool may;
  } cases[] = {
      {"Lyra (1995) [8x4].mc4", 7680, true},
      {"Lyra.mc4.$c", 7680 + 17, true},
      {"LYRA.MC4", 7680 + 128, true},
      {"Lyra.mc4", 7681, false},
      {"Dragon.ifl", 9216, true},
      {"Dragon.ifl", 9215, false},
      {"Aurora.bsc", 11136, true},
      {"Aurora.bsc", 11137, false},
      {"Deep.bmc4", 11904 + 17, true},
      {"Parrot.rgb", 18432, true},
      {"Parrot.rgb", 18431, false},
      {"Rain.atr", 768, true},
      {"Rain.atr", 769, false},
      {"Exolon.scr", 6913, true},
      {"Exolon.scr", 6913 + 128, true},
      {"Night City (2014).bsp", 6982, true},
      {"Night City (2014).BSP", 20000, true},
      {"Night City.bsp", kLargestScreenBody + 128, true},
      {"Night City.bsp", kLargestScreenBody + 129, false},
      {"Night City.bsp.txt", 20000, false},
      {"notes & todo.txt", 20000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.may, MayBeScreenFile(c.name, c.size)) << c.name;
}

// A disk's file of a gallery form's length is a picture only when its name has
// the form's extension: disks are full of data files of such lengths.
TEST(GalleryForms, DisksOfferAFileOfAGalleryFormsLengthOnlyWhenItsNameHasTheExtension) {
  const Body mc4 = RandomBytes(7680, 60), bsc = RandomBytes(11136, 61);
  const Body tricolour = RandomBytes(18432, 62), standard = RandomBytes(6912, 63);
  const std::vector<DiskFileFixture> files = {
      {"boot", 'B', 0, MakeFileBytes(1200, 1)},
      {"lyra.mc4", 'C', 49152, mc4},
      {"notes", 'C', 0, MakeFileBytes(7681, 2)},
      {"aurora", 'C', 32768, bsc},
      {"parrot.3", 'C', 40000, tricolour},
      {"screen", 'C', 16384, standard},
      // Tricolour's length without its extension is data, as in a folder.
      {"level", 'C', 0, MakeFileBytes(18432, 3)},
  };
  for (const char* disk : {"Gallery (2015) [art & demos].trd", "Gallery v1.2 (art).SCL"}) {
    const ContainerFormat* format = ContainerForName(disk);
    ASSERT_NE(nullptr, format) << disk;
    const Body image =
        std::string(disk).find(".trd") != std::string::npos ? MakeTrd(files) : MakeScl(files);
    const ContainerListing found = ListContainerScreens(*format, image);
    EXPECT_EQ(ContainerResult::kDone, found.result) << disk << ": " << found.reason;
    EXPECT_EQ((std::vector<std::string>{"lyra.mc4", "parrot.3", "screen"}), found.names) << disk;
    ASSERT_EQ(3u, found.screens.size()) << disk;
    EXPECT_TRUE(found.screens[0] == mc4) << disk;
    EXPECT_TRUE(found.screens[1] == tricolour) << disk;
    EXPECT_TRUE(found.screens[2] == standard) << disk;

    // The first CODE file that is a picture is the disk's first screen.
    MemoryBytes memory = {image.data(), image.size()};
    const char* reason = nullptr;
    uint8_t body[kLargestScreenBody];
    IdentifiedScreen screen{};
    ASSERT_EQ(ContainerResult::kDone,
              FindFirstContainerScreen(*format, MemorySource(&memory), body, &screen, &reason))
        << disk;
    EXPECT_STREQ("multicolour 8x4", screen.format->name) << disk;
    EXPECT_EQ(0, std::memcmp(body, mc4.data(), mc4.size())) << disk;
  }
}

}  // namespace
