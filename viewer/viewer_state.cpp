// Storage of the viewer state, and the pipeline from a read screen to the image
// on show.
#include "viewer/viewer_state.h"

#include <cstring>

#include "core/palettes.h"

ViewerState gViewer;

namespace {

// Zero-filled statics, which take no room in the program file; a page of them
// is only ever touched by a picture that reaches it.
uint8_t gBodyBlock[kLargestScreenBody];
uint8_t gImageBlock[kLargestImageBytes];
uint8_t gFlashImageBlock[kLargestImageBytes];

}  // namespace

void ResetViewerState() {
  std::memset(&gViewer, 0, sizeof gViewer);
  gViewer.body = gBodyBlock;
  gViewer.image.bytes = gImageBlock;
  gViewer.flashImage.bytes = gFlashImageBlock;
  gViewer.settings = kDefaultSettings;
  std::memcpy(gViewer.title, kEmptyTitle, sizeof kEmptyTitle);
}

bool ShowsStandardScreen() {
  return !gViewer.screen.format || gViewer.screen.format == &kStandardScreen;
}

void ParseCommandLine(const char* commandLine) {
  ExtractArgument(commandLine ? commandLine : "", gViewer.currentPath);
}

namespace {

// The picture as the viewer shows it at zoom 1: lines repeated where the form asks.
void RenderShown(int selection, int flashPhase, Picture* scratch, Picture* shown) {
  const ScreenFormat& form = *gViewer.screen.format;
  RenderOptions options;
  options.palette = selection;
  options.flashPhase = flashPhase;
  if (form.lineRepeat > 1) {
    form.render(gViewer.body, gViewer.screen.bodyBytes, options, scratch);
    StretchPicture(*scratch, 1, form.lineRepeat, shown);
  } else {
    form.render(gViewer.body, gViewer.screen.bodyBytes, options, shown);
  }
}

void WriteImage(const Picture& picture, ViewerImage* image) {
  const int bits = BmpBitsFor(picture);
  WriteBmpImage(picture, bits, image->bytes);
  image->size = uint32_t(BmpFileBytes(picture, bits));
  image->width = picture.width;
  image->height = picture.height;
}

void DecodeStandard(const ScreenData* data) {
  DecodeScreenInto(data, reinterpret_cast<ScreenImage*>(gViewer.image.bytes));
  gViewer.image.size = kImageBytes;
  gViewer.image.width = kScreenWidth;
  gViewer.image.height = kScreenHeight;
  gViewer.hasFlashCells = data && FindFlashCells(*data, &gViewer.flashBounds);
  if (!gViewer.hasFlashCells) return;
  DecodeScreenInto(data, reinterpret_cast<ScreenImage*>(gViewer.flashImage.bytes),
                   FlashPhase::kSwapped);
  gViewer.flashImage.size = kImageBytes;
  gViewer.flashImage.width = kScreenWidth;
  gViewer.flashImage.height = kScreenHeight;
}

}  // namespace

void DecodeScreen() {
  if (!gViewer.hasPending || ShowsStandardScreen()) {
    const auto* data = reinterpret_cast<const ScreenData*>(gViewer.body);
    DecodeStandard(gViewer.hasPending ? data : nullptr);
    gViewer.hasPending = false;
    return;
  }
  const ScreenFormat& form = *gViewer.screen.format;
  Picture scratch, shown;
  RenderShown(gViewer.settings.Palette, 0, &scratch, &shown);
  WriteImage(shown, &gViewer.image);
  gViewer.hasFlashCells = form.findFlash && form.findFlash(gViewer.body, gViewer.screen.bodyBytes,
                                                           &gViewer.flashBounds);
  if (gViewer.hasFlashCells) {
    RenderShown(gViewer.settings.Palette, 1, &scratch, &shown);
    WriteImage(shown, &gViewer.flashImage);
    gViewer.flashBounds.top *= form.lineRepeat;
    gViewer.flashBounds.bottom *= form.lineRepeat;
  }
  gViewer.hasPending = false;
}

int ApplyPalette(int selection) {
  if (ShowsStandardScreen()) {
    ApplyPaletteTo(reinterpret_cast<ScreenImage*>(gViewer.image.bytes), selection);
    if (gViewer.hasFlashCells)
      ApplyPaletteTo(reinterpret_cast<ScreenImage*>(gViewer.flashImage.bytes), selection);
  } else {
    // Only the colour table changes: the pixels index the same entries in every palette.
    RenderOptions options;
    options.palette = selection;
    Picture picture;
    gViewer.screen.format->render(gViewer.body, gViewer.screen.bodyBytes, options, &picture);
    WriteBmpColourTable(picture, gViewer.image.bytes);
    if (gViewer.hasFlashCells) WriteBmpColourTable(picture, gViewer.flashImage.bytes);
  }
  return PaletteIndexOf(selection) + 1;
}

int ApplyZoom() {
  const int factor = ApplyZoomTo(&gViewer.settings);
  gViewer.shownZoom = factor;
  // "Sets" keeps the standard screen's size for the zoom; a larger picture
  // takes its own size only while it is on show.
  if (!ShowsStandardScreen() && gViewer.image.width > 0) {
    const ViewerImage& image = gViewer.image;
    gViewer.shownZoom =
        FittingZoom(image.width, image.height, factor, gViewer.roomWidth, gViewer.roomHeight);
    gViewer.settings.Width = image.width * gViewer.shownZoom;
    gViewer.settings.Height = image.height * gViewer.shownZoom;
  }
  return factor;
}

int ShownZoom() {
  return gViewer.shownZoom ? gViewer.shownZoom : ZoomFactorOf(gViewer.settings.Zoom);
}
