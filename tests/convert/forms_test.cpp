// Recognition of every form by size and header, and each decoder held pixel by
// pixel against the reference rules, wrapped and bare, scaled and not.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert/batch.h"
#include "convert/encoders.h"
#include "core/palettes.h"
#include "core/forms/screen_format.h"
#include "tests/support/reference_forms.h"

namespace {

// The forms by their descriptors in the registry; the tests were written over
// an enumeration of kinds and now ask the table instead.
const ScreenFormat* FormNamed(const char* name) {
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(forms[i]->name, name) == 0) return forms[i];
  ADD_FAILURE() << "no form " << name;
  return &kStandardScreen;
}

struct KindPair {
  ref::Kind reference;
  const ScreenFormat* core;
};

const KindPair kKinds[] = {
    {ref::Kind::kStandard, FormNamed("standard")},
    {ref::Kind::kBitmapOnly, FormNamed("bitmap only")},
    {ref::Kind::kUlaPlus, FormNamed("ULAplus")},
    {ref::Kind::kHiColour, FormNamed("Timex hi-colour")},
    {ref::Kind::kHiRes, FormNamed("Timex hi-res")},
    {ref::Kind::kGiga, FormNamed("gigascreen")},
};

bool Recognise(const std::vector<uint8_t>& file, IdentifiedScreen* form) {
  return IdentifyScreenBytes(file.data(), file.size(), nullptr, form);
}

void RenderScreen(const uint8_t* body, const ScreenFormat* form, int palette, int phase,
                  Picture* out) {
  RenderOptions options;
  options.palette = palette;
  options.flashPhase = phase;
  form->render(body, form->bytes, options, out);
}

bool HasFlashCells(const uint8_t* body, const ScreenFormat* form) {
  PixelBounds bounds;
  return form->findFlash && form->findFlash(body, form->bytes, &bounds);
}

TEST(ScreenForms, EveryKindBareAndWrappedIsKnownWithItsBody) {
  for (const KindPair& k : kKinds) {
    const std::vector<uint8_t> body = ref::RandomBody(k.reference, 7);
    struct {
      std::vector<uint8_t> file;
      ScreenWrapper wrapper;
      uint32_t offset;
    } cases[] = {{body, ScreenWrapper::kBare, 0},
                 {ref::Hobeta(body), ScreenWrapper::kHobeta, 17},
                 {ref::Plus3Dos(body), ScreenWrapper::kPlus3Dos, 128}};
    for (const auto& c : cases) {
      IdentifiedScreen form;
      ASSERT_TRUE(Recognise(c.file, &form)) << k.core->name << " " << c.offset;
      EXPECT_TRUE(MayBeScreenSize(c.file.size()));
      EXPECT_EQ(k.core, form.format);
      EXPECT_EQ(c.wrapper, form.wrapper);
      EXPECT_EQ(c.offset, form.bodyOffset);
      EXPECT_EQ(body.size(), form.bodyBytes);
    }
  }
}

// Each file is one fault away from a screen.
TEST(ScreenForms, NearMissesAreNoScreens) {
  const std::vector<uint8_t> screen = ref::RandomScreen(3);
  std::vector<std::vector<uint8_t>> misses;
  for (int size : {0, 1, 6143, 6145, 6911, 6914, 6975, 6977, 12287, 12290, 13823, 13825, 6928, 6930,
                   7040, 7041, 65536})
    misses.emplace_back(size_t(size), uint8_t(0));
  std::vector<uint8_t> hobeta = ref::Hobeta(screen);
  hobeta[13] = 0x01;  // second length word 6913
  misses.push_back(hobeta);
  hobeta = ref::Hobeta(screen);
  hobeta[11] = 0x01;  // first length word
  misses.push_back(hobeta);
  std::vector<uint8_t> plus3 = ref::Plus3Dos(screen);
  plus3[127] ^= 1;  // checksum
  misses.push_back(plus3);
  plus3 = ref::Plus3Dos(screen);
  plus3[8] = 0x1B, plus3[127] = uint8_t(plus3[127] + 1);  // soft EOF byte, checksum still right
  misses.push_back(plus3);
  plus3 = ref::Plus3Dos(screen);
  plus3[11] = uint8_t(plus3[11] + 1), plus3[127] = uint8_t(plus3[127] + 1);  // file length
  misses.push_back(plus3);
  // A Hobeta header behind a +3DOS one: the body must be a bare form.
  plus3 = ref::Plus3Dos(ref::Hobeta(screen));
  misses.push_back(plus3);

  for (const auto& file : misses) {
    IdentifiedScreen form;
    EXPECT_FALSE(Recognise(file, &form)) << file.size() << " bytes";
  }
}

