// The reference side of fuzz_forms, compiled without coverage.
#include "tests/fuzz/forms_reference_check.h"

#include <cstdio>

#include "tests/support/reference_forms.h"

bool PictureMatchesReference(ref::Kind k, const uint8_t* body, int palette, int phase,
                             const Picture& picture) {
  if (picture.width != ref::WidthOf(k) || picture.height != ref::kH) {
    std::fprintf(stderr, "picture is %d x %d\n", picture.width, picture.height);
    return false;
  }
  const bool flashes = k == ref::Kind::kStandard || k == ref::Kind::kHiColour;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int index = PictureIndexAt(picture, x, y);
      const ref::Rgb want = ref::FormRgb(k, body, palette, flashes ? phase : 0, x, y);
      const Rgb got = picture.palette[index];
      if (index >= picture.colours || want.r != got.r || want.g != got.g || want.b != got.b) {
        std::fprintf(stderr, "pixel %d,%d: index %d of %d colours\n", x, y, index,
                     picture.colours);
        return false;
      }
    }
  }
  return true;
}
