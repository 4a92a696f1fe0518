// What the forms of two screens shown in turn share: the eye sees the mean of
// their colours, so the two frames become one picture of 256 entries.
#ifndef MIRN_CORE_FORMS_TWO_FRAMES_H
#define MIRN_CORE_FORMS_TWO_FRAMES_H

#include "core/forms/screen_format.h"
#include "core/picture.h"

// Each frame drawn in the Spectrum's 16 colours, as 4-bit pictures of one size.
// frame is that frame's number, 0 or 1.
using DrawFrame = void (*)(const uint8_t* body, size_t bodyBytes, int frame, int palette,
                           Picture* out);

// The picture the options ask for: one frame alone, or the blend of both, where
// the colours a and b of a pixel become entry a * 16 + b, their mean rounded
// half up.
void RenderTwoFrames(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                     DrawFrame draw, Picture* out);

constexpr int kTwoFrameColours = kSpectrumColours * kSpectrumColours;

#endif
