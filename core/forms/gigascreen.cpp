// Gigascreen: two standard screens shown in turn every frame, which the eye
// sees as the mean of their colours.
#include "core/forms/cell_screen.h"
#include "core/forms/screen_format.h"

namespace {

constexpr uint32_t kGigascreenBytes = 2 * kScreenBytes;
constexpr int kGigascreenColours = kSpectrumColours * kSpectrumColours;

// One frame alone is a standard screen, never in its flash phase.
void DrawGigascreenFrame(const uint8_t* body, size_t, int frame, int palette, Picture* out) {
  RenderOptions still;
  still.palette = palette;
  RenderCellPicture(kStandardCells, body + frame * kScreenBytes, still, out);
}

void RenderGigascreen(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                      Picture* out) {
  RenderTwoFrames(DrawGigascreenFrame, body, bodyBytes, options, out);
}

}  // namespace

extern const ScreenFormat kGigascreenScreen = {
    "gigascreen",  "img", kGigascreenBytes,   nullptr, false,   kScreenWidth,
    kScreenHeight, 1,     kGigascreenColours, 2,       nullptr, RenderGigascreen};
