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

namespace {

// For each bitmap byte, a mask of the four output bytes with a nibble of ones for
// every set bit; pixel i (most significant bit first) lies in output byte i / 2,
// in its high nibble when i is even.
struct ExpandTable {
  uint32_t mask[256];
};

constexpr ExpandTable MakeExpandTable() {
  ExpandTable t{};
  for (int b = 0; b < 256; ++b) {
    uint32_t m = 0;
    for (int i = 0; i < 8; ++i) {
      if (b & (0x80 >> i)) m |= 0xFu << (8 * (i / 2) + (i % 2 == 0 ? 4 : 0));
    }
    t.mask[b] = m;
  }
  return t;
}

constexpr ExpandTable kExpand = MakeExpandTable();

}  // namespace

void DecodeScreenInto(const ScreenData* data, ScreenImage* image, FlashPhase phase) {
  std::memcpy(image->bytes, kBmpHeaderTemplate, kBmpHeaderBytes);
  std::memset(image->bytes + kBmpHeaderBytes, 0, kImageBytes - kBmpHeaderBytes);
  if (!data) return;

  const uint8_t* attributes = data->bytes + kBitmapBytes;
  const uint32_t swapMask = phase == FlashPhase::kSwapped ? kFlashBit : 0;
  for (int r = 0; r < kScreenHeight; ++r) {
    const int y = kScreenHeight - 1 - r;
    const uint8_t* line = data->bytes + ScreenLineOffset(y);
    const uint8_t* cells = attributes + (y >> 3) * kAttributeRowBytes;
    uint8_t* out = image->bytes + kPixelOffset + kImageRowBytes * r;
    for (int c = 0; c < kScreenWidth / 8; ++c) {
      const uint32_t a = cells[c];
      const uint32_t bright = (a & 0x40) ? 8 : 0;
      const uint32_t ink = ((a & 7) + bright) * 0x11111111u;
      const uint32_t paper = (((a >> 3) & 7) + bright) * 0x11111111u;
      // Swapping ink and paper is inverting the cell's pixels.
      const uint32_t m = kExpand.mask[line[c]] ^ ((a & swapMask) ? 0xFFFFFFFFu : 0);
      const uint32_t v = (ink & m) | (paper & ~m);
      out[0] = uint8_t(v);
      out[1] = uint8_t(v >> 8);
      out[2] = uint8_t(v >> 16);
      out[3] = uint8_t(v >> 24);
      out += 4;
    }
  }
}

bool FindFlashCells(const ScreenData& data, PixelBounds* bounds) {
  constexpr int kCell = 8;
  PixelBounds b = {kScreenWidth, kScreenHeight, 0, 0};
  for (uint32_t i = 0; i < kScreenBytes - kBitmapBytes; ++i) {
    if (!(data.bytes[kBitmapBytes + i] & kFlashBit)) continue;
    const int x = int(i % kAttributeRowBytes) * kCell, y = int(i / kAttributeRowBytes) * kCell;
    if (x < b.left) b.left = x;
    if (y < b.top) b.top = y;
    if (x + kCell > b.right) b.right = x + kCell;
    if (y + kCell > b.bottom) b.bottom = y + kCell;
  }
  if (b.right == 0) return false;
  *bounds = b;
  return true;
}

void DecodeScreen() {
  const ScreenData* data = gViewer.hasPending ? &gViewer.pending : nullptr;
  DecodeScreenInto(data, &gViewer.image);
  gViewer.hasFlashCells = data && FindFlashCells(*data, &gViewer.flashBounds);
  if (gViewer.hasFlashCells) DecodeScreenInto(data, &gViewer.flashImage, FlashPhase::kSwapped);
  gViewer.hasPending = false;
}
