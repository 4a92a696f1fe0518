// What the forms of two screens shown in turn share: the eye sees the mean of
// their colours, so the two frames become one picture of 256 entries. Every
// such form comes down to cells of 8 x 1 pixels: a bitmap byte and the colours
// of its set and clear bits.
#ifndef MIRN_CORE_FORMS_TWO_FRAMES_H
#define MIRN_CORE_FORMS_TWO_FRAMES_H

#include "core/forms/screen_format.h"
#include "core/forms/spectrum_cells.h"
#include "core/picture/picture.h"

constexpr int kTwoFrameColours = kSpectrumColours * kSpectrumColours;
// The widest two-frame picture has 255 cells a line.
constexpr int kMostCellColumns = 256;

// One line of one frame: for each column of 8 pixels the bitmap byte (the high
// bit leftmost) and the colours 0-15 of its set and clear bits.
struct CellLine {
  uint8_t bits[kMostCellColumns];
  uint8_t ink[kMostCellColumns];
  uint8_t paper[kMostCellColumns];
};

// Fills line y of frame 0 or 1 of the body.
using FillCellLine = void (*)(const uint8_t* body, size_t bodyBytes, int frame, int y,
                              CellLine* out);

// Ink and paper of column c from a Spectrum attribute.
inline void SetCellColours(uint8_t attribute, int c, CellLine* out) {
  out->ink[c] = uint8_t(InkOf(attribute));
  out->paper[c] = uint8_t(PaperOf(attribute));
}

// The 256 entries of the blend in a palette selection: entry a * 16 + b is the
// mean of Spectrum colours a and b, rounded half up.
void SetBlendPalette(int selection, Picture* out);

// The picture the options ask for, columns x 8 by lines: one frame alone in
// the Spectrum's 16 colours, or the blend of both, where the colours a and b of
// a pixel become entry a * 16 + b, their mean rounded half up.
void RenderTwoFrames(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                     int columns, int lines, FillCellLine fill, Picture* out);

#endif
