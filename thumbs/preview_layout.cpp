// The preview pane's zoom, reduction and centring.
#include "thumbs/preview_layout.h"

#include <cstdint>

namespace {

// length * to / from, to nearest, kept within 1 and most.
int Scaled(int length, int to, int from, int most) {
  const int64_t scaled = (2 * int64_t(length) * to + from) / (2 * int64_t(from));
  return scaled < 1 ? 1 : scaled > most ? most : int(scaled);
}

}  // namespace

PreviewLayout LayOutPreview(int pictureWidth, int pictureHeight, int paneWidth, int paneHeight) {
  PreviewLayout layout = {0, 0, 0, 0, 0, {0, 0}};
  if (pictureWidth <= 0 || pictureHeight <= 0 || paneWidth <= 0 || paneHeight <= 0) return layout;
  const int across = paneWidth / pictureWidth, down = paneHeight / pictureHeight;
  layout.zoom = across < down ? across : down;
  if (layout.zoom > 0) {
    layout.source = ThumbnailSize{pictureWidth, pictureHeight};
    layout.width = pictureWidth * layout.zoom;
    layout.height = pictureHeight * layout.zoom;
  } else if (int64_t(pictureWidth) * paneHeight >= int64_t(pictureHeight) * paneWidth) {
    // The width is the tighter fit: it fills the pane's, the height follows.
    layout.source =
        ThumbnailSize{paneWidth, Scaled(pictureHeight, paneWidth, pictureWidth, paneHeight)};
  } else {
    layout.source =
        ThumbnailSize{Scaled(pictureWidth, paneHeight, pictureHeight, paneWidth), paneHeight};
  }
  if (layout.zoom == 0) {
    layout.width = layout.source.width;
    layout.height = layout.source.height;
  }
  layout.left = (paneWidth - layout.width) / 2;
  layout.top = (paneHeight - layout.height) / 2;
  return layout;
}
