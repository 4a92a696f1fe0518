// The written PNG, BMP and GIF files as another program reads them: ImageMagick
// must see the reference pixels of every form, and the GIF its frames, delays
// and loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "convert/encoders.h"
#include "tests/support/host_command.h"
#include "tests/support/reference_forms.h"

namespace {

using ref::RunCommand;

// Every pixel as ImageMagick reads it, row by row from the top.
std::vector<ref::Rgb> ReadPixels(const std::string& path, int width, int height) {
  return ref::ReadImagePixels(MIRN_CONVERT, path, width, height);
}

struct FormCase {
  const char* name;
  ref::Kind kind;
  bool flashes;  // has a flash bit of its own
  int pngDepth;
  int lineRepeat;  // each line written this many times, as the viewer shows it
};

const FormCase kForms[] = {
    {"standard", ref::Kind::kStandard, true, 4, 1},
    {"bitmap only", ref::Kind::kBitmapOnly, false, 4, 1},
    {"ULAplus", ref::Kind::kUlaPlus, false, 8, 1},
    {"Timex hi-colour", ref::Kind::kHiColour, true, 4, 1},
    {"Timex hi-res", ref::Kind::kHiRes, false, 4, 2},
    {"gigascreen", ref::Kind::kGiga, false, 8, 1},
};

// Writes one form in one format through the converter and gives its path.
std::string WriteConverted(const std::vector<uint8_t>& file, const ConvertOptions& options,
                           const std::string& name) {
  ConvertScratch scratch;
  std::string reason;
  EXPECT_TRUE(ConvertScreenBytes(file.data(), file.size(), options, &scratch, &reason)) << reason;
  const std::string path = ref::ScratchFolder() + name + OutputExtension(options.format);
  EXPECT_TRUE(ref::WriteWholeFile(path, scratch.output));
  return path;
}

int CountWrong(const std::vector<ref::Rgb>& pixels, const FormCase& form, const uint8_t* body,
               int palette, int phase, int scale) {
  const int width = ref::WidthOf(form.kind) * scale;
  const int height = ref::kH * form.lineRepeat * scale;
  if (pixels.size() != size_t(width) * size_t(height)) {
    ADD_FAILURE() << form.name << ": " << pixels.size() << " pixels, want " << width << " x "
                  << height;
    return -1;
  }
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const ref::Rgb want =
          ref::FormRgb(form.kind, body, palette, phase, x / scale, y / (scale * form.lineRepeat));
      const ref::Rgb got = pixels[size_t(y * width + x)];
      if (!(want == got) && wrong++ < 3)
        ADD_FAILURE() << form.name << " pixel " << x << "," << y << ": " << got.r << "," << got.g
                      << "," << got.b << " want " << want.r << "," << want.g << "," << want.b;
    }
  }
  return wrong;
}

TEST(ConvertFiles, ImageMagickReadsTheReferencePixelsOfEveryFormInEveryFormat) {
  ASSERT_STRNE("", MIRN_CONVERT) << "ImageMagick's convert is needed";
  for (const FormCase& form : kForms) {
    const std::vector<uint8_t> body = ref::RandomBody(form.kind, 11);
    for (OutputFormat format : {OutputFormat::kPng, OutputFormat::kBmp, OutputFormat::kGif}) {
      ConvertOptions options;
      options.format = format;
      options.palette = 3;
      options.animateFlash = false;
      // Wrapped in turn, so that the body offset is exercised in each format.
      const std::vector<uint8_t> file = format == OutputFormat::kBmp   ? ref::Hobeta(body)
                                        : format == OutputFormat::kGif ? ref::Plus3Dos(body)
                                                                       : body;
      const std::string path = WriteConverted(file, options, std::string("mirn_form_") + form.name);
      const std::vector<ref::Rgb> pixels =
          ReadPixels(path, ref::WidthOf(form.kind), ref::kH * form.lineRepeat);
      EXPECT_EQ(0, CountWrong(pixels, form, body.data(), 3, 0, 1))
          << form.name << " " << OutputExtension(format);
    }
  }
}

TEST(ConvertFiles, PngIsIndexedAtFourBitsOrEight) {
  for (const FormCase& form : kForms) {
    ConvertOptions options;
    const std::string path = WriteConverted(ref::RandomBody(form.kind, 2), options,
                                            std::string("mirn_depth_") + form.name);
    EXPECT_EQ(std::to_string(form.pngDepth) + " 3",
              RunCommand(std::string(MIRN_IDENTIFY) +
                         " -format '%[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' '" +
                         path + "'"))
        << form.name;
  }
}

