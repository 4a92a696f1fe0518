// The pages of the grid and their cells, found and read on a thread of their
// own: the window's thread says where the view is, the filling thread reads
// the pages the view wants, nearest first, and posts the window a message when
// something new has come. Both threads reach the pages under one lock.
#ifndef MIRN_SHELL_GRID_FILL_H
#define MIRN_SHELL_GRID_FILL_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "viewer/grid_cells.h"
#include "viewer/grid_layout.h"

// What the filling thread posts when pages or cells have come.
constexpr UINT kGridFilledMessage = WM_APP + 3;

// The names of a folder's files in Next's order, the grid's own copy.
struct GridNames {
  char* bytes;
  size_t used, capacity;
  uint32_t* starts;
  uint32_t count, startsCapacity;
};

// False for want of memory.
bool AddGridName(GridNames* names, const char* name);
void FreeGridNames(GridNames* names);
// The first name that does not sort before name, by the folder's order.
uint32_t FindGridName(const GridNames& names, const char* name);

constexpr uint32_t kNoMemberName = UINT32_MAX;

// One page as the grid knows it: where it is, as a step would name it.
struct GridPage {
  uint32_t file;        // in the names
  uint32_t member;      // in a zip, its member's place in the directory; else kNoMember
  uint32_t inner;       // in a zip inside the zip, its member's place there; else kNoMember
  uint32_t number;      // from 0, within its file or member
  uint32_t count;       // its file's (member's) pages once some read saw their end, else 0
  uint32_t memberName;  // in a zip, where the member's whole name lies in the store's names
  bool several;         // its file may hold several pages
  CellPicture* cell;    // null until read, and again once let go
  bool fresh;           // its cell came since the window last drew
};

// Where the pages are numbered from: the page at a place (a file's page, or
// the next one that can be shown), the folder's first or last page, or the
// first page of the nearest earlier file that has one.
enum class GridAnchor { kAt, kFirst, kLast, kFileBefore };
struct GridSeek {
  GridAnchor anchor;
  uint32_t file, member, inner, number;
};

// Starts the thread for a window; false when it could not be made.
bool StartGridFill(HWND window);
// Stops the thread and lets go of every page and cell.
void StopGridFill();

// Pages numbered afresh from the seek's page, 0, in the current folder's names
// (the store's from now on; null keeps those it has); the old ones are let go.
void ResetGridPages(GridNames* names, const GridSeek& seek);

// True when names are the ones the pages were found in.
bool SameGridNames(const GridNames& names);

// Where the view is and in which palette cells are drawn: the cells kept are
// the view's and a screenful either side, the rest let go. A palette other
// than the cells' lets go of them all.
void AimGridFill(const GridView& view, const GridShape& shape, int palette);

// Asks for the page's file to be walked to its end for its count of pages.
void CountGridPages(int64_t index);

// The lock on the pages, the names and the cells; the calls below are made
// with it held, and what they give stays while it is held.
void LockGrid();
void UnlockGrid();
KnownPages GridKnownPages();
GridPage* GridPageAt(int64_t index);  // null for a page not found
const char* GridFileName(uint32_t file);
const char* GridMemberName(const GridPage& page);
// A message has been taken: the next change posts another.
void TakeGridMessage();
// The memory the kept cells take.
size_t GridCellBytes();
// Whether the thread has nothing left to do for the view.
bool GridFillIdle();

#endif
