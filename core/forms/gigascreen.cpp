// Gigascreen: two standard screens shown in turn every frame, which the eye
// sees as the mean of their colours.
#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

namespace {

constexpr uint32_t kGigascreenBytes = 2 * kScreenBytes;

// Each frame a standard screen, still: the blend has no flash.
void FillLine(const uint8_t* body, size_t, int frame, int y, CellLine* out) {
  const uint8_t* screen = body + uint32_t(frame) * kScreenBytes;
  const uint8_t* line = screen + ScreenLineOffset(y);
  const uint8_t* cells = screen + kBitmapBytes + uint32_t(y >> 3) * kAttributeRowBytes;
  for (int c = 0; c < int(kAttributeRowBytes); ++c) {
    out->bits[c] = line[c];
    SetCellColours(cells[c], c, out);
  }
}

void RenderGigascreen(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                      Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, kScreenWidth / 8, kScreenHeight, FillLine, out);
}

}  // namespace

extern const ScreenFormat kGigascreenScreen = {
    "gigascreen",  "img", kGigascreenBytes, nullptr, false,   kScreenWidth,
    kScreenHeight, 1,     kTwoFrameColours, 2,       nullptr, RenderGigascreen};
