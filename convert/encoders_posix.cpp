// PNG and GIF through libspng (core/picture/png_image_posix) and giflib.
#include "convert/encoders.h"

#include <gif_lib.h>

#include <memory>

#include "core/picture/png_image_posix.h"

namespace {

int GifOutput(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// Colour maps come in powers of two; the unused entries stay black.
int GifMapSize(int colours) {
  int size = 2;
  while (size < colours) size *= 2;
  return size;
}

struct FreeGifMap {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

bool EncodePng(const Picture& picture, std::vector<uint8_t>* out, std::string* error) {
  const PngLayout layout{uint32_t(picture.width), uint32_t(picture.height),
                         uint8_t(picture.bitsPerPixel), kPngIndexedColour};
  return EncodePngImage(layout, picture.palette, picture.colours, picture.pixels.data(),
                        picture.pixels.size(), out, error);
}

// giflib writes every delay asked for.
size_t GifsWithoutDelays() {
  return 0;
}

bool EncodeGif(const Picture* frames, int frameCount, int delayCentiseconds,
               std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  int status = 0;
  GifFileType* gif = EGifOpen(out, GifOutput, &status);
  if (!gif) {
    *error = GifErrorString(status);
    return false;
  }
  EGifSetGifVersion(gif, true);

  const Picture& first = frames[0];
  GifColorType colours[kMaxPictureColours] = {};
  for (int i = 0; i < first.colours; ++i)
    colours[i] = GifColorType{first.palette[i].r, first.palette[i].g, first.palette[i].b};
  const std::unique_ptr<ColorMapObject, FreeGifMap> owned(
      GifMakeMapObject(GifMapSize(first.colours), colours));
  ColorMapObject* map = owned.get();

  bool ok = map && EGifPutScreenDesc(gif, first.width, first.height, 8, 0, map) == GIF_OK;
  if (ok && frameCount > 1) {
    // The application extension that browsers read as "loop for ever".
    static const uint8_t kLoopForEver[3] = {1, 0, 0};
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kLoopForEver, kLoopForEver) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
  }

  std::vector<GifPixelType> line(size_t(first.width));
  for (int f = 0; ok && f < frameCount; ++f) {
    const Picture& frame = frames[f];
    if (frameCount > 1) {
      GraphicsControlBlock control = {};
      control.DisposalMode = DISPOSE_DO_NOT;
      control.DelayTime = delayCentiseconds;
      control.TransparentColor = NO_TRANSPARENT_COLOR;
      GifByteType extension[4];
      const size_t length = EGifGCBToExtension(&control, extension);
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x)
        line[size_t(x)] = GifPixelType(PictureIndexAt(frame, x, y));
      ok = EGifPutLine(gif, line.data(), frame.width) == GIF_OK;
    }
  }
  if (!ok) *error = GifErrorString(gif->Error);
  if (EGifCloseFile(gif, &status) != GIF_OK && ok) {
    *error = GifErrorString(status);
    ok = false;
  }
  return ok;
}
