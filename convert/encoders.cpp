// The BMP writer, core's own on every system.
#include "convert/encoders.h"

#include "core/picture/bmp_image.h"

void EncodeBmp(const Picture& picture, int bitsPerPixel, std::vector<uint8_t>* out) {
  out->resize(BmpFileBytes(picture, bitsPerPixel));
  WriteBmpImage(picture, bitsPerPixel, out->data());
}
