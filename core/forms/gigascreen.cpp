// Gigascreen: two standard screens shown in turn every frame, which the eye
// sees as the mean of their colours.
#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

namespace {

constexpr uint32_t kGigascreenBytes = 2 * kScreenBytes;

// One frame alone is a standard screen, still: the blend has no flash.
void DrawFrame(const uint8_t* body, size_t, int frame, int palette, Picture* out) {
  RenderOptions still;
  still.palette = palette;
  kStandardScreen.render(body + uint32_t(frame) * kScreenBytes, kScreenBytes, still, out);
}

void RenderGigascreen(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                      Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, DrawFrame, out);
}

}  // namespace

extern const ScreenFormat kGigascreenScreen = {
    "gigascreen",  "img", kGigascreenBytes, nullptr, false,   kScreenWidth,
    kScreenHeight, 1,     kTwoFrameColours, 2,       nullptr, RenderGigascreen};
