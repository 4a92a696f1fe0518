// The layout rules of the gallery's cell, border and tricolour forms as the
// fuzz target needs them: which form a body is, and whether a rendered picture
// is that form's reference, built outside the coverage instrumentation for the
// reason reference_check.h gives.
#ifndef MIRN_TESTS_FUZZ_GALLERY_REFERENCE_CHECK_H
#define MIRN_TESTS_FUZZ_GALLERY_REFERENCE_CHECK_H

#include <cstddef>
#include <cstdint>

#include "core/picture/picture.h"

// The name of the gallery form a body (after any wrapper) is by its header,
// then its size, then its extension (lower case, without the dot; may be
// empty); null when it is none of them.
const char* ExpectedGalleryForm(const uint8_t* body, size_t size, const char* extension);

// True when form is a gallery form's name.
bool IsGalleryForm(const char* form);

// True when the picture is the reference picture of the named gallery form,
// drawn from body in the palette, flash phase and frame (RenderOptions'
// meaning; forms of several screens never flash); otherwise false, after naming the first wrong
// pixel. A body its form's rules do not describe matches any picture.
bool GalleryPictureMatchesReference(const char* form, const uint8_t* body, size_t size, int palette,
                                    int phase, int frame, const Picture& picture);

#endif