// The viewer's two forms stay exactly what the converter calls a standard screen.
TEST(ScreenForms, TheViewersFormsAreStandardScreens) {
  const std::vector<uint8_t> screen = ref::RandomScreen(9);
  for (const auto& file : {screen, ref::Hobeta(screen)}) {
    IdentifiedScreen form;
    ScreenData data;
    ASSERT_TRUE(ExtractScreenBytes(file.data(), file.size(), &data));
    ASSERT_TRUE(Recognise(file, &form));
    EXPECT_EQ(&kStandardScreen, form.format);
    EXPECT_EQ(0, std::memcmp(data.bytes, file.data() + form.bodyOffset, kScreenBytes));
  }
}

int CountWrong(const Picture& picture, ref::Kind kind, const uint8_t* body, int palette, int phase,
               int scale) {
  int wrong = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb got = picture.palette[PictureIndexAt(picture, x, y)];
      const ref::Rgb want = ref::FormRgb(kind, body, palette, phase, x / scale, y / scale);
      if (want.r != got.r || want.g != got.g || want.b != got.b) {
        if (wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " palette " << palette << " phase " << phase
                        << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b) << " want "
                        << want.r << "," << want.g << "," << want.b;
      }
    }
  }
  return wrong;
}

TEST(ScreenRender, EveryKindMatchesTheReferenceInEveryPaletteAndPhase) {
  for (const KindPair& k : kKinds) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const std::vector<uint8_t> body = ref::RandomBody(k.reference, seed);
      for (int palette = 1; palette <= 3; ++palette) {
        for (int phase = 0; phase <= 1; ++phase) {
          Picture picture;
          RenderScreen(body.data(), k.core, palette, phase, &picture);
          ASSERT_EQ(ref::WidthOf(k.reference), picture.width) << k.core->name;
          ASSERT_EQ(ref::kH, picture.height);
          // Only the forms with a flash bit of their own change in phase 1.
          const int refPhase =
              (k.reference == ref::Kind::kStandard || k.reference == ref::Kind::kHiColour) ? phase
                                                                                           : 0;
          EXPECT_EQ(0, CountWrong(picture, k.reference, body.data(), palette, refPhase, 1))
              << k.core->name << " seed " << seed;
        }
      }
    }
  }
}

TEST(ScreenRender, DepthIsFourBitsForSixteenColoursAndEightForMore) {
  for (const KindPair& k : kKinds) {
    Picture picture;
    RenderScreen(ref::RandomBody(k.reference, 1).data(), k.core, 1, 0, &picture);
    const bool more = k.core == FormNamed("ULAplus") || k.core == FormNamed("gigascreen");
    EXPECT_EQ(more ? 8 : 4, picture.bitsPerPixel) << k.core->name;
    EXPECT_EQ(more ? (k.core == FormNamed("ULAplus") ? 64 : 256) : 16, picture.colours);
  }
}

TEST(ScreenRender, ScalingRepeatsEachPixelInBothDirections) {
  for (const KindPair& k : {kKinds[0], kKinds[2], kKinds[4]}) {
    const std::vector<uint8_t> body = ref::RandomBody(k.reference, 5);
    Picture picture, scaled;
    RenderScreen(body.data(), k.core, 2, 0, &picture);
    for (int scale = 1; scale <= kMaxScale; ++scale) {
      ScalePicture(picture, scale, &scaled);
      ASSERT_EQ(picture.width * scale, scaled.width);
      ASSERT_EQ(picture.height * scale, scaled.height);
      EXPECT_EQ(0, CountWrong(scaled, k.reference, body.data(), 2, 0, scale))
          << k.core->name << " x" << scale;
    }
  }
}

// Flash cells only in the forms whose attributes carry a flash bit.
TEST(ScreenRender, FlashCellsAreFoundOnlyWhereAttributesHaveTheBit) {
  std::vector<uint8_t> standard(ref::kScreen, 0x38);
  EXPECT_FALSE(HasFlashCells(standard.data(), FormNamed("standard")));
  standard[ref::kScreen - 1] = 0xB8;
  EXPECT_TRUE(HasFlashCells(standard.data(), FormNamed("standard")));
  // The bitmap of the bitmap-only form is full of set top bits; they are no attributes.
  const std::vector<uint8_t> bitmap(ref::kBitmap, 0xFF);
  EXPECT_FALSE(HasFlashCells(bitmap.data(), FormNamed("bitmap only")));
  std::vector<uint8_t> hiColour(ref::kHiColour, 0x38);
  EXPECT_FALSE(HasFlashCells(hiColour.data(), FormNamed("Timex hi-colour")));
  hiColour[ref::kHiColour - 1] = 0x80;
  EXPECT_TRUE(HasFlashCells(hiColour.data(), FormNamed("Timex hi-colour")));
  // In ULAplus the flash bit chooses a palette group: nothing flashes.
  std::vector<uint8_t> ulaPlus(ref::kUlaPlus, 0xFF);
  EXPECT_FALSE(HasFlashCells(ulaPlus.data(), FormNamed("ULAplus")));
}

