// A thumbnail's pixels: the picture as the viewer shows it at zoom 1, fitted
// into the square Explorer asks for with its shape kept. Free of Windows, so
// that the fitting is tested natively.
#ifndef MIRN_THUMBS_THUMBNAIL_PICTURE_H
#define MIRN_THUMBS_THUMBNAIL_PICTURE_H

#include <cstdint>

#include "core/picture/picture.h"
#include "core/screen_file.h"

struct ThumbnailSize {
  int width, height;
};

// The picture of a read screen as the viewer shows it at zoom 1: the form's
// render in the palette selection, each line repeated as the form asks.
// scratch holds the render of a form whose lines are repeated.
void RenderShownPicture(const uint8_t* body, const FileScreen& screen, int palette,
                        Picture* scratch, Picture* shown);

// The thumbnail's size for a picture and the side of the square: a picture
// that fits is enlarged by the largest whole factor that still fits, a larger
// one reduced until its longer side is the square's. Never larger than the
// square, never smaller than one pixel; {0, 0} for an empty picture or side.
ThumbnailSize FitThumbnailSize(int width, int height, int side);

// Draws the picture at the size as 32-bit pixels, 0xFFRRGGBB (blue in the
// lowest byte, as a 32-bit DIB holds it), rows from the top, size.width
// pixels a row. Each pixel is the area average of the picture pixels it
// covers, rounded to nearest; a whole-factor enlargement thereby repeats each
// pixel. False when no memory can be had for the sums, and for a reduction of
// a picture of more than 16 million pixels, whose sums would not fit.
bool DrawThumbnail(const Picture& shown, ThumbnailSize size, uint32_t* pixels);

#endif
