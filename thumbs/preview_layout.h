// Where Explorer's preview pane draws a picture: at the largest whole zoom that
// fits the pane, or, when even zoom 1 does not fit, reduced to the largest size
// of its shape that does; centred, the odd pixel left to the right and bottom.
// Free of Windows, so that the arithmetic is tested natively.
#ifndef MIRN_THUMBS_PREVIEW_LAYOUT_H
#define MIRN_THUMBS_PREVIEW_LAYOUT_H

#include "thumbs/thumbnail_picture.h"

struct PreviewLayout {
  int left, top;      // of the drawn picture, in the pane
  int width, height;  // as drawn; 0 when nothing is drawn
  int zoom;           // the whole factor; 0 when the picture is reduced
  // The picture as it is drawn before any zoom: the picture's own size at a
  // whole zoom, the reduced size (area averaged) otherwise.
  ThumbnailSize source;
};

// Nothing is drawn for an empty picture or a pane without room; the whole
// pane is then its background.
PreviewLayout LayOutPreview(int pictureWidth, int pictureHeight, int paneWidth, int paneHeight);

#endif
