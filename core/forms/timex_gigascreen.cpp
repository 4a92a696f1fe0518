// .hrg: two Timex hi-res screens, each with its own colour byte, shown in turn.
#include <cstring>

#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

namespace {

constexpr uint32_t kHiResBytes = 2 * kBitmapBytes + 1;
constexpr uint32_t kHrgBytes = 2 * kHiResBytes;
constexpr int kHiResWidth = 2 * kScreenWidth;
constexpr int kColourShift = 3;

// Columns alternate between the two bitmaps; the colour byte's bits 3-5 give
// the ink, bright, on the paper of the opposite colour.
void FillLine(const uint8_t* body, size_t, int frame, int y, CellLine* out) {
  const uint8_t* screen = body + uint32_t(frame) * kHiResBytes;
  const uint8_t ink = uint8_t(8 + ((screen[kHiResBytes - 1] >> kColourShift) & 7));
  const uint8_t paper = uint8_t(15 + 8 - ink);
  const uint8_t* line = screen + ScreenLineOffset(y);
  for (int k = 0; k < kScreenWidth / 8; ++k) {
    out->bits[2 * k] = line[k];
    out->bits[2 * k + 1] = line[kBitmapBytes + uint32_t(k)];
  }
  std::memset(out->ink, ink, kHiResWidth / 8);
  std::memset(out->paper, paper, kHiResWidth / 8);
}

void RenderHrg(const uint8_t* body, size_t bodyBytes, const RenderOptions& options, Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, kHiResWidth / 8, kScreenHeight, FillLine, out);
}

}  // namespace

extern const ScreenFormat kHiResGigascreen = {
    "Timex hi-res giga", "hrg", kHrgBytes,        nullptr, false,   kHiResWidth,
    kScreenHeight,       2,     kTwoFrameColours, 2,       nullptr, RenderHrg};
