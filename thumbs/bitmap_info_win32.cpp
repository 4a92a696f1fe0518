// The bitmap both handlers draw into: 32 bits a pixel, rows from the top.
#include "thumbs/handler_win32.h"

BITMAPINFO TopDownBitmapInfo(ThumbnailSize size) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
