// Any bytes as a picture and a square: the thumbnail must fit the square with
// the picture's shape, repeat each pixel exactly in a whole-factor
// enlargement, and give every pixel of a reduction a colour within the range
// of the picture's own, channel by channel (an average cannot leave it).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "thumbs/thumbnail_picture.h"

namespace {

constexpr size_t kShapeBytes = 6;  // width, height and side, two bytes each
constexpr int kLargestSide = 320;  // keeps each run quick

uint32_t Channel(uint32_t pixel, int shift) {
  return (pixel >> shift) & 0xFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kShapeBytes + 3) return 0;
  const int width = 1 + (data[0] | data[1] << 8) % kLargestSide;
  const int height = 1 + (data[2] | data[3] << 8) % kLargestSide;
  const int side = 1 + (data[4] | data[5] << 8) % kLargestSide;
  data += kShapeBytes;
  size -= kShapeBytes;
  // Up to 16 colours from the bytes, then indices repeating the rest.
  const int colours = 1 + data[0] % kSpectrumColours;
  Picture picture;
  StartPicture(width, height, 8, &picture);
  picture.colours = colours;
  for (int i = 0; i < colours; ++i) {
    const size_t at = 1 + 3 * size_t(i);
    picture.palette[i] = Rgb{data[at % size], data[(at + 1) % size], data[(at + 2) % size]};
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.Row(y)[x] = uint8_t(data[(size_t(y) * size_t(width) + size_t(x)) % size] % colours);

  const ThumbnailSize fitted = FitThumbnailSize(width, height, side);
  MIRN_FUZZ_CHECK(fitted.width >= 1 && fitted.height >= 1);
  MIRN_FUZZ_CHECK(fitted.width <= side && fitted.height <= side);
  const int longer = width > height ? width : height;
  const int thumbLonger = fitted.width > fitted.height ? fitted.width : fitted.height;
  if (longer <= side) {
    const int factor = side / longer;
    MIRN_FUZZ_CHECK(fitted.width == width * factor && fitted.height == height * factor);
  } else {
    MIRN_FUZZ_CHECK(thumbLonger == side);
  }

  std::vector<uint32_t> pixels(size_t(fitted.width) * size_t(fitted.height));
  MIRN_FUZZ_CHECK(DrawThumbnail(picture, fitted, pixels.data()));
  uint32_t low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = picture.palette[picture.Row(y)[x]];
      const uint32_t v[3] = {c.r, c.g, c.b};
      for (int k = 0; k < 3; ++k) {
        if (v[k] < low[k]) low[k] = v[k];
        if (v[k] > high[k]) high[k] = v[k];
      }
    }
  const int factor = fitted.width / width;
  for (int ty = 0; ty < fitted.height; ++ty)
    for (int tx = 0; tx < fitted.width; ++tx) {
      const uint32_t p = pixels[size_t(ty) * size_t(fitted.width) + size_t(tx)];
      MIRN_FUZZ_CHECK((p >> 24) == 0xFF);
      if (longer <= side) {
        const Rgb c = picture.palette[picture.Row(ty / factor)[tx / factor]];
        MIRN_FUZZ_CHECK(Channel(p, 16) == c.r && Channel(p, 8) == c.g && Channel(p, 0) == c.b);
      } else {
        for (int k = 0; k < 3; ++k) {
          const uint32_t v = Channel(p, 16 - 8 * k);
          MIRN_FUZZ_CHECK(v >= low[k] && v <= high[k]);
        }
      }
    }
  return 0;
}
