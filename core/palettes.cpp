// Colour tables: palettes 1 and 2 give every normal colour one level and every
// bright colour 255; palette 3 gives the bright colours rising levels.
#include "core/palettes.h"

#include <cstring>

namespace {

// One RGBQUAD for Spectrum colour bits (bit 0 blue, bit 1 red, bit 2 green) at a level.
constexpr uint8_t Blue(int i, int level) {
  return (i & 1) ? level : 0;
}
constexpr uint8_t Red(int i, int level) {
  return (i & 2) ? level : 0;
}
constexpr uint8_t Green(int i, int level) {
  return (i & 4) ? level : 0;
}

#define MIRN_QUAD(i, level) Blue(i, level), Green(i, level), Red(i, level), 0
#define MIRN_EIGHT(l0, l1, l2, l3, l4, l5, l6, l7)                                          \
  MIRN_QUAD(0, l0), MIRN_QUAD(1, l1), MIRN_QUAD(2, l2), MIRN_QUAD(3, l3), MIRN_QUAD(4, l4), \
      MIRN_QUAD(5, l5), MIRN_QUAD(6, l6), MIRN_QUAD(7, l7)

}  // namespace

const uint8_t kPaletteTables[kPaletteCount][kColourTableBytes] = {
    {MIRN_EIGHT(0, 216, 216, 216, 216, 216, 216, 216),
     MIRN_EIGHT(0, 255, 255, 255, 255, 255, 255, 255)},
    {MIRN_EIGHT(0, 191, 191, 191, 191, 191, 191, 191),
     MIRN_EIGHT(0, 255, 255, 255, 255, 255, 255, 255)},
    {MIRN_EIGHT(0, 153, 153, 153, 153, 153, 153, 153),
     MIRN_EIGHT(0, 170, 187, 204, 204, 221, 238, 255)},
};

#undef MIRN_EIGHT
#undef MIRN_QUAD

int PaletteIndexOf(int selection) {
  if (selection == 1) return 0;
  if (selection == 2) return 1;
  return 2;
}

void ApplyPaletteTo(ScreenImage* image, int selection) {
  std::memcpy(image->bytes + kColourTableOffset, kPaletteTables[PaletteIndexOf(selection)],
              kColourTableBytes);
}
