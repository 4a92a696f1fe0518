// The clipboard: a link's text and the picture on show.
#include "shell/clipboard.h"

#include <cstring>

#include "shell/image_bitmap.h"
#include "shell/shell_state.h"
#include "viewer/viewer_state.h"

void PutTextOnClipboard(const char* text) {
  const size_t bytes = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return;
  void* p = GlobalLock(block);
  // A block that could not be filled must not reach the clipboard empty.
  if (!p) {
    GlobalFree(block);
    return;
  }
  std::memcpy(p, text, bytes);
  GlobalUnlock(block);
  // The clipboard owns the block only once SetClipboardData has taken it.
  if (OpenClipboard(gShell.window)) {
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, block)) block = nullptr;
    CloseClipboard();
  }
  if (block) GlobalFree(block);
}

void CopyPicture() {
  HBITMAP bitmap = MakeImageBitmap(gViewer.image);
  if (!bitmap) return;
  if (OpenClipboard(gShell.window)) {
    EmptyClipboard();
    if (SetClipboardData(CF_BITMAP, bitmap)) bitmap = nullptr;
    CloseClipboard();
  }
  if (bitmap) DeleteObject(bitmap);
}
