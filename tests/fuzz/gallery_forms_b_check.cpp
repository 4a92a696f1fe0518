// Identification and pixels of the gallery forms as their layouts give them,
// over the reference rules of tests/support.
#include "tests/fuzz/gallery_forms_b_check.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tests/support/reference_gallery_forms_b.h"

namespace {

int Word(const uint8_t* b, size_t at) {
  return b[at] | b[at + 1] << 8;
}

bool IsChr(const uint8_t* b, size_t bytes, int cellBytes) {
  if (bytes < 7) return false;
  for (int i = 0; i < 4; ++i)
    if (std::tolower(b[i]) != "chr$"[i]) return false;
  return b[6] == cellBytes && b[4] * b[5] > 0 && bytes == size_t(7 + b[4] * b[5] * cellBytes);
}

bool IsSxg(const uint8_t* b, size_t bytes, int kind) {
  if (bytes < 16 || std::memcmp(b, "\x7FSXG", 4) != 0 || b[6] != 0 || b[7] != kind) return false;
  const int width = Word(b, 8), height = Word(b, 10);
  const size_t palette = 14 + size_t(Word(b, 12)), pixels = 16 + size_t(Word(b, 14));
  const size_t rowBytes = kind == 1 ? size_t(width + 1) / 2 : size_t(width);
  return width >= 1 && height >= 1 && width <= 2040 && height <= 2040 && palette >= 16 &&
         pixels >= palette && pixels + rowBytes * size_t(height) <= bytes;
}

const galleryb::NextCase* NextCaseOf(size_t bytes, const std::string& extension) {
  for (const galleryb::NextCase& c : galleryb::NextCases())
    if (size_t(c.bytes) == bytes && extension == c.extension) return &c;
  return nullptr;
}

const char* NextName(const galleryb::NextCase& c) {
  switch (c.bytes) {
    case 49152:
      return "Next image";
    case 49408:
      return "Layer 2+palette";
    case 49664:
      return c.pixels ? "Next image+palette" : "Layer 2+9-bit pal";
    case 81920:
      return "Layer 2 320x256";
    case 82176:
      return "Layer 2 320+pal";
    case 82432:
      return "Layer 2 320+9-bit";
    case 81936:
      return "Layer 2 640x256";
    default:
      return "Layer 2 640+9-bit";
  }
}

}  // namespace

std::string ExpectedGalleryFormB(const uint8_t* b, size_t bytes, const std::string& extension) {
  static const uint8_t kHlrStart[] = {0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58};
  if (bytes == 1628 && std::memcmp(b, kHlrStart, 7) == 0) return "attr gigascreen";
  for (int height : {8, 4, 2, 1})
    if (bytes == size_t(galleryb::MgBytes(height)) && std::memcmp(b, "MGH", 3) == 0 &&
        b[4] == height)
      return "MultiArtist 8x" + std::to_string(height);
  if (IsChr(b, bytes, 9)) return "chr$ cells";
  if (IsChr(b, bytes, 18)) return "chr$ gigascreen";
  if (IsSxg(b, bytes, 1)) return "ZX Evolution 16";
  if (IsSxg(b, bytes, 2)) return "ZX Evolution 256";
  if (bytes == 24578) return "Timex hi-res giga";
  if (bytes == 3072 && extension == "stl") return "Stellar";
  if (const galleryb::NextCase* c = NextCaseOf(bytes, extension)) return NextName(*c);
  return std::string();
}

bool GalleryPictureMatches(const std::string& form, const uint8_t* body, size_t bytes, int palette,
                           int frame, const Picture& picture) {
  using namespace galleryb;
  const Bytes s(body, body + bytes);
  int width = 256, height = 192;
  std::function<ref::Rgb(int, int)> want;
  if (form == "attr gigascreen") {
    want = [&](int x, int y) { return HlrRgb(s, palette, frame, x, y); };
  } else if (form == "Timex hi-res giga") {
    width = 512;
    want = [&](int x, int y) { return HrgRgb(s, palette, frame, x, y); };
  } else if (form.compare(0, 13, "MultiArtist 8") == 0) {
    const int h = form.back() - '0';
    want = [&, h](int x, int y) { return MgRgb(s, h, palette, frame, x, y); };
  } else if (form == "Stellar") {
    want = [&](int x, int y) { return StlRgb(s, palette, frame, x, y); };
  } else if (form == "chr$ cells" || form == "chr$ gigascreen") {
    width = 8 * s[4], height = 8 * s[5];
    want = [&](int x, int y) { return ChrRgb(s, palette, 0, frame, x, y); };
  } else if (form == "ZX Evolution 16" || form == "ZX Evolution 256") {
    width = Word(body, 8), height = Word(body, 10);
    want = [&](int x, int y) { return SxgRgb(s, x, y); };
  } else {
    const NextCase* c = nullptr;
    for (const NextCase& n : NextCases())
      if (size_t(n.bytes) == bytes && form == NextName(n)) c = &n;
    if (!c) {
      std::fprintf(stderr, "no reference for %s\n", form.c_str());
      return false;
    }
    width = c->width, height = c->height;
    want = [&, c](int x, int y) { return NextPixelRgb(*c, s, x, y); };
  }
  if (picture.width != width || picture.height != height) {
    std::fprintf(stderr, "%s: picture is %d x %d, not %d x %d\n", form.c_str(), picture.width,
                 picture.height, width, height);
    return false;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int index = PictureIndexAt(picture, x, y);
      const ref::Rgb w = want(x, y);
      const ::Rgb g = picture.palette[index];
      if (index >= picture.colours || w.r != g.r || w.g != g.g || w.b != g.b) {
        std::fprintf(stderr, "%s pixel %d,%d: index %d of %d colours\n", form.c_str(), x, y, index,
                     picture.colours);
        return false;
      }
    }
  }
  return true;
}
