// The one BMP writer: an uncompressed bottom-up Windows BMP of a picture, with a
// colour table of its colours. The viewer's image, its Save and mirn-convert's
// BMP files all come from here.
#ifndef MIRN_CORE_PICTURE_BMP_IMAGE_H
#define MIRN_CORE_PICTURE_BMP_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "core/picture/picture.h"

constexpr uint32_t kBmpHeaderBytes = 54;
constexpr uint32_t kBfOffBitsOffset = 10;
constexpr uint32_t kInfoHeaderOffset = 14;
constexpr uint32_t kBmpInfoHeaderBytes = 40;
constexpr uint32_t kColourTableOffset = kBmpHeaderBytes;
constexpr uint32_t kBmpPixelsPerMetre = 2834;  // 72 dpi

// The bits a pixel that a picture is written at: 4 while 16 colours suffice.
int BmpBitsFor(const Picture& picture);

// The whole file's length for a picture at a depth (4 or 8 bits).
size_t BmpFileBytes(const Picture& picture, int bitsPerPixel);

// Writes the file into out, BmpFileBytes long. A 256 x 192 picture of 16
// colours at 4 bits is exactly the viewer's 24,694-byte image.
void WriteBmpImage(const Picture& picture, int bitsPerPixel, uint8_t* out);

// Rewrites only the colour table of a written image from the picture's palette.
void WriteBmpColourTable(const Picture& picture, uint8_t* image);

#endif
