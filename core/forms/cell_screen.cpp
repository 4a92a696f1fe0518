// Line-by-line drawing of the attribute-cell layouts, the border canvas and the
// blend of two frames, shared by the cell-based forms.
#include "core/forms/cell_screen.h"

#include <cstring>

#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"
#include "core/little_endian.h"

namespace {

constexpr int kCellColumns = int(kAttributeRowBytes);
constexpr int kCellWidth = 8;
constexpr uint8_t kEvenCheckerLine = 0x55;
constexpr uint8_t kOddCheckerLine = 0xAA;
constexpr int kPaperRight = kBorderLeft + kScreenWidth;
constexpr int kPaperBottom = kBorderTop + kScreenHeight;
constexpr int kBlockWidth = 8;
constexpr int kBlockColourBits = 3;
constexpr uint8_t kColourMask = 7;
constexpr int kStreamCountShift = 3;

const uint8_t* AttributeRow(const CellLayout& layout, const uint8_t* attributes, int y) {
  return attributes + (y >> layout.rowShift) * kAttributeRowBytes +
         ((y & 4) ? layout.lowerHalfTable : 0);
}

// The segments of canvas line y that are border: the whole line above and below
// the paper, else the stripes left and right of it.
int BorderSegments(int y, int starts[2], int ends[2]) {
  if (y < kBorderTop || y >= kPaperBottom) {
    starts[0] = 0, ends[0] = kBorderWidth;
    return 1;
  }
  starts[0] = 0, ends[0] = kBorderLeft;
  starts[1] = kPaperRight, ends[1] = kBorderWidth;
  return 2;
}

// Border runs start and end on even pixels, so each fills whole bytes.
void FillBorder(Picture* canvas, int y, int x, int pixels, int colour) {
  std::memset(canvas->Row(y) + x / 2, colour * 0x11, size_t(pixels / 2));
}

}  // namespace

// Kept out of line: inlined into a caller, GCC runs short of registers and
// spills the attribute byte to the stack, reading it back wider, which stalls
// every byte and takes five times as long.
[[gnu::noinline]] void DrawCellScreen(const CellLayout& layout, const uint8_t* bitmap,
                                      const uint8_t* attributes, int flashPhase, int left, int top,
                                      Picture* out) {
  const uint32_t swapMask = flashPhase ? kFlashBit : 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = nullptr;
    if (layout.bitmap == CellLayout::Bitmap::kInterleaved) line = bitmap + ScreenLineOffset(y);
    if (layout.bitmap == CellLayout::Bitmap::kLinear) line = bitmap + y * kAttributeRowBytes;
    const uint8_t pattern = (y & 1) ? kOddCheckerLine : kEvenCheckerLine;
    const uint8_t* cells = AttributeRow(layout, attributes, y);
    uint8_t* row = out->Row(top + y) + left / 2;
    for (int c = 0; c < kCellColumns; ++c) {
      const uint32_t a = cells[c];
      const uint8_t bits = line ? line[c] : pattern;
      const uint32_t bright = (a & kBrightBit) ? 8 : 0;
      const uint32_t ink = ((a & 7) + bright) * 0x11111111u;
      const uint32_t paper = (((a >> 3) & 7) + bright) * 0x11111111u;
      const uint32_t m = NibbleMaskOf(bits) ^ ((a & swapMask) ? 0xFFFFFFFFu : 0);
      const uint32_t v = (ink & m) | (paper & ~m);
      WriteLittleEndian32(row, v);
      row += 4;
    }
  }
}

bool FindCellFlash(const CellLayout& layout, const uint8_t* body, int left, int top,
                   PixelBounds* bounds) {
  PixelBounds b = {kScreenWidth, kScreenHeight, 0, 0};
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* cells = AttributeRow(layout, body + layout.attributesAt, y);
    for (int c = 0; c < kCellColumns; ++c) {
      if (!(cells[c] & kFlashBit)) continue;
      const int x = c * kCellWidth;
      if (x < b.left) b.left = x;
      if (y < b.top) b.top = y;
      if (x + kCellWidth > b.right) b.right = x + kCellWidth;
      if (y + 1 > b.bottom) b.bottom = y + 1;
    }
  }
  if (b.right == 0) return false;
  if (bounds) *bounds = PixelBounds{b.left + left, b.top + top, b.right + left, b.bottom + top};
  return true;
}

