// Sizing, reading and enlarging indexed pictures.
#include "core/picture/picture.h"

#include <cstring>

void StartPicture(int width, int height, int bitsPerPixel, Picture* out) {
  SizePicture(width, height, bitsPerPixel, out);
  if (out->pixels.size()) std::memset(out->pixels.data(), 0, out->pixels.size());
}

void SizePicture(int width, int height, int bitsPerPixel, Picture* out) {
  out->width = width;
  out->height = height;
  out->bitsPerPixel = bitsPerPixel;
  out->pixels.resize(out->RowBytes() * size_t(height));
}

int PictureIndexAt(const Picture& picture, int x, int y) {
  const uint8_t* row = picture.Row(y);
  if (picture.bitsPerPixel == 8) return row[x];
  return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 15;
}

void StretchPicture(const Picture& in, int scaleX, int scaleY, Picture* out) {
  StartPicture(in.width * scaleX, in.height * scaleY, in.bitsPerPixel, out);
  out->colours = in.colours;
  std::memcpy(out->palette, in.palette, sizeof in.palette);
  const size_t rowBytes = out->RowBytes();
  for (int y = 0; y < in.height; ++y) {
    uint8_t* row = out->Row(y * scaleY);
    if (scaleX == 1) {
      std::memcpy(row, in.Row(y), rowBytes);
    } else if (in.bitsPerPixel == 8) {
      const uint8_t* src = in.Row(y);
      for (int x = 0; x < in.width; ++x) std::memset(row + x * scaleX, src[x], size_t(scaleX));
    } else {
      for (int x = 0; x < out->width; ++x) {
        const int index = PictureIndexAt(in, x / scaleX, y);
        row[x / 2] |= uint8_t((x % 2 == 0) ? index << 4 : index);
      }
    }
    for (int k = 1; k < scaleY; ++k) std::memcpy(row + rowBytes * size_t(k), row, rowBytes);
  }
}

void ScalePicture(const Picture& in, int scale, Picture* out) {
  StretchPicture(in, scale, scale, out);
}
