// Straightforward per-pixel rules for the further screen forms, written from
// their published descriptions and independently of core/: every pixel's colour
// is worked out from the bytes alone, with no tables shared with the decoders.
#ifndef MIRN_TESTS_REFERENCE_COLLECTION_FORMS_H
#define MIRN_TESTS_REFERENCE_COLLECTION_FORMS_H

#include <cstdint>
#include <vector>

#include "tests/support/reference_screen.h"

namespace ref {

// The byte of the display file holding pixel (x, y), from the Spectrum's own
// address rule 16384 + INT (x/8) + 1792*INT (y/64) - 2016*INT (y/8) + 256*y,
// less the 16384 the display file is loaded to.
inline int DisplayFileByte(int x, int y) {
  return x / 8 + 1792 * (y / 64) - 2016 * (y / 8) + 256 * y;
}

inline bool PixelBitSet(const uint8_t* bitmap, int x, int y) {
  return (bitmap[DisplayFileByte(x, y)] >> (7 - x % 8)) & 1;
}

// The colour index 0-15 a cell attribute gives a pixel; in flash phase 1 a cell
// with bit 7 shows ink where its bit is clear and paper where it is set.
inline int AttributeColour(int attr, bool set, int phase) {
  const bool flash = (attr & 0x80) != 0;
  const bool showInk = (phase == 1 && flash) ? !set : set;
  const int colour = showInk ? attr % 8 : (attr / 8) % 8;
  return colour + ((attr & 0x40) ? 8 : 0);
}

// .mlt: 6144 bitmap bytes in display-file order, then 32 attribute bytes for
// each of the 192 pixel lines, the lines top to bottom.
constexpr int kMlt = 12288;

inline int MltAttribute(const uint8_t* s, int x, int y) {
  return s[6144 + 32 * y + x / 8];
}

inline Rgb MltRgb(const uint8_t* s, int palette, int phase, int x, int y) {
  return PaletteColour(palette, AttributeColour(MltAttribute(s, x, y), PixelBitSet(s, x, y), phase));
}

// The same bytes read as a Timex hi-colour screen, whose attribute lines follow
// the bitmap's interleaved order: what a wrong layout would show.
inline Rgb TimexOrderRgb(const uint8_t* s, int palette, int x, int y) {
  const int attr = s[6144 + DisplayFileByte(x, y)];
  return PaletteColour(palette, AttributeColour(attr, PixelBitSet(s, x, y), 0));
}

// The smallest rectangle of picture pixels around the .mlt cells (8 x 1) with
// the flash bit, found by looking at every pixel's attribute.
struct Box {
  bool found;
  int left, top, right, bottom;
};

inline Box MltFlashBox(const uint8_t* s) {
  Box box = {false, 0, 0, 0, 0};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (!(MltAttribute(s, x, y) & 0x80)) continue;
      if (!box.found) box = {true, x, y, x + 1, y + 1};
      if (x < box.left) box.left = x;
      if (y < box.top) box.top = y;
      if (x + 1 > box.right) box.right = x + 1;
      if (y + 1 > box.bottom) box.bottom = y + 1;
    }
  }
  return box;
}

}  // namespace ref

#endif
