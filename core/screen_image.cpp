// The viewer's standard-screen image: the standard form's picture through the
// one BMP writer.
#include "core/screen_image.h"

#include <cstring>

#include "core/forms/screen_format.h"

namespace {

// The viewer decodes one screen at a time; its picture keeps its block from one
// decode to the next instead of asking the heap each time.
Picture gStandardPicture;

}  // namespace

void DecodeScreenInto(const ScreenData* data, ScreenImage* image, FlashPhase phase) {
  Picture& picture = gStandardPicture;
  if (data) {
    RenderOptions options;
    options.flashPhase = phase == FlashPhase::kSwapped ? 1 : 0;
    kStandardScreen.render(data->bytes, kScreenBytes, options, &picture);
  } else {
    StartPicture(kScreenWidth, kScreenHeight, 4, &picture);
  }
  // The colour table is the palette's to fill.
  picture.colours = kSpectrumColours;
  std::memset(picture.palette, 0, sizeof picture.palette);
  WriteBmpImage(picture, 4, image->bytes);
}

bool FindFlashCells(const ScreenData& data, PixelBounds* bounds) {
  return kStandardScreen.findFlash(data.bytes, kScreenBytes, bounds);
}

bool ExtractScreenBytes(const uint8_t* file, size_t size, ScreenData* out) {
  IdentifiedScreen screen;
  if (!IdentifyScreenBytes(file, size, nullptr, &screen) || screen.format != &kStandardScreen)
    return false;
  std::memcpy(out->bytes, file + screen.bodyOffset, kScreenBytes);
  return true;
}
