// The reference side of fuzz_forms for the two-frame gallery forms, character
// cells and the ZX Evolution and Next pictures, compiled without coverage.
#ifndef MIRN_TESTS_FUZZ_GALLERY_FORMS_B_CHECK_H
#define MIRN_TESTS_FUZZ_GALLERY_FORMS_B_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/picture/picture.h"

// The names of these forms that a body of this size and these bytes is, by
// their layouts alone, under a name of this extension (lower case, no dot);
// empty when it is none of them.
std::string ExpectedGalleryFormB(const uint8_t* body, size_t bytes, const std::string& extension);

// True when the picture of the named form, in a palette and frame (-1 for the
// blend), has every pixel the reference's colour; otherwise false, after
// naming the first wrong pixel.
bool GalleryPictureMatches(const std::string& form, const uint8_t* body, size_t bytes, int palette,
                           int frame, const Picture& picture);

#endif
