// Windows' own BMP loader reads the image file as the same pixels in each palette.
#include <gtest/gtest.h>

#include <cstring>

#include "core/palettes.h"
#include "core/screen_image.h"
#include "tests/support/reference_screen.h"
#include "tests/win/win_test_support.h"

namespace {

TEST(BmpFileWin, LoadImageFromTheFileGivesTheExpectedColours) {
  const std::vector<uint8_t> card = wintest::ReadBytes(MIRN_SOURCE_DIR "/samples/testcard.scr");
  ASSERT_EQ(size_t(ref::kScreen), card.size());
  ScreenData data;
  std::memcpy(data.bytes, card.data(), kScreenBytes);
  ScreenImage image;
  DecodeScreenInto(&data, &image);
  wintest::TempFolder dir;

  for (int palette = 1; palette <= 3; ++palette) {
    ApplyPaletteTo(&image, palette);
    const std::string path = dir / ("card" + std::to_string(palette) + ".bmp");
    ASSERT_TRUE(
        wintest::WriteBytes(path, std::vector<uint8_t>(image.bytes, image.bytes + kImageBytes)));

    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                     LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(nullptr, bitmap) << palette;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(256, info.bmWidth);
    EXPECT_EQ(192, info.bmHeight);
    EXPECT_EQ(4, info.bmBitsPixel);

    // Read back as top-down 32-bit pixels.
    BITMAPINFO want = wintest::TopDown32(256, 192);
    std::vector<uint32_t> pixels(256 * 192);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(192, GetDIBits(dc, bitmap, 0, 192, pixels.data(), &want, DIB_RGB_COLORS));
    ReleaseDC(nullptr, dc);
    DeleteObject(bitmap);

    int wrong = 0;
    for (int y = 0; y < 192; ++y) {
      for (int x = 0; x < 256; ++x) {
        const ref::Rgb c = ref::PaletteColour(palette, ref::PixelColour(card.data(), x, y));
        const uint32_t expected = uint32_t(c.r) << 16 | c.g << 8 | c.b;
        const uint32_t got = pixels[y * 256 + x] & 0xFFFFFF;
        if (got != expected && wrong++ < 5)
          ADD_FAILURE() << "palette " << palette << " at " << x << "," << y << ": " << std::hex
                        << got;
      }
    }
    EXPECT_EQ(0, wrong) << palette;
  }
}

}  // namespace
