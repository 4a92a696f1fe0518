// The grid of the folder's pages beside the picture view: G shows it, G,
// Escape, Enter or a double click go back to the picture view on the page
// selected. The window shell calls these from its handlers while the grid shows.
#ifndef MIRN_SHELL_GRID_H
#define MIRN_SHELL_GRID_H

#include <windows.h>

// The grid's own timer: whether the folder's listing still holds.
constexpr UINT_PTR kGridWatchTimer = 2;
constexpr UINT kGridWatchMilliseconds = 300;

bool GridShown();

// The grid of the folder of the picture on show, from its page on.
void ShowGrid();

// Lets go of the grid without showing a page: a picture came another way,
// or the viewer stops.
void CloseGrid();

// What a command does in the grid; false for one it leaves to the picture
// view (after making the selected page the one on show where it acts on it).
bool RunGridCommand(int id);

// The keys that move in the grid and leave it; false for any other.
bool GridKeyDown(WPARAM key);

// A press selects the cell under it; a drag moves the window, not its stored
// place; the wheel scrolls by rows.
void SelectGridCellAt(int x, int y);
void DragGrid(int dx, int dy);
void ScrollGrid(int rows);

void PaintGrid(HWND window);

// The refresh while the grid shows: its size, place, cells and title.
void RefreshGrid();

// True once every cell the view shows that has a page has its picture on the
// screen, and the title names the selected page.
bool GridViewDrawn();

// The filling thread's news, the watch's tick and a listing's end.
void TakeGridFill();
bool OnGridTimer(WPARAM id);
void GridListingEnded();

#endif
