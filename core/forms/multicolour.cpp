// Multicolour screens with an attribute for every 8 x 1 cell.
//
// .mlt comes from the MB-02 interface, which showed it on a plain Spectrum with
// its DMA chip: 12288 bytes, the 6144-byte bitmap of the display file in its
// usual interleaved line order, then 6144 attribute bytes, 32 for each pixel
// line, with the lines in the order they are shown (0, 1, 2 ...), not in the
// bitmap's order as the Timex hi-colour screen of the same size keeps them.
// That shared size is why .mlt is chosen only by its extension.
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_cells.h"

namespace {

constexpr uint32_t kLineAttributeBytes = kScreenHeight * kAttributeRowBytes;
constexpr uint32_t kMltBytes = kBitmapBytes + kLineAttributeBytes;
constexpr int kLineCellHeight = 1;
constexpr int kBitsPerPixel = 4;
constexpr int kCellWidth = 8;
constexpr int kEachLineOnce = 1;
constexpr int kOneFrame = 1;

// The byte at offset, or 0 past the end of a short body, so that rendering never
// reads beyond what it was given.
uint8_t ByteAt(const uint8_t* body, size_t bodyBytes, uint32_t offset) {
  return offset < bodyBytes ? body[offset] : 0;
}

void RenderMlt(const uint8_t* body, size_t bodyBytes, const RenderOptions& options, Picture* out) {
  StartPicture(kScreenWidth, kScreenHeight, kBitsPerPixel, out);
  for (int y = 0; y < kScreenHeight; ++y) {
    uint8_t* row = out->Row(y);
    const uint32_t attributes = kBitmapBytes + uint32_t(y) * kAttributeRowBytes;
    for (int c = 0; c < int(kAttributeRowBytes); ++c) {
      const uint8_t bits = ByteAt(body, bodyBytes, ScreenLineOffset(y) + uint32_t(c));
      const uint8_t a =
          AttributeInPhase(ByteAt(body, bodyBytes, attributes + uint32_t(c)), options.flashPhase);
      WriteEightPixels(bits, InkOf(a), PaperOf(a), row + c * kCellWidth / 2);
    }
  }
  SetSpectrumPalette(options.palette, out);
}

bool FindMltFlash(const uint8_t* body, size_t bodyBytes, PixelBounds* bounds) {
  if (bodyBytes < kMltBytes) return false;
  return FindFlashAttributes(body + kBitmapBytes, int(kAttributeRowBytes), kScreenHeight,
                             kCellWidth, kLineCellHeight, bounds);
}

}  // namespace

extern const ScreenFormat kMulticolourMlt = {
    "multicolour 8x1",  // name
    "mlt",              // extensions
    kMltBytes,
    nullptr,  // probe: known by size and extension
    true,     // byExtension: Timex hi-colour screens have the same size
    kScreenWidth,
    kScreenHeight,
    kEachLineOnce,
    kSpectrumColours,
    kOneFrame,
    FindMltFlash,
    RenderMlt,
};
