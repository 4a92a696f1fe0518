// .hrg: two Timex hi-res screens, each with its own colour byte, shown in turn.
#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

extern const ScreenFormat kTimexHiResScreen;

namespace {

constexpr uint32_t kHiResBytes = 2 * kBitmapBytes + 1;
constexpr uint32_t kHrgBytes = 2 * kHiResBytes;
constexpr int kHiResWidth = 2 * kScreenWidth;

void DrawFrame(const uint8_t* body, size_t, int frame, int palette, Picture* out) {
  RenderOptions options;
  options.palette = palette;
  kTimexHiResScreen.render(body + uint32_t(frame) * kHiResBytes, kHiResBytes, options, out);
}

void RenderHrg(const uint8_t* body, size_t bodyBytes, const RenderOptions& options, Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, DrawFrame, out);
}

}  // namespace

extern const ScreenFormat kHiResGigascreen = {
    "Timex hi-res giga", "hrg", kHrgBytes,        nullptr, false,   kHiResWidth,
    kScreenHeight,       2,     kTwoFrameColours, 2,       nullptr, RenderHrg};
