// The cells' pictures and their memory.
#include "viewer/grid_cells.h"

#include <cstdlib>
#include <cstring>

#include "viewer/grid_layout.h"

size_t CellBytes(int width, int height) {
  return offsetof(CellPicture, pixels) + CellRowBytes(width) * size_t(height);
}

size_t LargestCellBytes() {
  return CellBytes(kCellWidth, kCellHeight);
}

CellSize FitInCell(int width, int height) {
  if (width <= kCellWidth && height <= kCellHeight) return CellSize{width, height};
  // Whichever side is the tighter fit decides; the other is rounded to the nearest pixel.
  const int64_t w = width, h = height;
  if (w * kCellHeight >= h * kCellWidth) {
    const int64_t fitted = (h * kCellWidth + w / 2) / w;
    return CellSize{kCellWidth, int(fitted < 1 ? 1 : fitted)};
  }
  const int64_t fitted = (w * kCellHeight + h / 2) / h;
  return CellSize{int(fitted < 1 ? 1 : fitted), kCellHeight};
}

namespace {

// Along one side, source pixel i covers [i * to, (i + 1) * to) and target pixel
// j covers [j * from, (j + 1) * from) on a common scale: the weight of i in j is
// their overlap, and the weights of each target pixel add up to from. A target
// pixel covers at most room source pixels, from / to + 2.
int OverlapsOf(int target, int from, int to, int* first, int64_t* weights, int room) {
  const int64_t start = int64_t(target) * from, end = start + from;
  int i = int(start / to), count = 0;
  *first = i;
  for (; int64_t(i) * to < end && i < from && count < room; ++i) {
    const int64_t lo = int64_t(i) * to > start ? int64_t(i) * to : start;
    const int64_t hi = int64_t(i + 1) * to < end ? int64_t(i + 1) * to : end;
    weights[count++] = hi - lo;
  }
  return count;
}

}  // namespace

CellPicture* MakeCellPicture(const Picture& picture, int lineRepeat) {
  if (lineRepeat < 1) lineRepeat = 1;
  const int width = picture.width, height = picture.height * lineRepeat;
  if (width < 1 || height < 1) return nullptr;
  const CellSize size = FitInCell(width, height);
  const int roomX = width / size.width + 2, roomY = height / size.height + 2;
  // Each target column's overlaps are worked out once for every row.
  const size_t columns = size_t(size.width);
  auto* cell = static_cast<CellPicture*>(std::malloc(CellBytes(size.width, size.height)));
  auto* weightsX = static_cast<int64_t*>(std::malloc(sizeof(int64_t) * (columns * roomX + roomY)));
  auto* spansX = static_cast<int*>(std::malloc(sizeof(int) * 2 * columns));
  auto* sums = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * 3 * columns));
  if (!cell || !weightsX || !spansX || !sums) {
    std::free(cell);
    cell = nullptr;
  }
  if (cell) {
    cell->width = size.width;
    cell->height = size.height;
    for (size_t tx = 0; tx < columns; ++tx)
      spansX[2 * tx + 1] =
          OverlapsOf(int(tx), width, size.width, &spansX[2 * tx], weightsX + tx * roomX, roomX);
    int64_t* weightsY = weightsX + columns * roomX;
    const size_t rowBytes = CellRowBytes(size.width);
    const uint64_t whole = uint64_t(width) * uint64_t(height);
    for (int ty = 0; ty < size.height; ++ty) {
      std::memset(sums, 0, sizeof(uint64_t) * 3 * columns);
      int firstY;
      const int countY = OverlapsOf(ty, height, size.height, &firstY, weightsY, roomY);
      for (int k = 0; k < countY; ++k) {
        const int sourceRow = (firstY + k) / lineRepeat;
        for (size_t tx = 0; tx < columns; ++tx) {
          const int64_t* weights = weightsX + tx * roomX;
          uint64_t* sum = sums + 3 * tx;
          for (int m = 0; m < spansX[2 * tx + 1]; ++m) {
            const Rgb& c = picture.palette[PictureIndexAt(picture, spansX[2 * tx] + m, sourceRow)];
            const uint64_t weight = uint64_t(weights[m]) * uint64_t(weightsY[k]);
            sum[0] += c.b * weight;
            sum[1] += c.g * weight;
            sum[2] += c.r * weight;
          }
        }
      }
      uint8_t* row = cell->pixels + rowBytes * ty;
      std::memset(row, 0, rowBytes);
      for (size_t i = 0; i < 3 * columns; ++i) row[i] = uint8_t((sums[i] + whole / 2) / whole);
    }
  }
  std::free(weightsX);
  std::free(spansX);
  std::free(sums);
  return cell;
}

void FreeCellPicture(CellPicture* cell) {
  std::free(cell);
}

bool TakeCellMemory(CellMemory* memory, size_t bytes) {
  if (bytes > kCellMemoryBytes - memory->used) return false;
  memory->used += bytes;
  return true;
}

void GiveCellMemory(CellMemory* memory, size_t bytes) {
  memory->used -= bytes < memory->used ? bytes : memory->used;
}
