// The in-memory image, written to disk as it is, is a BMP file that ImageMagick
// reads as the same pixels in each palette.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/palettes.h"
#include "core/screen_image.h"
#include "tests/support/host_command.h"
#include "tests/support/reference_screen.h"

namespace {

using ref::RunCommand;

// Every pixel of the file as ImageMagick reads it, row by row from the top.
std::vector<ref::Rgb> ReadPixels(const std::string& path) {
  return ref::ReadImagePixels(MIRN_CONVERT, path, ref::kW, ref::kH);
}

TEST(BmpFile, ImageMagickReadsTheSamePixelsInEachPalette) {
  ASSERT_STRNE("", MIRN_CONVERT) << "ImageMagick's convert is needed";
  const std::vector<uint8_t> card = ref::ReadWholeFile(MIRN_SOURCE_DIR "/samples/testcard.scr");
  ASSERT_EQ(size_t(ref::kScreen), card.size());
  ScreenData data;
  std::memcpy(data.bytes, card.data(), kScreenBytes);
  ScreenImage image;
  DecodeScreenInto(&data, &image);

  for (int palette = 1; palette <= 3; ++palette) {
    ApplyPaletteTo(&image, palette);
    const std::string path = ref::ScratchFolder() + "mirn_card_" + std::to_string(palette) + ".bmp";
    ASSERT_TRUE(
        ref::WriteWholeFile(path, std::vector<uint8_t>(image.bytes, image.bytes + kImageBytes)));

    EXPECT_EQ(
        "256 192 4 Palette BMP3",
        RunCommand(std::string(MIRN_IDENTIFY) + " -format '%w %h %z %[type] %m' '" + path + "'"));
    const std::vector<ref::Rgb> pixels = ReadPixels(path);
    int wrong = 0;
    for (int y = 0; y < ref::kH; ++y) {
      for (int x = 0; x < ref::kW; ++x) {
        const ref::Rgb want = ref::PaletteColour(palette, ref::PixelColour(card.data(), x, y));
        const ref::Rgb got = pixels[y * ref::kW + x];
        if (!(want == got) && wrong++ < 5)
          ADD_FAILURE() << "palette " << palette << " pixel " << x << "," << y << ": " << got.r
                        << "," << got.g << "," << got.b;
      }
    }
    EXPECT_EQ(0, wrong) << "palette " << palette;
  }
}

}  // namespace
