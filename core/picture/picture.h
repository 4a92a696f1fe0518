// The one picture type every form renders into: indexed pixels of any width and
// height, rows from the top, with the palette they index.
#ifndef MIRN_CORE_PICTURE_PICTURE_H
#define MIRN_CORE_PICTURE_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSpectrumColours = 16;
constexpr int kMaxPictureColours = 256;
constexpr int kMaxScale = 4;

struct Rgb {
  uint8_t r, g, b;
};

// At 4 bits the left pixel of a byte is in its high nibble, as in PNG and BMP alike.
struct Picture {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 4;  // 4 or 8
  int colours = 0;       // palette entries in use
  Rgb palette[kMaxPictureColours] = {};
  std::vector<uint8_t> pixels;

  size_t RowBytes() const { return bitsPerPixel == 4 ? size_t(width + 1) / 2 : size_t(width); }
  const uint8_t* Row(int y) const { return pixels.data() + RowBytes() * size_t(y); }
  uint8_t* Row(int y) { return pixels.data() + RowBytes() * size_t(y); }
};

// Sizes the picture and zeroes its pixels; the palette is left to the renderer.
void StartPicture(int width, int height, int bitsPerPixel, Picture* out);

// Sizes the picture without clearing it, for a renderer that writes every pixel.
void SizePicture(int width, int height, int bitsPerPixel, Picture* out);

// The palette index of one pixel.
int PictureIndexAt(const Picture& picture, int x, int y);

// Nearest-neighbour enlargement by whole factors across and down; 1 copies.
void ScalePicture(const Picture& in, int scale, Picture* out);
void StretchPicture(const Picture& in, int scaleX, int scaleY, Picture* out);

// A rectangle of picture pixels: left and top inclusive, right and bottom exclusive.
struct PixelBounds {
  int left, top, right, bottom;
};

#endif
