// The picture on show as a bitmap the window's device can draw.
#include "shell/image_bitmap.h"

#include <cstring>

#include "core/picture/bmp_image.h"
#include "shell/shell_state.h"

HBITMAP MakeImageBitmap(const ViewerImage& viewerImage) {
  const uint8_t* image = viewerImage.bytes;
  // The info header lies at offset 14 of the file image, 2 bytes off a 4-byte
  // boundary: the system reads it from an aligned copy.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[kMaxPictureColours];
  } info;
  uint32_t bits;
  std::memcpy(&bits, image + kBfOffBitsOffset, sizeof bits);
  const uint32_t infoBytes = bits - kInfoHeaderOffset;
  if (infoBytes < sizeof info.header || infoBytes > sizeof info) return nullptr;
  std::memcpy(&info, image + kInfoHeaderOffset, infoBytes);
  HDC dc = GetDC(gShell.window);
  HBITMAP bitmap = CreateDIBitmap(dc, &info.header, CBM_INIT, image + bits,
                                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ReleaseDC(gShell.window, dc);
  return bitmap;
}
