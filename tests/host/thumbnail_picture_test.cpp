// The thumbnail's picture: every form as the viewer shows it, its size in the
// asked square, and its pixels by whole-factor enlargement or area averaging,
// held against a reference worked out in floating point.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/screen_file.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/reference_thumbnail.h"
#include "tests/support/viewer_forms_reference.h"
#include "thumbs/handled_extensions.h"
#include "thumbs/thumbnail_picture.h"

namespace {

using vref::Form;

struct FormFile {
  Form form;
  const char* name;
  Bytes body;
};

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(count);
  for (uint8_t& x : b) x = uint8_t(rng());
  return b;
}

std::vector<FormFile> EveryForm() {
  return {
      {Form::kStandard, "Manic Miner [v1.1] (1983).final.scr", ref::RandomScreen(201)},
      {Form::kBitmapOnly, "Highway Encounter (1985)(Vortex).scr",
       ref::RandomBody(ref::Kind::kBitmapOnly, 202)},
      {Form::kUlaPlus, "Cybernoid & Co (1988)(Hewson).scr",
       ref::RandomBody(ref::Kind::kUlaPlus, 203)},
      {Form::kHiColour, "Dizzy (1987)(Codemasters).scr",
       ref::RandomBody(ref::Kind::kHiColour, 204)},
      {Form::kHiRes, "Elite (1985)(Firebird).v2.scr", ref::RandomBody(ref::Kind::kHiRes, 205)},
      {Form::kGiga, "Fist II (1986)(Melbourne House).scr", ref::RandomBody(ref::Kind::kGiga, 206)},
      {Form::kMlt, "Glider Rider (1986)(Quicksilva).mlt", RandomBytes(12288, 207)},
  };
}

// The file read as the handler reads it: through a ByteSource, by its name.
bool ReadFile(const Bytes& file, const char* name, Bytes* body, FileScreen* screen) {
  MemoryBytes memory{file.data(), file.size()};
  body->assign(kLargestScreenBody, 0);
  return ReadFirstScreen(MemorySource(&memory), name, body->data(), screen);
}

std::vector<uint32_t> Thumbnail(const Picture& shown, ThumbnailSize size) {
  std::vector<uint32_t> pixels(size_t(size.width) * size_t(size.height), 0x12345678);
  EXPECT_TRUE(DrawThumbnail(shown, size, pixels.data()));
  return pixels;
}

tref::PixelAt ShownPixels(Form form, const Bytes& body, int palette) {
  return [form, &body, palette](int x, int y) {
    return vref::ShownPixel(form, body.data(), palette, 0, x, y);
  };
}

// Of the same size, and no channel off by more than floating point's rounding
// of a tie the other way.
bool WithinRounding(int largestDifference) {
  return largestDifference >= 0 && largestDifference <= 1;
}

TEST(ThumbnailPicture, EveryFormRendersAsTheViewerShowsItAtZoomOne) {
  for (const FormFile& f : EveryForm()) {
    Bytes body;
    FileScreen screen;
    ASSERT_TRUE(ReadFile(f.body, f.name, &body, &screen)) << f.name;
    for (int palette : {1, 2, 3}) {
      Picture scratch, shown;
      RenderShownPicture(body.data(), screen, palette, &scratch, &shown);
      ASSERT_EQ(vref::ShownWidth(f.form), shown.width) << f.name;
      ASSERT_EQ(vref::ShownHeight(f.form), shown.height) << f.name;
      const ThumbnailSize same = {shown.width, shown.height};
      std::vector<uint32_t> pixels = Thumbnail(shown, same);
      for (uint32_t& p : pixels) {
        EXPECT_EQ(0xFF000000u, p & 0xFF000000u);
        p &= 0xFFFFFF;
      }
      EXPECT_EQ(0, vref::CountWrongShown(pixels, shown.width, shown.height, f.form, f.body,
                                         vref::UsesPalette(f.form) ? palette : 1))
          << f.name << " palette " << palette;
    }
  }
}

