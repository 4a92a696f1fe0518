// Stellar (.stl): 64 x 48 blocks of 4 x 4 pixels in two frames shown in turn,
// each byte the colours of two neighbouring blocks.
#include <cstring>

#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

namespace {

constexpr int kBlock = 4;
constexpr int kBandBytes = 64;  // a band of 4 lines: 16 groups of 16 pixels, 4 bytes each
constexpr int kGroupBytes = 4;  // frame 1 left and right half, frame 2 left and right half
constexpr uint32_t kStellarBytes = kBandBytes * (kScreenHeight / kBlock);
static_assert(kStellarBytes == 3072, "48 bands of 64 bytes");

// Each byte's two blocks make a cell of 8 pixels: the left 4 set, the right 4 clear.
void FillLine(const uint8_t* body, size_t, int frame, int y, CellLine* out) {
  // A copy of the band, which the compiler then knows the line does not overlap.
  uint8_t band[kBandBytes];
  std::memcpy(band, body + (y / kBlock) * kBandBytes, kBandBytes);
  std::memset(out->bits, 0xF0, kScreenWidth / 8);
  for (int g = 0; g < kScreenWidth / 16; ++g) {
    for (int half = 0; half < 2; ++half) {
      const uint8_t b = band[g * kGroupBytes + 2 * frame + half];
      const int bright = (b >> 3) & 8;
      out->ink[2 * g + half] = uint8_t(((b >> 3) & 7) | bright);
      out->paper[2 * g + half] = uint8_t((b & 7) | bright);
    }
  }
}

void RenderStellar(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                   Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, kScreenWidth / 8, kScreenHeight, FillLine, out);
}

}  // namespace

extern const ScreenFormat kStellarScreen = {
    "Stellar",     "stl", kStellarBytes,    nullptr, true,    kScreenWidth,
    kScreenHeight, 1,     kTwoFrameColours, 2,       nullptr, RenderStellar};
