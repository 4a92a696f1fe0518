// The further screen forms against their per-pixel reference rules: fixtures are
// built here, rendered through each form's descriptor, and compared pixel by
// pixel in every palette and flash phase the form uses.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "core/forms/screen_format.h"
#include "tests/support/reference_collection_forms.h"

extern const ScreenFormat kMulticolourMlt;

namespace {

using Body = std::vector<uint8_t>;

ref::Rgb RenderedRgb(const Picture& picture, int x, int y) {
  const Rgb c = picture.palette[PictureIndexAt(picture, x, y)];
  return ref::Rgb{c.r, c.g, c.b};
}

// A body of a length whose byte i is made by a rule, so that each place in the
// file has its own value and a byte read from the wrong place shows.
Body PatternedBody(int bytes, const std::function<uint8_t(int)>& rule) {
  Body body(size_t(bytes), 0);
  for (int i = 0; i < bytes; ++i) body[size_t(i)] = rule(i);
  return body;
}

Body RandomMlt(uint32_t seed) {
  std::mt19937 rng(seed);
  Body body(size_t(ref::kMlt));
  for (auto& b : body) b = uint8_t(rng());
  return body;
}

// Black ink on white paper everywhere, with one pixel line in other colours:
// read as 8 x 8 cells or in the bitmap's line order it would land elsewhere.
Body OneColouredLine(int line) {
  Body body(size_t(ref::kMlt), 0);
  for (int i = 0; i < 6144; ++i) body[size_t(i)] = (i % 3 == 0) ? 0xF0 : 0x3C;
  for (int i = 6144; i < ref::kMlt; ++i) body[size_t(i)] = 0x38;
  for (int c = 0; c < 32; ++c) body[size_t(6144 + 32 * line + c)] = uint8_t(0x50 + c % 8);
  return body;
}

struct MltCase {
  const char* name;
  Body body;
};

std::vector<MltCase> MltCases() {
  return {
      {"every byte its own value",
       PatternedBody(ref::kMlt, [](int i) { return uint8_t(i * 37 + (i >> 8) * 11); })},
      {"attributes change every line", PatternedBody(ref::kMlt,
                                                     [](int i) {
                                                       if (i < 6144)
                                                         return uint8_t((i / 32) % 2 ? 0xAA : 0x55);
                                                       const int line = (i - 6144) / 32,
                                                                 column = (i - 6144) % 32;
                                                       return uint8_t(line * 7 + column * 3);
                                                     })},
      {"random bytes, every attribute", RandomMlt(7)},
      {"random bytes, another seed", RandomMlt(2024)},
      {"one coloured line near the top", OneColouredLine(3)},
      {"one coloured line in the last third", OneColouredLine(141)},
  };
}

TEST(Multicolour, MltDescriptorIsKnownBySizeAndExtension) {
  const ScreenFormat& f = kMulticolourMlt;
  EXPECT_EQ(12288u, f.bytes);
  EXPECT_STREQ("mlt", f.extensions);
  EXPECT_TRUE(f.byExtension) << "Timex hi-colour screens have the same size";
  EXPECT_EQ(nullptr, f.probe);
  EXPECT_EQ(256, f.width);
  EXPECT_EQ(192, f.height);
  EXPECT_EQ(1, f.lineRepeat);
  EXPECT_EQ(16, f.colours);
  EXPECT_EQ(1, f.frames);
  EXPECT_NE(nullptr, f.findFlash);
  EXPECT_NE(nullptr, f.render);
}

TEST(Multicolour, FixturesTellTheLayoutFromTheTimexOrder) {
  // Every fixture must look different when read in the Timex hi-colour order,
  // or it could not catch that mistake.
  for (const MltCase& c : MltCases()) {
    int differing = 0;
    for (int y = 0; y < ref::kH; ++y)
      for (int x = 0; x < ref::kW; ++x)
        if (!(ref::MltRgb(c.body.data(), 1, 0, x, y) == ref::TimexOrderRgb(c.body.data(), 1, x, y)))
          ++differing;
    EXPECT_GT(differing, 0) << c.name;
  }
}

TEST(Multicolour, MltMatchesTheReferenceInEveryPaletteAndPhase) {
  for (const MltCase& c : MltCases()) {
    for (int palette : {1, 2, 3}) {
      for (int phase : {0, 1}) {
        RenderOptions options;
        options.palette = palette;
        options.flashPhase = phase;
        Picture picture;
        kMulticolourMlt.render(c.body.data(), c.body.size(), options, &picture);
        ASSERT_EQ(256, picture.width) << c.name;
        ASSERT_EQ(192, picture.height) << c.name;
        ASSERT_EQ(4, picture.bitsPerPixel) << c.name;
        EXPECT_EQ(16, picture.colours) << c.name;
        int wrong = 0;
        for (int y = 0; y < ref::kH; ++y) {
          for (int x = 0; x < ref::kW; ++x) {
            if (RenderedRgb(picture, x, y) == ref::MltRgb(c.body.data(), palette, phase, x, y))
              continue;
            if (++wrong <= 3)
              ADD_FAILURE() << c.name << ", palette " << palette << ", phase " << phase
                            << ": pixel " << x << "," << y;
          }
        }
        EXPECT_EQ(0, wrong) << c.name << ", palette " << palette << ", phase " << phase;
      }
    }
  }
}

TEST(Multicolour, MltShortBodyRendersAsIfZeroFilled) {
  // Rendering is safe on a body shorter than the form: what is missing reads as 0.
  const Body full = RandomMlt(99);
  for (size_t kept : {size_t(0), size_t(100), size_t(6144), size_t(9000), size_t(12287)}) {
    Body padded(full.begin(), full.begin() + long(kept));
    Body shortBody = padded;  // the bytes the renderer is given, on the heap alone
    padded.resize(size_t(ref::kMlt), 0);
    Picture picture;
    kMulticolourMlt.render(shortBody.data(), shortBody.size(), RenderOptions(), &picture);
    ASSERT_EQ(256, picture.width);
    int wrong = 0;
    for (int y = 0; y < ref::kH; ++y)
      for (int x = 0; x < ref::kW; ++x)
        if (!(RenderedRgb(picture, x, y) == ref::MltRgb(padded.data(), 1, 0, x, y))) ++wrong;
    EXPECT_EQ(0, wrong) << kept << " bytes";
  }
}

TEST(Multicolour, MltFlashCellsAreFoundWithTheirBounds) {
  struct Cell {
    int line, column;
  };
  struct Case {
    const char* name;
    std::vector<Cell> flashing;
    bool found;
    PixelBounds bounds;
  } cases[] = {
      {"none", {}, false, {0, 0, 0, 0}},
      {"top left cell", {{0, 0}}, true, {0, 0, 8, 1}},
      {"bottom right cell", {{191, 31}}, true, {248, 191, 256, 192}},
      {"one cell mid-screen", {{100, 12}}, true, {96, 100, 104, 101}},
      {"two cells span a box", {{10, 20}, {57, 3}}, true, {24, 10, 168, 58}},
      {"a column of lines", {{64, 5}, {65, 5}, {66, 5}}, true, {40, 64, 48, 67}},
  };
  for (const Case& c : cases) {
    Body body = RandomMlt(5);
    for (size_t i = 6144; i < body.size(); ++i) body[i] &= 0x7F;
    for (const Cell& cell : c.flashing) body[size_t(6144 + 32 * cell.line + cell.column)] |= 0x80;
    const ref::Box expected = ref::MltFlashBox(body.data());
    ASSERT_EQ(c.found, expected.found) << c.name << ": the table and the reference disagree";
    PixelBounds bounds = {-1, -1, -1, -1};
    EXPECT_EQ(c.found, kMulticolourMlt.findFlash(body.data(), body.size(), &bounds)) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(c.bounds.left, bounds.left) << c.name;
    EXPECT_EQ(c.bounds.top, bounds.top) << c.name;
    EXPECT_EQ(c.bounds.right, bounds.right) << c.name;
    EXPECT_EQ(c.bounds.bottom, bounds.bottom) << c.name;
    EXPECT_EQ(expected.left, bounds.left) << c.name;
    EXPECT_EQ(expected.top, bounds.top) << c.name;
    EXPECT_EQ(expected.right, bounds.right) << c.name;
    EXPECT_EQ(expected.bottom, bounds.bottom) << c.name;
  }
}

TEST(Multicolour, MltFlashIsNotLookedForInAShortBody) {
  Body body(size_t(ref::kMlt), 0x80);
  for (size_t bytes : {size_t(0), size_t(6144), size_t(12287)})
    EXPECT_FALSE(kMulticolourMlt.findFlash(body.data(), bytes, nullptr)) << bytes;
  EXPECT_TRUE(kMulticolourMlt.findFlash(body.data(), body.size(), nullptr));
}

}  // namespace