TEST(ThumbnailPicture, SizeFitsTheSquareWithTheShapeKept) {
  struct Case {
    int width, height, side;
    ThumbnailSize expected;
  } cases[] = {
      {256, 192, 256, {256, 192}},                               // the picture's own size
      {256, 192, 512, {512, 384}},                               // twice it
      {256, 192, 767, {512, 384}},                               // whole factors only
      {256, 192, 768, {768, 576}}, {256, 192, 300, {256, 192}},  // fits, but twice would not
      {256, 192, 96, {96, 72}},    {256, 192, 255, {255, 191}},  // 191.25
      {256, 192, 50, {50, 38}},                                  // 37.5 rounds up
      {512, 384, 96, {96, 72}},                                  // hi-res with its lines doubled
      {512, 384, 512, {512, 384}}, {192, 256, 96, {72, 96}},     // taller than wide
      {256, 1, 16, {16, 1}},                                     // never below one pixel
      {1000, 2, 10, {10, 1}},      {1, 1, 7, {7, 7}},           {256, 192, 1, {1, 1}},
      {0, 192, 96, {0, 0}},        {256, 192, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    const ThumbnailSize got = FitThumbnailSize(c.width, c.height, c.side);
    EXPECT_EQ(c.expected.width, got.width) << c.width << "x" << c.height << " in " << c.side;
    EXPECT_EQ(c.expected.height, got.height) << c.width << "x" << c.height << " in " << c.side;
  }
}

TEST(ThumbnailPicture, SizeIsNeverLargerThanAskedAndAgreesWithTheReference) {
  for (int width : {1, 3, 192, 256, 320, 512, 777})
    for (int height : {1, 2, 192, 384, 500})
      for (int side = 1; side <= 1100; side += 7) {
        const ThumbnailSize got = FitThumbnailSize(width, height, side);
        const tref::Size expected = tref::FitSize(width, height, side);
        ASSERT_LE(got.width, side);
        ASSERT_LE(got.height, side);
        ASSERT_EQ(expected.width, got.width) << width << "x" << height << " in " << side;
        ASSERT_EQ(expected.height, got.height) << width << "x" << height << " in " << side;
      }
}

TEST(ThumbnailPicture, WholeFactorEnlargementRepeatsEachPixel) {
  for (const FormFile& f : EveryForm()) {
    Bytes body;
    FileScreen screen;
    ASSERT_TRUE(ReadFile(f.body, f.name, &body, &screen)) << f.name;
    Picture scratch, shown;
    RenderShownPicture(body.data(), screen, 1, &scratch, &shown);
    const int longer = std::max(shown.width, shown.height);
    for (int side : {2 * longer, 3 * longer + 5}) {
      const ThumbnailSize size = FitThumbnailSize(shown.width, shown.height, side);
      ASSERT_GT(size.width, shown.width) << f.name;
      std::vector<uint32_t> pixels = Thumbnail(shown, size);
      for (uint32_t& p : pixels) p &= 0xFFFFFF;
      EXPECT_EQ(0, vref::CountWrongShown(pixels, size.width, size.height, f.form, f.body, 1, 0,
                                         size.width / shown.width))
          << f.name << " at " << side;
    }
  }
}

TEST(ThumbnailPicture, ReductionIsTheAreaAverage) {
  for (const FormFile& f : EveryForm()) {
    Bytes body;
    FileScreen screen;
    ASSERT_TRUE(ReadFile(f.body, f.name, &body, &screen)) << f.name;
    Picture scratch, shown;
    RenderShownPicture(body.data(), screen, 2, &scratch, &shown);
    const int palette = vref::UsesPalette(f.form) ? 2 : 1;
    for (int side : {255, 200, 128, 96, 33, 1}) {
      const ThumbnailSize size = FitThumbnailSize(shown.width, shown.height, side);
      const std::vector<uint32_t> expected =
          tref::Draw(ShownPixels(f.form, f.body, palette), shown.width, shown.height,
                     tref::Size{size.width, size.height});
      EXPECT_PRED1(WithinRounding, tref::LargestDifference(Thumbnail(shown, size), expected))
          << f.name << " at " << side;
    }
  }
}

// A tiny picture with a palette of its own: index i is grey level levels[i].
Picture GreyPicture(int width, int height, const std::vector<int>& indices,
                    const std::vector<uint8_t>& levels) {
  Picture p;
  StartPicture(width, height, 8, &p);
  p.colours = int(levels.size());
  for (size_t i = 0; i < levels.size(); ++i) p.palette[i] = Rgb{levels[i], levels[i], levels[i]};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.Row(y)[x] = uint8_t(indices[size_t(y * width + x)]);
  return p;
}

TEST(ThumbnailPicture, AveragesOfSmallPicturesAreExact) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<int> indices;
    ThumbnailSize size;
    std::vector<uint8_t> expected;  // grey levels, rows from the top
  } cases[] = {
      // Black and white in a checkerboard: 127.5, rounded up.
      {"checkerboard halved",
       4,
       4,
       {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0},
       {2, 2},
       {128, 128, 128, 128}},
      // Two thirds of white in the first pixel's span, all of it in the second.
      {"three to two", 3, 1, {0, 1, 1}, {2, 1}, {85, 255}},
      {"column to one", 1, 4, {0, 1, 1, 1}, {1, 1}, {191}},                        // 191.25
      {"a white pixel of nine", 3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0}, {1, 1}, {28}},  // 28.33
      {"doubled", 2, 1, {0, 1}, {4, 2}, {0, 0, 255, 255, 0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    const Picture picture = GreyPicture(c.width, c.height, c.indices, {0, 255});
    const std::vector<uint32_t> pixels = Thumbnail(picture, c.size);
    ASSERT_EQ(c.expected.size(), pixels.size()) << c.what;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t g = c.expected[i];
      EXPECT_EQ(0xFF000000u | g << 16 | g << 8 | g, pixels[i]) << c.what << " pixel " << i;
    }
  }
}

