// Reading a file's first page and writing its thumbnail as a PNG file image,
// free of the system, so that the native tests run it in process.
#include "thumbs/linux/file_thumbnail.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/pages/file_pages.h"
#include "core/screen_file.h"
#include "core/picture/png_image_posix.h"
#include "thumbs/thumbnail_picture.h"

namespace {

// Palette 1: Linux keeps no settings of the viewer's to take another from.
constexpr int kThumbnailPalette = 1;

constexpr char kWindowsProgramSignature[] = "MZ";
constexpr char kCommodoreTapeSignature[] = "C64-TAPE-RAW";
constexpr size_t kForeignSignatureBytes = sizeof kCommodoreTapeSignature - 1;

constexpr int kTrueColourBytes = 3;
constexpr int kTrueColourDepth = 8;

bool StartsWith(const uint8_t* start, size_t bytes, const char* signature) {
  const size_t length = std::strlen(signature);
  return bytes >= length && std::memcmp(start, signature, length) == 0;
}

bool EncodeIndexed(const Picture& picture, std::vector<uint8_t>* png, std::string* problem) {
  const PngLayout layout{uint32_t(picture.width), uint32_t(picture.height),
                         uint8_t(picture.bitsPerPixel), kPngIndexedColour};
  return EncodePngImage(layout, picture.palette, picture.colours, picture.pixels.data(),
                        picture.pixels.size(), png, problem);
}

bool EncodeReduced(const Picture& shown, ThumbnailSize size, std::vector<uint8_t>* png,
                   std::string* problem) {
  const size_t count = size_t(size.width) * size_t(size.height);
  const std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[count]);
  const std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[count * kTrueColourBytes]);
  if (!pixels || !rgb || !DrawThumbnail(shown, size, pixels.get())) {
    *problem = "its picture is too large to reduce";
    return false;
  }
  uint8_t* out = rgb.get();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = pixels[i];
    *out++ = uint8_t(c >> 16);
    *out++ = uint8_t(c >> 8);
    *out++ = uint8_t(c);
  }
  const PngLayout layout{uint32_t(size.width), uint32_t(size.height), kTrueColourDepth,
                         kPngTrueColour};
  return EncodePngImage(layout, nullptr, 0, rgb.get(), count * kTrueColourBytes, png, problem);
}

}  // namespace

bool IsForeignFile(const uint8_t* start, size_t bytes) {
  return StartsWith(start, bytes, kWindowsProgramSignature) ||
         StartsWith(start, bytes, kCommodoreTapeSignature);
}

bool EncodeThumbnailPng(const Picture& shown, int side, std::vector<uint8_t>* png,
                        std::string* problem) {
  const ThumbnailSize size = FitThumbnailSize(shown.width, shown.height, side);
  if (size.width == 0) {
    *problem = "its picture is empty";
    return false;
  }
  if (size.width == shown.width && size.height == shown.height)
    return EncodeIndexed(shown, png, problem);
  if (size.width % shown.width == 0 && size.height % shown.height == 0) {
    Picture enlarged;
    StretchPicture(shown, size.width / shown.width, size.height / shown.height, &enlarged);
    return EncodeIndexed(enlarged, png, problem);
  }
  return EncodeReduced(shown, size, png, problem);
}

bool MakeFileThumbnail(const ByteSource& file, const char* name, int side,
                       std::vector<uint8_t>* png, std::string* problem) {
  uint8_t start[kForeignSignatureBytes];
  const size_t head = file.size < sizeof start ? size_t(file.size) : sizeof start;
  if (!ReadBytesAt(file, 0, start, head)) {
    *problem = "cannot be read";
    return false;
  }
  if (IsForeignFile(start, head)) {
    *problem = "another machine's file (a Windows program or a Commodore tape), not a Spectrum one";
    return false;
  }
  // Left unset: only the bytes of the screen read are touched.
  const std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[kLargestScreenBody]);
  if (!body) {
    *problem = "out of memory";
    return false;
  }
  FileScreen screen;
  if (ReadFilePage(file, name, 0, false, nullptr, body.get(), &screen) == kNoPage) {
    *problem = "shows no screen";
    return false;
  }
  Picture scratch, shown;
  RenderShownPicture(body.get(), screen, kThumbnailPalette, &scratch, &shown);
  return EncodeThumbnailPng(shown, side, png, problem);
}
