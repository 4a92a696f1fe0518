// The blend of two frames in the Spectrum's colours, eight pixels at a time.
#include "core/forms/two_frames.h"

#include "core/forms/spectrum_cells.h"

void SetBlendPalette(int selection, Picture* out) {
  Picture spectrum;
  SetSpectrumPalette(selection, &spectrum);
  for (int i = 0; i < kSpectrumColours; ++i) {
    for (int j = 0; j < kSpectrumColours; ++j) {
      const Rgb p = spectrum.palette[i], q = spectrum.palette[j];
      out->palette[i * kSpectrumColours + j] = Rgb{
          uint8_t((p.r + q.r + 1) / 2), uint8_t((p.g + q.g + 1) / 2), uint8_t((p.b + q.b + 1) / 2)};
    }
  }
  out->colours = kTwoFrameColours;
}

void RenderTwoFrames(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                     int columns, int lines, FillCellLine fill, Picture* out) {
  CellLine first, second;
  if (options.frame == 0 || options.frame == 1) {
    SizePicture(columns * 8, lines, 4, out);
    for (int y = 0; y < lines; ++y) {
      fill(body, bodyBytes, options.frame, y, &first);
      uint8_t* row = out->Row(y);
      for (int c = 0; c < columns; ++c)
        WriteEightPixels(first.bits[c], first.ink[c], first.paper[c], row + 4 * c);
    }
    SetSpectrumPalette(options.palette, out);
    return;
  }
  SizePicture(columns * 8, lines, 8, out);
  for (int y = 0; y < lines; ++y) {
    fill(body, bodyBytes, 0, y, &first);
    fill(body, bodyBytes, 1, y, &second);
    uint8_t* row = out->Row(y);
    for (int c = 0; c < columns; ++c) {
      const uint8_t ink = uint8_t(first.ink[c] << 4), paper = uint8_t(first.paper[c] << 4);
      const uint8_t a = first.bits[c], b = second.bits[c];
      for (int i = 0; i < 8; ++i) {
        const uint8_t bit = uint8_t(0x80 >> i);
        row[8 * c + i] =
            uint8_t(((a & bit) ? ink : paper) | ((b & bit) ? second.ink[c] : second.paper[c]));
      }
    }
  }
  SetBlendPalette(options.palette, out);
}
