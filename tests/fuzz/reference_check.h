// The per-pixel reference comparison of a decoded image, built outside the
// coverage instrumentation: its branches are the same for every screen, and with
// libFuzzer's comparison tracing on each of its 49152 pixels it would cost far
// more than the decoder it checks.
#ifndef MIRN_TESTS_FUZZ_REFERENCE_CHECK_H
#define MIRN_TESTS_FUZZ_REFERENCE_CHECK_H

#include <cstdint>

// True when every pixel of the BMP image (24694 bytes) holds the colour index that
// the reference rules give for the same pixel of the display file (6912 bytes);
// otherwise false, after naming the first wrong pixel on stderr.
//
// The reference's inline functions are called from this file alone, so that the
// one copy the linker keeps is the uninstrumented one.
bool PixelsMatchReference(const uint8_t* screen, const uint8_t* image);

#endif
