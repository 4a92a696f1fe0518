// Gigascreen: two standard screens shown in turn every frame, which the eye
// sees as the mean of their colours.
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_cells.h"

namespace {

constexpr uint32_t kGigascreenBytes = 2 * kScreenBytes;
constexpr int kGigascreenColours = kSpectrumColours * kSpectrumColours;

// The two screens' colours a and b become entry a * 16 + b, whose colour is the
// mean of theirs, rounded half up. One frame alone is a standard screen.
void RenderGigascreen(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  RenderOptions still = options;
  still.flashPhase = 0;
  if (options.frame == 0 || options.frame == 1) {
    kStandardScreen.render(body + options.frame * kScreenBytes, kScreenBytes, still, out);
    return;
  }
  Picture first, second;
  kStandardScreen.render(body, kScreenBytes, still, &first);
  kStandardScreen.render(body + kScreenBytes, kScreenBytes, still, &second);
  StartPicture(kScreenWidth, kScreenHeight, 8, out);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* a = first.Row(y);
    const uint8_t* b = second.Row(y);
    uint8_t* row = out->Row(y);
    for (int x = 0; x < kScreenWidth / 2; ++x) {
      row[2 * x] = uint8_t((a[x] >> 4) * kSpectrumColours + (b[x] >> 4));
      row[2 * x + 1] = uint8_t((a[x] & 15) * kSpectrumColours + (b[x] & 15));
    }
  }
  for (int i = 0; i < kSpectrumColours; ++i) {
    for (int j = 0; j < kSpectrumColours; ++j) {
      const Rgb p = first.palette[i], q = first.palette[j];
      out->palette[i * kSpectrumColours + j] = Rgb{
          uint8_t((p.r + q.r + 1) / 2), uint8_t((p.g + q.g + 1) / 2), uint8_t((p.b + q.b + 1) / 2)};
    }
  }
  out->colours = kGigascreenColours;
}

}  // namespace

extern const ScreenFormat kGigascreenScreen = {
    "gigascreen",  "img", kGigascreenBytes,   nullptr, false,   kScreenWidth,
    kScreenHeight, 1,     kGigascreenColours, 2,       nullptr, RenderGigascreen};