TEST(ConvertFiles, ScaledPngRepeatsEveryPixel) {
  const FormCase& form = kForms[4];  // hi-res: the widest picture, 4 bits
  const std::vector<uint8_t> body = ref::RandomBody(form.kind, 4);
  ConvertOptions options;
  options.scale = 3;
  options.palette = 2;
  const std::string path = WriteConverted(body, options, "mirn_scaled");
  const std::vector<ref::Rgb> pixels =
      ReadPixels(path, ref::WidthOf(form.kind) * 3, ref::kH * form.lineRepeat * 3);
  EXPECT_EQ(0, CountWrong(pixels, form, body.data(), 2, 0, 3));
}

TEST(ConvertFiles, GifOfFlashCellsHasTwoFramesOf32CentisecondsLoopingForEver) {
  for (const FormCase& form : {kForms[0], kForms[3]}) {
    const std::vector<uint8_t> body = ref::RandomBody(form.kind, 6);
    ConvertOptions options;
    options.format = OutputFormat::kGif;
    const std::string path = WriteConverted(body, options, std::string("mirn_flash_") + form.name);
    EXPECT_EQ("32 0|32 1|",
              RunCommand(std::string(MIRN_IDENTIFY) + " -format '%T %p|' '" + path + "'"));
    EXPECT_NE(std::string::npos,
              RunCommand(std::string(MIRN_IDENTIFY) + " -verbose '" + path + "[0]'")
                  .find("Iterations: 0"));
    for (int phase = 0; phase <= 1; ++phase) {
      const std::vector<ref::Rgb> pixels =
          ReadPixels(path + "[" + std::to_string(phase) + "]", ref::kW, ref::kH);
      EXPECT_EQ(0, CountWrong(pixels, form, body.data(), 1, phase, 1))
          << form.name << " frame " << phase;
    }
  }
}

TEST(ConvertFiles, GifIsStillWithoutFlashCellsOrWhenAskedTo) {
  std::vector<uint8_t> steady = ref::RandomScreen(8);
  for (int i = ref::kBitmap; i < ref::kScreen; ++i) steady[size_t(i)] &= 0x7F;
  const std::vector<uint8_t> flashing = ref::RandomScreen(8);
  struct {
    const std::vector<uint8_t>* screen;
    bool animate;
  } cases[] = {{&steady, true}, {&flashing, false}};
  for (const auto& c : cases) {
    ConvertOptions options;
    options.format = OutputFormat::kGif;
    options.animateFlash = c.animate;
    const std::string path = WriteConverted(*c.screen, options, "mirn_still");
    EXPECT_EQ("0|", RunCommand(std::string(MIRN_IDENTIFY) + " -format '%p|' '" + path + "'"));
    EXPECT_EQ(0,
              CountWrong(ReadPixels(path, ref::kW, ref::kH), kForms[0], c.screen->data(), 1, 0, 1));
  }
}

// A gigascreen under --giga flicker: as GIF its two screens in turn, 20 ms
// each, looping; as PNG and BMP still the blend, whatever --giga says.
TEST(ConvertFiles, GigascreenFlickersAsGifOnlyWhenAsked) {
  const FormCase& giga = kForms[5];
  const FormCase& standard = kForms[0];
  const std::vector<uint8_t> body = ref::RandomBody(giga.kind, 9);
  ConvertOptions options;
  options.format = OutputFormat::kGif;
  options.giga = GigaMode::kFlicker;
  const std::string path = WriteConverted(body, options, "mirn_giga_flicker");
  EXPECT_EQ("2 0|2 1|",
            RunCommand(std::string(MIRN_IDENTIFY) + " -format '%T %p|' '" + path + "'"));
  EXPECT_NE(
      std::string::npos,
      RunCommand(std::string(MIRN_IDENTIFY) + " -verbose '" + path + "[0]'").find("Iterations: 0"));
  for (int frame = 0; frame <= 1; ++frame) {
    const std::vector<ref::Rgb> pixels =
        ReadPixels(path + "[" + std::to_string(frame) + "]", ref::kW, ref::kH);
    EXPECT_EQ(0, CountWrong(pixels, standard, body.data() + frame * ref::kScreen, 1, 0, 1))
        << "frame " << frame;
  }

  const struct {
    OutputFormat format;
    GigaMode giga;
  } blends[] = {{OutputFormat::kGif, GigaMode::kBlend},
                {OutputFormat::kPng, GigaMode::kFlicker},
                {OutputFormat::kBmp, GigaMode::kFlicker}};
  for (const auto& b : blends) {
    ConvertOptions still;
    still.format = b.format;
    still.giga = b.giga;
    const std::string blended = WriteConverted(body, still, "mirn_giga_blend");
    EXPECT_EQ("0|", RunCommand(std::string(MIRN_IDENTIFY) + " -format '%p|' '" + blended + "'"));
    EXPECT_EQ(0, CountWrong(ReadPixels(blended, ref::kW, ref::kH), giga, body.data(), 1, 0, 1))
        << OutputExtension(b.format);
  }
}

}  // namespace