void RenderCellPicture(const CellLayout& layout, const uint8_t* body, const RenderOptions& options,
                       Picture* out) {
  SizePicture(kScreenWidth, kScreenHeight, 4, out);
  DrawCellScreen(layout, body, body + layout.attributesAt, options.flashPhase, 0, 0, out);
  SetSpectrumPalette(options.palette, out);
}

void StartBorderCanvas(int palette, Picture* out) {
  StartPicture(kBorderWidth, kBorderHeight, 4, out);
  SetSpectrumPalette(palette, out);
}

void PaintBorderBlocks(const uint8_t* blocks, Picture* canvas) {
  for (int y = 0; y < kBorderHeight; ++y) {
    int starts[2], ends[2];
    const int segments = BorderSegments(y, starts, ends);
    for (int s = 0; s < segments; ++s) {
      for (int x = starts[s]; x < ends[s]; x += 2 * kBlockWidth) {
        const uint8_t pair = *blocks++;
        FillBorder(canvas, y, x, kBlockWidth, pair & kColourMask);
        FillBorder(canvas, y, x + kBlockWidth, kBlockWidth,
                   (pair >> kBlockColourBits) & kColourMask);
      }
    }
  }
}

void PaintBorderStream(const uint8_t* stream, size_t bytes, Picture* canvas) {
  constexpr int kNextByteCount = 1, kTwelveCount = 2, kCountBase = 13, kTwelveCycles = 12;
  size_t i = 0;
  for (int y = 0; y < kBorderHeight && i < bytes; ++y) {
    int starts[2], ends[2];
    const int segments = BorderSegments(y, starts, ends);
    for (int s = 0; s < segments; ++s) {
      for (int x = starts[s]; x < ends[s] && i < bytes;) {
        const uint8_t code = stream[i++];
        const int count = code >> kStreamCountShift;
        int cycles = count + kCountBase;
        if (count == kNextByteCount) cycles = i < bytes ? stream[i++] : 0;
        if (count == kTwelveCount) cycles = kTwelveCycles;
        int pixels = count == 0 ? ends[s] - x : 2 * cycles;
        if (pixels > ends[s] - x) pixels = ends[s] - x;
        FillBorder(canvas, y, x, pixels, code & kColourMask);
        x += pixels;
      }
    }
  }
}

void RenderTwoStillFrames(DrawStillFrame draw, const uint8_t* body, size_t bodyBytes,
                          const RenderOptions& options, Picture* out) {
  if (options.frame == 0 || options.frame == 1) {
    draw(body, bodyBytes, options.frame, options.palette, out);
    return;
  }
  Picture first, second;
  draw(body, bodyBytes, 0, options.palette, &first);
  draw(body, bodyBytes, 1, options.palette, &second);
  BlendFrames(first, second, options.palette, out);
}

void BlendFrames(const Picture& first, const Picture& second, int palette, Picture* out) {
  SizePicture(first.width, first.height, 8, out);
  // Each byte of the two holds two pixels, the left in its high nibble. The
  // sizes are read once, as a store through a byte pointer could change them,
  // so that the compiler can work on many bytes at a time.
  const int width = first.width, height = first.height;
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = first.Row(y);
    const uint8_t* b = second.Row(y);
    uint8_t* row = out->Row(y);
    for (int i = 0; i < width / 2; ++i) {
      row[2 * i] = uint8_t((a[i] & 0xF0) | b[i] >> 4);
      row[2 * i + 1] = uint8_t((a[i] & 0x0F) << 4 | (b[i] & 0x0F));
    }
    if (width % 2) row[width - 1] = uint8_t((a[width / 2] & 0xF0) | b[width / 2] >> 4);
  }
  SetBlendPalette(palette, out);
}
