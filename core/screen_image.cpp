// Decoder from the Spectrum display file to the in-memory BMP image.
#include "core/screen_image.h"

#include <cstring>

#include "core/viewer_state.h"

const uint8_t kBmpHeaderTemplate[kBmpHeaderBytes] = {
    'B',  'M',  0x76, 0x60, 0x00, 0x00,  // bfType, bfSize 24694
    0x00, 0x00, 0x00, 0x00,              // reserved
    0x76, 0x00, 0x00, 0x00,              // bfOffBits 118
    0x28, 0x00, 0x00, 0x00,              // biSize 40
    0x00, 0x01, 0x00, 0x00,              // biWidth 256
    0xC0, 0x00, 0x00, 0x00,              // biHeight 192, rows stored bottom-up
    0x01, 0x00, 0x04, 0x00,              // biPlanes 1, biBitCount 4
    0x00, 0x00, 0x00, 0x00,              // BI_RGB
    0x00, 0x60, 0x00, 0x00,              // biSizeImage 24576
    0x12, 0x0B, 0x00, 0x00,              // 2834 pixels per metre: 72 dpi
    0x12, 0x0B, 0x00, 0x00,              //
    0x10, 0x00, 0x00, 0x00,              // biClrUsed 16
    0x10, 0x00, 0x00, 0x00,              // biClrImportant 16
};

void DecodeScreenInto(const ScreenData* data, ScreenImage* image) {
  std::memset(image->bytes, 0, kImageBytes);
  std::memcpy(image->bytes, kBmpHeaderTemplate, kBmpHeaderBytes);
  if (!data) return;

  const uint8_t* attributes = data->bytes + kBitmapBytes;
  for (int r = 0; r < kScreenHeight; ++r) {
    const int y = kScreenHeight - 1 - r;
    const uint8_t* line = data->bytes + ScreenLineOffset(y);
    const uint8_t* cells = attributes + (y >> 3) * kAttributeRowBytes;
    uint8_t* out = image->bytes + kPixelOffset + kImageRowBytes * r;
    for (int c = 0; c < kScreenWidth / 8; ++c) {
      const uint8_t a = cells[c];
      const uint8_t bright = (a & 0x40) ? 8 : 0;
      const uint8_t ink = (a & 7) + bright;
      const uint8_t paper = ((a >> 3) & 7) + bright;
      // The four output bytes for each pair of pixel bits, left bit high.
      const uint8_t pair[4] = {uint8_t(paper << 4 | paper), uint8_t(paper << 4 | ink),
                               uint8_t(ink << 4 | paper), uint8_t(ink << 4 | ink)};
      const uint8_t b = line[c];
      out[0] = pair[b >> 6];
      out[1] = pair[(b >> 4) & 3];
      out[2] = pair[(b >> 2) & 3];
      out[3] = pair[b & 3];
      out += 4;
    }
  }
}

void DecodeScreen() {
  DecodeScreenInto(gViewer.hasPending ? &gViewer.pending : nullptr, &gViewer.image);
  gViewer.hasPending = false;
}
