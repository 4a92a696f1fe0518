// The decoded picture: a complete 256 x 192, 4-bit Windows BMP file image held in
// one block, so that it can be saved, copied and displayed without conversion.
#ifndef MIRN_CORE_SCREEN_IMAGE_H
#define MIRN_CORE_SCREEN_IMAGE_H

#include <cstdint>

#include "core/screen_file.h"

constexpr int kScreenWidth = 256;
constexpr int kScreenHeight = 192;
constexpr uint32_t kBmpHeaderBytes = 54;
constexpr uint32_t kBfOffBitsOffset = 10;
constexpr uint32_t kInfoHeaderOffset = 14;
constexpr uint32_t kColourTableOffset = kBmpHeaderBytes;
constexpr uint32_t kColourTableBytes = 16 * 4;
constexpr uint32_t kPixelOffset = kColourTableOffset + kColourTableBytes;
constexpr uint32_t kImageRowBytes = kScreenWidth / 2;
constexpr uint32_t kPixelBytes = kImageRowBytes * kScreenHeight;
constexpr uint32_t kImageBytes = kPixelOffset + kPixelBytes;
constexpr uint32_t kAttributeRowBytes = 32;

static_assert(kPixelOffset == 118 && kImageBytes == 24694, "BMP layout");

struct ScreenImage {
  uint8_t bytes[kImageBytes];
};

// The fixed BMP file and info headers of every image.
extern const uint8_t kBmpHeaderTemplate[kBmpHeaderBytes];

// Offset in the display file of the bitmap line of screen line y (0 = top).
constexpr uint32_t ScreenLineOffset(int y) {
  return ((y & 0xC0) << 5) + ((y & 0x07) << 8) + ((y & 0x38) << 2);
}

// The attribute bit that makes a cell flash: the Spectrum swaps its ink and paper
// every 16 frames.
constexpr uint8_t kFlashBit = 0x80;

// Which of the two pictures of a flashing screen: the still one shows every cell
// in its own ink and paper, the swapped one flashing cells in each other's.
enum class FlashPhase { kStill, kSwapped };

// Fills the image from the screen bytes, or blank (header, zero colour table and
// pixels) when there are none. The colour table is left zero.
void DecodeScreenInto(const ScreenData* data, ScreenImage* image,
                      FlashPhase phase = FlashPhase::kStill);

// A rectangle of screen pixels: left and top inclusive, right and bottom exclusive.
struct PixelBounds {
  int left, top, right, bottom;
};

// True when some cell of the screen has its flash bit set; bounds then holds the
// smallest rectangle around every such cell, which is all that a tick repaints.
bool FindFlashCells(const ScreenData& data, PixelBounds* bounds);

// Decodes the viewer's pending screen data, if any, into its image (and, for a
// screen with flashing cells, the swapped picture too) and consumes it.
void DecodeScreen();

#endif
