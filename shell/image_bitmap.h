// The picture on show as a bitmap the window's device can draw.
#ifndef MIRN_SHELL_IMAGE_BITMAP_H
#define MIRN_SHELL_IMAGE_BITMAP_H

#include <windows.h>

#include "viewer/viewer_state.h"

// A device-dependent bitmap of an image in the colours of its table.
HBITMAP MakeImageBitmap(const ViewerImage& image);

#endif
