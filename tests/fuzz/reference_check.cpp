// See reference_check.h.
#include "tests/fuzz/reference_check.h"

#include <cstdio>

#include "tests/support/reference_screen.h"

bool PixelsMatchReference(const uint8_t* screen, const uint8_t* image) {
  for (int y = 0; y < ref::kH; ++y) {
    for (int x = 0; x < ref::kW; ++x) {
      const int got = ref::ImageColour(image, x, y);
      const int want = ref::PixelColour(screen, x, y);
      if (got != want) {
        std::fprintf(stderr, "pixel (%d, %d): image colour %d, reference colour %d\n", x, y, got,
                     want);
        return false;
      }
    }
  }
  return true;
}
