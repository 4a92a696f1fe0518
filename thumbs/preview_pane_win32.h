// The window the preview handler draws in, inside the one the preview pane
// hands it: the page on show laid out by preview_layout on the pane's
// background, drawn again at each new size, and paged with Space and Backspace
// while it has the focus.
#ifndef MIRN_THUMBS_PREVIEW_PANE_WIN32_H
#define MIRN_THUMBS_PREVIEW_PANE_WIN32_H

#include "core/picture/picture.h"
#include "thumbs/handler_win32.h"
#include "thumbs/preview_pages.h"
#include "thumbs/thumbnail_picture.h"

struct PreviewPane {
  HWND window = nullptr;
  COLORREF background = 0;
  bool backgroundGiven = false;  // else the system's window colour
  StreamFile file = {};
  PreviewPages pages = {};
  Picture shown;  // the page on show at zoom 1, as the viewer shows it
  // shown as the layout draws it before its zoom, and that size.
  HBITMAP drawn = nullptr;
  ThumbnailSize drawnSize = {0, 0};
};

// Reads the stream's first page; false when it shows no screen.
bool ReadPaneFirstPage(PreviewPane* pane, IStream* stream);

// Makes the pane's window, a child of parent over rect, showing the page read.
bool OpenPaneWindow(PreviewPane* pane, HWND parent, const RECT& rect);

// Moves the window into parent over rect; it draws itself at the new size.
void PlacePaneWindow(PreviewPane* pane, HWND parent, const RECT& rect);

void SetPaneBackground(PreviewPane* pane, COLORREF colour);

// Destroys the window and lets go of the pages and the picture.
void ClosePane(PreviewPane* pane);

#endif
