// The blend of two frames in the Spectrum's colours.
#include "core/forms/two_frames.h"

void RenderTwoFrames(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                     DrawFrame draw, Picture* out) {
  if (options.frame == 0 || options.frame == 1) {
    draw(body, bodyBytes, options.frame, options.palette, out);
    return;
  }
  Picture first, second;
  draw(body, bodyBytes, 0, options.palette, &first);
  draw(body, bodyBytes, 1, options.palette, &second);
  SizePicture(first.width, first.height, 8, out);
  const int pairs = first.width / 2;
  for (int y = 0; y < first.height; ++y) {
    const uint8_t* a = first.Row(y);
    const uint8_t* b = second.Row(y);
    uint8_t* row = out->Row(y);
    for (int x = 0; x < pairs; ++x) {
      row[2 * x] = uint8_t((a[x] & 0xF0) | b[x] >> 4);
      row[2 * x + 1] = uint8_t((a[x] & 15) << 4 | (b[x] & 15));
    }
  }
  for (int i = 0; i < kSpectrumColours; ++i) {
    for (int j = 0; j < kSpectrumColours; ++j) {
      const Rgb p = first.palette[i], q = first.palette[j];
      out->palette[i * kSpectrumColours + j] = Rgb{
          uint8_t((p.r + q.r + 1) / 2), uint8_t((p.g + q.g + 1) / 2), uint8_t((p.b + q.b + 1) / 2)};
    }
  }
  out->colours = kTwoFrameColours;
}
