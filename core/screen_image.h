// The viewer's picture of a standard screen: a complete 256 x 192, 4-bit Windows
// BMP file image held in one block, so that it can be saved, copied and
// displayed without conversion. It is the BMP writer's image of the standard
// form's picture.
#ifndef MIRN_CORE_SCREEN_IMAGE_H
#define MIRN_CORE_SCREEN_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "core/picture/bmp_image.h"
#include "core/forms/spectrum_screen.h"

constexpr uint32_t kColourTableBytes = kSpectrumColours * 4;
constexpr uint32_t kPixelOffset = kColourTableOffset + kColourTableBytes;
constexpr uint32_t kImageRowBytes = kScreenWidth / 2;
constexpr uint32_t kPixelBytes = kImageRowBytes * kScreenHeight;
constexpr uint32_t kImageBytes = kPixelOffset + kPixelBytes;

static_assert(kPixelOffset == 118 && kImageBytes == 24694, "BMP layout");

// The Spectrum's display file, as a standard screen file holds it.
struct ScreenData {
  uint8_t bytes[kScreenBytes];
};

struct ScreenImage {
  uint8_t bytes[kImageBytes];
};

// Which of the two pictures of a flashing screen: the still one shows every cell
// in its own ink and paper, the swapped one flashing cells in each other's.
enum class FlashPhase { kStill, kSwapped };

// Fills the image from the screen bytes, or blank (header, zero colour table and
// pixels) when there are none. The colour table is left zero.
void DecodeScreenInto(const ScreenData* data, ScreenImage* image,
                      FlashPhase phase = FlashPhase::kStill);

// True when some cell of the screen has its flash bit set; bounds then holds the
// smallest rectangle around every such cell, which is all that a tick repaints.
bool FindFlashCells(const ScreenData& data, PixelBounds* bounds);

// True, with the display file copied out, when the file's bytes are a standard
// screen, bare or wrapped.
bool ExtractScreenBytes(const uint8_t* file, size_t size, ScreenData* out);

#endif
