// Decoding every screen form to an indexed picture: the Spectrum's 16 colours
// at 4 bits a pixel where they suffice, 8 bits for ULAplus and gigascreen.
// Pure rules, used by the batch converter.
#ifndef MIRN_CORE_SCREEN_RENDER_H
#define MIRN_CORE_SCREEN_RENDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/screen_forms.h"
#include "core/screen_image.h"

constexpr int kHiResWidth = 2 * kScreenWidth;
constexpr int kSpectrumColours = 16;
constexpr int kUlaPlusColours = kUlaPlusPaletteBytes;
constexpr int kGigascreenColours = kSpectrumColours * kSpectrumColours;
constexpr int kMaxPictureColours = 256;
constexpr int kMaxScale = 4;

struct Rgb {
  uint8_t r, g, b;
};

// Rows from the top; at 4 bits the left pixel of a byte is in its high nibble,
// as in PNG and BMP alike.
struct Picture {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 4;  // 4 or 8
  int colours = 0;       // palette entries in use
  Rgb palette[kMaxPictureColours] = {};
  std::vector<uint8_t> pixels;

  size_t RowBytes() const { return bitsPerPixel == 4 ? size_t(width + 1) / 2 : size_t(width); }
  const uint8_t* Row(int y) const { return pixels.data() + RowBytes() * size_t(y); }
};

// The palette index of one pixel.
int PictureIndexAt(const Picture& picture, int x, int y);

// True when the screen's attributes mark flash cells (only the forms whose
// attributes have a flash bit of their own: standard and Timex hi-colour).
bool HasFlashCells(const uint8_t* body, ScreenKind kind);

// Decodes the screen bytes of a kind. The palette selection is the viewer's
// (1, 2, anything else 3) and is not used by ULAplus, which brings its own;
// flashPhase 1 shows flash cells with ink and paper exchanged.
void RenderScreen(const uint8_t* body, ScreenKind kind, int palette, int flashPhase,
                  Picture* out);

// Nearest-neighbour enlargement by a whole factor; 1 copies.
void ScalePicture(const Picture& in, int scale, Picture* out);

// One ULAplus palette byte (GGGRRRBB) as 8-bit channels.
Rgb UlaPlusColour(uint8_t entry);

#endif