TEST(ScreenRender, UlaPlusWideningFollowsTheTabulatedLevels) {
  // Every entry value, 64 at a time through a screen's own palette.
  for (int first = 0; first < 256; first += 64) {
    std::vector<uint8_t> body(ref::kUlaPlus, 0);
    for (int i = 0; i < 64; ++i) body[kScreenBytes + i] = uint8_t(first + i);
    Picture picture;
    RenderScreen(body.data(), FormNamed("ULAplus"), 1, 0, &picture);
    for (int i = 0; i < 64; ++i) {
      const Rgb got = picture.palette[i];
      const ref::Rgb want = ref::UlaPlusRgb(uint8_t(first + i));
      ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << first + i;
    }
  }
}

// A standard screen, bare or wrapped, becomes byte for byte what the viewer's Save writes.
TEST(ConvertBmp, StandardScreenIsTheViewersImage) {
  ConvertOptions options;
  options.format = OutputFormat::kBmp;
  ConvertScratch scratch;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const std::vector<uint8_t> screen = ref::RandomScreen(seed);
    ScreenData data;
    std::memcpy(data.bytes, screen.data(), kScreenBytes);
    ScreenImage image;
    DecodeScreenInto(&data, &image);
    for (int palette = 1; palette <= 3; ++palette) {
      ApplyPaletteTo(&image, palette);
      options.palette = palette;
      for (const auto& file : {screen, ref::Hobeta(screen), ref::Plus3Dos(screen)}) {
        std::string reason;
        ASSERT_TRUE(ConvertScreenBytes(file.data(), file.size(), options, &scratch, &reason));
        ASSERT_EQ(size_t(kImageBytes), scratch.output.size());
        EXPECT_EQ(0, std::memcmp(image.bytes, scratch.output.data(), kImageBytes))
            << "palette " << palette << " file of " << file.size();
      }
    }
  }
}

TEST(OutputPath, AnExtensionIsReplacedOtherwiseOneIsAddedAndTheFolderChosen) {
  struct {
    const char* input;
    const char* outputDir;
    OutputFormat format;
    const char* want;
  } cases[] = {
      {"Manic Miner (1983)(Bug-Byte)[a].scr", "", OutputFormat::kPng,
       "Manic Miner (1983)(Bug-Byte)[a].png"},
      {"in/R-Type (1988)(Activision)[t +2].scr", "", OutputFormat::kGif,
       "in/R-Type (1988)(Activision)[t +2].gif"},
      {"in/Dizzy v1.2.final.$c", "out", OutputFormat::kBmp, "out/Dizzy v1.2.final.bmp"},
      {"a/b/no extension", "o/", OutputFormat::kPng, "o/no extension.png"},
      {"./a/../Ёжик в тумане.scr", "", OutputFormat::kPng, "Ёжик в тумане.png"},
      {"x/.hidden", "", OutputFormat::kPng, "x/.hidden.png"},
      // The text after the last dot is an extension only when it looks like one.
      {"Screen v1.2 (x)", "", OutputFormat::kPng, "Screen v1.2 (x).png"},
      {"in/Demo v2.0 [a]", "", OutputFormat::kGif, "in/Demo v2.0 [a].gif"},
      {"Title.final version", "", OutputFormat::kPng, "Title.final version.png"},
      {"Exolon (1987).backup", "", OutputFormat::kPng, "Exolon (1987).backup.png"},
      {"Exolon (1987).tzx", "o", OutputFormat::kPng, "o/Exolon (1987).png"},
      {"Dizzy.3{b}", "", OutputFormat::kBmp, "Dizzy.3{b}.bmp"},
      {"Ends with a dot.", "", OutputFormat::kPng, "Ends with a dot..png"},
      {"Game + Extras.+3", "", OutputFormat::kPng, "Game + Extras.png"},
      {"Saboteur.scr.bak12", "", OutputFormat::kPng, "Saboteur.scr.png"},
      {"Saboteur.scr.backup", "", OutputFormat::kPng, "Saboteur.scr.backup.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, OutputPathFor(c.input, c.outputDir, c.format)) << c.input;
  EXPECT_EQ("out/Exolon (1987)-2.png",
            OutputPathFor("tapes/Exolon (1987).tzx", "out", OutputFormat::kPng, 2));
  EXPECT_EQ("Screen v1.2 (x)-1.gif", OutputPathFor("Screen v1.2 (x)", "", OutputFormat::kGif, 1));
}

}  // namespace
