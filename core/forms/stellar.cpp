// Stellar (.stl): 64 x 48 blocks of 4 x 4 pixels in two frames shown in turn,
// each byte the colours of two neighbouring blocks.
#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

namespace {

constexpr int kBlock = 4;
constexpr int kBandBytes = 64;  // a band of 4 lines: 16 groups of 16 pixels, 4 bytes each
constexpr int kGroupPixels = 16;
constexpr int kGroupBytes = 4;  // frame 1 left and right half, frame 2 left and right half
constexpr uint32_t kStellarBytes = kBandBytes * (kScreenHeight / kBlock);
static_assert(kStellarBytes == 3072, "48 bands of 64 bytes");

void DrawFrame(const uint8_t* body, size_t, int frame, int palette, Picture* out) {
  SizePicture(kScreenWidth, kScreenHeight, 4, out);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* band = body + (y / kBlock) * kBandBytes + 2 * frame;
    uint8_t* row = out->Row(y);
    for (int g = 0; g < kScreenWidth / kGroupPixels; ++g) {
      for (int half = 0; half < 2; ++half) {
        const uint8_t b = band[g * kGroupBytes + half];
        const int bright = (b & kBrightBit) ? 8 : 0;
        const uint8_t left = uint8_t(((b >> 3) & 7) + bright), right = uint8_t((b & 7) + bright);
        // Eight pixels: two bytes of the left block's colour, two of the right's.
        uint8_t* out8 = row + (g * kGroupPixels + half * 8) / 2;
        out8[0] = out8[1] = uint8_t(left << 4 | left);
        out8[2] = out8[3] = uint8_t(right << 4 | right);
      }
    }
  }
  SetSpectrumPalette(palette, out);
}

void RenderStellar(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                   Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, DrawFrame, out);
}

}  // namespace

extern const ScreenFormat kStellarScreen = {
    "Stellar",     "stl", kStellarBytes,    nullptr, true,    kScreenWidth,
    kScreenHeight, 1,     kTwoFrameColours, 2,       nullptr, RenderStellar};
