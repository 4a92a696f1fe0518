// Multicolour screens of shorter attribute cells than the Spectrum's 8 x 8: the
// standard bitmap with 8 x 4 cells in two tables (.mc4, and .ifl of that size),
// with 8 x 2 cells (.ifl), and the .mc form of 8 x 1 cells over a bitmap whose
// lines lie in order, line y at y * 32, unlike the display file's.
#include "core/forms/cell_screen.h"
#include "core/forms/screen_format.h"

namespace {

constexpr uint32_t kTwoLineCellBytes = kBitmapBytes + kScreenHeight / 2 * kAttributeRowBytes;
constexpr uint32_t kLinearMulticolourBytes = kBitmapBytes + kScreenHeight * kAttributeRowBytes;

constexpr CellLayout kTwoLineCells = {CellLayout::Bitmap::kInterleaved, 1, uint16_t(kBitmapBytes),
                                      0};
constexpr CellLayout kLinearLineCells = {CellLayout::Bitmap::kLinear, 0, uint16_t(kBitmapBytes), 0};

}  // namespace

extern const ScreenFormat kMulticolour8x4 = {"multicolour 8x4",
                                             "mc4;ifl",
                                             kHalfCellScreenBytes,
                                             nullptr,
                                             false,
                                             kScreenWidth,
                                             kScreenHeight,
                                             1,
                                             kSpectrumColours,
                                             1,
                                             FindCellFormFlash<kHalfCells>,
                                             RenderCellForm<kHalfCells>};

extern const ScreenFormat kMulticolour8x2 = {"multicolour 8x2",
                                             "ifl",
                                             kTwoLineCellBytes,
                                             nullptr,
                                             false,
                                             kScreenWidth,
                                             kScreenHeight,
                                             1,
                                             kSpectrumColours,
                                             1,
                                             FindCellFormFlash<kTwoLineCells>,
                                             RenderCellForm<kTwoLineCells>};

// Timex hi-colour screens have the same size: .mc is chosen by its extension.
extern const ScreenFormat kMulticolourLinear = {"multicolour 8x1 linear",
                                                "mc",
                                                kLinearMulticolourBytes,
                                                nullptr,
                                                true,
                                                kScreenWidth,
                                                kScreenHeight,
                                                1,
                                                kSpectrumColours,
                                                1,
                                                FindCellFormFlash<kLinearLineCells>,
                                                RenderCellForm<kLinearLineCells>};