TEST(ThumbnailPicture, OneColourStaysExactlyThatColourAtAnySize) {
  Picture picture = GreyPicture(256, 192, std::vector<int>(256 * 192, 0), {0});
  picture.palette[0] = Rgb{201, 13, 254};
  for (int side = 1; side <= 600; side += 13) {
    const ThumbnailSize size = FitThumbnailSize(256, 192, side);
    for (uint32_t p : Thumbnail(picture, size)) ASSERT_EQ(0xFFC90DFEu, p) << "side " << side;
  }
}

TEST(ThumbnailPicture, TapeShowsItsFirstScreenFitted) {
  std::vector<Bytes> blocks = MakeLoader("Jet Set");
  blocks.push_back(MakeTapeHeader(kTapeCode, "screen", 6912, 16384));
  blocks.push_back(MakeScreenBlock(0x5A));
  blocks.push_back(MakeFillerBlock(30000, 3));
  const Bytes tap = MakeTap(blocks);
  Bytes body;
  FileScreen screen;
  ASSERT_TRUE(ReadFile(tap, "Jet Set Willy & Co. (1984).v2.tap", &body, &screen));
  Picture scratch, shown;
  RenderShownPicture(body.data(), screen, 1, &scratch, &shown);
  const ThumbnailSize size = FitThumbnailSize(shown.width, shown.height, 96);
  const Bytes expectedScreen = MakeScreen(0x5A);
  const std::vector<uint32_t> expected =
      tref::Draw(ShownPixels(Form::kStandard, expectedScreen, 1), 256, 192, tref::Size{96, 72});
  EXPECT_PRED1(WithinRounding, tref::LargestDifference(Thumbnail(shown, size), expected));
}

TEST(HandledExtensions, EveryFormAndContainerOnceAndTheScreenFiles) {
  HandledExtensions list;
  ListHandledExtensions(&list);
  std::set<std::string> names;
  for (size_t i = 0; i < list.count; ++i) {
    const std::string name = list.names[i];
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    EXPECT_EQ(std::string::npos, name.find_first_of(".; ")) << name;
    for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
  }
  std::set<std::string> expected = {"scr", "$c"};
  auto add = [&expected](const char* list) {
    std::string all = list;
    for (size_t start = 0; start <= all.size();) {
      const size_t end = std::min(all.find(';', start), all.size());
      if (end > start) expected.insert(all.substr(start, end - start));
      start = end + 1;
    }
  };
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i) add(forms[i]->extensions);
  const ContainerFormat* const* containers = ContainerFormats(&count);
  for (size_t i = 0; i < count; ++i) add(containers[i]->extensions);
  EXPECT_EQ(expected, names);
  EXPECT_TRUE(names.count("tap") && names.count("z80") && names.count("mlt"));
}

}  // namespace
