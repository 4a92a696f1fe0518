// Attributes alone, 768 bytes (.atr, .53c): no bitmap is stored, and every cell
// shows a one-pixel checkerboard in its ink and paper, the top left pixel
// paper. Fonts have the same size, so only the extension tells this form.
#include "core/forms/cell_screen.h"
#include "core/forms/screen_format.h"

namespace {

constexpr CellLayout kCheckerCells = {CellLayout::Bitmap::kCheckerboard, 3, 0, 0};

}  // namespace

extern const ScreenFormat kAttributesOnly = {"attributes only",
                                             "atr;53c",
                                             kAttributeBytes,
                                             nullptr,
                                             true,
                                             kScreenWidth,
                                             kScreenHeight,
                                             1,
                                             kSpectrumColours,
                                             1,
                                             FindCellFormFlash<kCheckerCells>,
                                             RenderCellForm<kCheckerCells>};
