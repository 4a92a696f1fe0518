// The grid's cells: a page's picture made to fit a 256 x 192 cell, and the
// count of the memory the kept cells take, which never passes its bound.
#ifndef MIRN_VIEWER_GRID_CELLS_H
#define MIRN_VIEWER_GRID_CELLS_H

#include <cstddef>
#include <cstdint>

#include "core/picture/picture.h"

// The kept cells take at most this much, their pixels and records together.
constexpr size_t kCellMemoryBytes = size_t(32) << 20;

// A cell's picture: 24-bit pixels, rows from the top, each row a whole number
// of 4-byte words as a device-independent bitmap has it, blue first.
struct CellPicture {
  int width, height;
  uint8_t pixels[1];  // CellPixelBytes(width, height) of them
};

inline size_t CellRowBytes(int width) {
  return (size_t(width) * 3 + 3) & ~size_t(3);
}

// The memory a cell of this size takes, its record included.
size_t CellBytes(int width, int height);

// The largest cell, a 256 x 192 one, and how many of them the bound holds.
size_t LargestCellBytes();
inline size_t CellsWithinMemory() {
  return kCellMemoryBytes / LargestCellBytes();
}

struct CellSize {
  int width, height;
};

// A picture larger than the cell along either side is reduced, keeping its
// shape, to the largest size that fits; any other keeps its own size.
CellSize FitInCell(int width, int height);

// The cell of a picture shown lineRepeat times each line (a 512-column form is
// shown 512 x 384), reduced by area averaging where it is larger than the cell.
// Null when memory is short. The cell is the caller's, freed by FreeCellPicture.
CellPicture* MakeCellPicture(const Picture& picture, int lineRepeat);
void FreeCellPicture(CellPicture* cell);

// The memory that the kept cells take, against the bound.
struct CellMemory {
  size_t used;
};

// False, taking nothing, when a cell of these bytes would pass the bound.
bool TakeCellMemory(CellMemory* memory, size_t bytes);
void GiveCellMemory(CellMemory* memory, size_t bytes);

#endif
