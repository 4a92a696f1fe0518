// The per-pixel reference comparison of a decoded picture of any screen kind,
// built outside the coverage instrumentation for the reason reference_check.h gives.
#ifndef MIRN_TESTS_FUZZ_FORMS_REFERENCE_CHECK_H
#define MIRN_TESTS_FUZZ_FORMS_REFERENCE_CHECK_H

#include "core/picture/picture.h"
#include "tests/support/reference_forms.h"

// True when the picture has the kind's size and every pixel the colour the
// reference rules give; otherwise false, after naming the first wrong pixel.
bool PictureMatchesReference(ref::Kind kind, const uint8_t* body, int palette, int phase,
                             const Picture& picture);

#endif
