// BMP file images of pictures: headers, colour table, rows from the bottom.
#include "core/picture/bmp_image.h"

#include <cstring>

#include "core/little_endian.h"

namespace {

uint32_t BmpRowBytes(const Picture& picture, int bitsPerPixel) {
  // Rows are padded to whole 32-bit words.
  return (uint32_t(picture.width) * uint32_t(bitsPerPixel) + 31) / 32 * 4;
}

uint32_t TableBytes(const Picture& picture) {
  return 4 * uint32_t(picture.colours);
}

}  // namespace

int BmpBitsFor(const Picture& picture) {
  return picture.colours <= kSpectrumColours ? 4 : 8;
}

size_t BmpFileBytes(const Picture& picture, int bitsPerPixel) {
  return kBmpHeaderBytes + TableBytes(picture) +
         size_t(BmpRowBytes(picture, bitsPerPixel)) * size_t(picture.height);
}

void WriteBmpColourTable(const Picture& picture, uint8_t* image) {
  uint8_t* table = image + kColourTableOffset;
  for (int i = 0; i < picture.colours; ++i) {
    table[4 * i] = picture.palette[i].b;
    table[4 * i + 1] = picture.palette[i].g;
    table[4 * i + 2] = picture.palette[i].r;
    table[4 * i + 3] = 0;
  }
}

void WriteBmpImage(const Picture& picture, int bitsPerPixel, uint8_t* h) {
  const uint32_t rowBytes = BmpRowBytes(picture, bitsPerPixel);
  const uint32_t pixelBytes = rowBytes * uint32_t(picture.height);
  const uint32_t pixelOffset = kBmpHeaderBytes + TableBytes(picture);
  std::memset(h, 0, pixelOffset);

  h[0] = 'B';
  h[1] = 'M';
  WriteLittleEndian32(h + 2, pixelOffset + pixelBytes);
  WriteLittleEndian32(h + kBfOffBitsOffset, pixelOffset);
  uint8_t* info = h + kInfoHeaderOffset;
  WriteLittleEndian32(info, kBmpInfoHeaderBytes);
  WriteLittleEndian32(info + 4, uint32_t(picture.width));
  WriteLittleEndian32(info + 8, uint32_t(picture.height));  // positive: rows from the bottom
  WriteLittleEndian16(info + 12, 1);
  WriteLittleEndian16(info + 14, uint32_t(bitsPerPixel));
  WriteLittleEndian32(info + 20, pixelBytes);
  WriteLittleEndian32(info + 24, kBmpPixelsPerMetre);
  WriteLittleEndian32(info + 28, kBmpPixelsPerMetre);
  WriteLittleEndian32(info + 32, uint32_t(picture.colours));
  WriteLittleEndian32(info + 36, uint32_t(picture.colours));
  WriteBmpColourTable(picture, h);

  const size_t copied = picture.RowBytes();
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = h + pixelOffset + size_t(rowBytes) * size_t(picture.height - 1 - y);
    if (bitsPerPixel == picture.bitsPerPixel) {
      std::memcpy(row, picture.Row(y), copied);
      std::memset(row + copied, 0, rowBytes - copied);
    } else if (bitsPerPixel == 8) {
      std::memset(row, 0, rowBytes);
      for (int x = 0; x < picture.width; ++x) row[x] = uint8_t(PictureIndexAt(picture, x, y));
    } else {
      std::memset(row, 0, rowBytes);
      for (int x = 0; x < picture.width; ++x)
        row[x / 2] |= uint8_t(PictureIndexAt(picture, x, y) << (x % 2 == 0 ? 4 : 0));
    }
  }
}
