// Straightforward per-pixel rules for the gallery's two-frame forms, character
// cells and the ZX Evolution and Next pictures, written from the published
// layouts and independently of core/: each pixel's colour comes from the bytes
// alone. Beside them, builders of small files of each form.
#ifndef MIRN_TESTS_REFERENCE_GALLERY_FORMS_B_H
#define MIRN_TESTS_REFERENCE_GALLERY_FORMS_B_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/reference_screen.h"

namespace galleryb {

using ref::Rgb;
using Bytes = std::vector<uint8_t>;

inline bool BitAt(uint8_t byte, int x) {
  return (byte >> (7 - x % 8)) & 1;
}

// Colour 0-15 of a pixel under an attribute; in flash phase 1 a flash cell
// shows ink where the bit is clear.
inline int Colour(int attr, bool set, int phase = 0) {
  if (phase == 1 && (attr & 0x80)) set = !set;
  return (set ? attr % 8 : (attr / 8) % 8) + ((attr & 0x40) ? 8 : 0);
}

// Two frames seen in turn: the mean of their colours, halves rounded up.
inline Rgb Mean(Rgb a, Rgb b) {
  return Rgb{(a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2};
}

// frame < 0 asks for the blend, 0 or 1 for that frame alone.
template <typename F>
Rgb Frames(int frame, F colourOfFrame) {
  if (frame >= 0) return colourOfFrame(frame);
  return Mean(colourOfFrame(0), colourOfFrame(1));
}

inline Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(rng());
  return b;
}

// .hlr, 1628 bytes: routine (84), pattern (8), attributes of frames 1 and 2.
constexpr int kHlr = 1628;
inline Bytes MakeHlr(uint32_t seed) {
  Bytes b = RandomBytes(kHlr, seed);
  const uint8_t sig[] = {0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58};
  std::copy(sig, sig + 7, b.begin());
  return b;
}
inline Rgb HlrRgb(const Bytes& s, int palette, int frame, int x, int y) {
  return Frames(frame, [&](int f) {
    const int attr = s[size_t(92 + 768 * f + (y / 8) * 32 + x / 8)];
    return ref::PaletteColour(palette, Colour(attr, BitAt(s[size_t(84 + y % 8)], x)));
  });
}

// .hrg, 24578 bytes: two Timex hi-res screens of 12289 bytes; 512 x 192.
constexpr int kHrg = 24578;
inline Rgb HrgRgb(const Bytes& s, int palette, int frame, int x, int y) {
  return Frames(frame, [&](int f) {
    const int base = 12289 * f;
    const int column = x / 8;
    const int bitmap = base + (column % 2 == 0 ? 0 : 6144);
    const bool set = BitAt(s[size_t(bitmap + ref::LineStart(y) + column / 2)], x);
    const int ink = (s[size_t(base + 12288)] >> 3) & 7;
    return ref::PaletteColour(palette, 8 + (set ? ink : 7 - ink));
  });
}

// MultiArtist: "MGH", version 1, cell height; bitmaps at 256 and 6400.
inline int MgBytes(int height) {
  switch (height) {
    case 8:
      return 14080;
    case 4:
      return 15616;
    case 2:
      return 18688;
    default:
      return 19456;
  }
}
inline Bytes MakeMg(int height, uint32_t seed) {
  Bytes b = RandomBytes(size_t(MgBytes(height)), seed);
  b[0] = 'M', b[1] = 'G', b[2] = 'H', b[3] = 1, b[4] = uint8_t(height);
  return b;
}
inline int MgAttribute(const Bytes& s, int height, int f, int x, int y) {
  const int c = x / 8;
  if (height == 8) return s[size_t((f ? 13312 : 12544) + (y / 8) * 32 + c)];
  if (height == 4) return s[size_t((f ? 14080 : 12544) + (y / 4) * 32 + c)];
  if (height == 2) return s[size_t((f ? 15616 : 12544) + (y / 2) * 32 + c)];
  if (c >= 8 && c < 24) return s[size_t((f ? 15616 : 12544) + y * 16 + (c - 8))];
  const int slot = c < 8 ? c : 8 + (c - 24);
  return s[size_t((f ? 19072 : 18688) + (y / 8) * 16 + slot)];
}
inline Rgb MgRgb(const Bytes& s, int height, int palette, int frame, int x, int y) {
  return Frames(frame, [&](int f) {
    const bool set = BitAt(s[size_t(256 + 6144 * f + ref::LineStart(y) + x / 8)], x);
    return ref::PaletteColour(palette, Colour(MgAttribute(s, height, f, x, y), set));
  });
}

// Stellar, 3072 bytes: for band b of 4 lines and group g of 16 pixels, four
// bytes at b * 64 + g * 4; a byte's bits 3-5 the left 4 x 4 block, 0-2 the right.
constexpr int kStl = 3072;
inline Rgb StlRgb(const Bytes& s, int palette, int frame, int x, int y) {
  return Frames(frame, [&](int f) {
    const int byte = s[size_t((y / 4) * 64 + (x / 16) * 4 + 2 * f + (x % 16) / 8)];
    const int colour = (x % 8) < 4 ? (byte >> 3) & 7 : byte & 7;
    return ref::PaletteColour(palette, colour + ((byte & 0x40) ? 8 : 0));
  });
}

// .chr$: "chr$", width and height in cells, bytes a cell (9 or 18), the cells.
inline Bytes MakeChr(int columns, int rows, int cellBytes, uint32_t seed,
                     const char* magic = "chr$") {
  Bytes b = RandomBytes(size_t(7 + columns * rows * cellBytes), seed);
  for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(magic[i]);
  b[4] = uint8_t(columns), b[5] = uint8_t(rows), b[6] = uint8_t(cellBytes);
  return b;
}
inline Rgb ChrRgb(const Bytes& s, int palette, int phase, int frame, int x, int y) {
  const int columns = s[4], cellBytes = s[6];
  const int cell = 7 + ((y / 8) * columns + x / 8) * cellBytes;
  auto frameColour = [&](int f) {
    const int start = cell + 9 * f;
    const bool set = BitAt(s[size_t(start + y % 8)], x);
    return ref::PaletteColour(palette,
                              Colour(s[size_t(start + 8)], set, cellBytes == 9 ? phase : 0));
  };
  if (cellBytes == 9) return frameColour(0);
  return Frames(frame, frameColour);
}

// .sxg: 7F "SXG", version, background, packing, kind (1: 16 colours, 2: 256),
// width, height, then the palette's and the pixels' offsets, each counted from
// the byte after its own word.
inline Bytes MakeSxg(int kind, int width, int height, int paletteWords, uint32_t seed,
                     int gap = 0) {
  const int rowBytes = kind == 1 ? (width + 1) / 2 : width;
  const int paletteStart = 16 + gap;
  const int pixelStart = paletteStart + 2 * paletteWords;
  Bytes b = RandomBytes(size_t(pixelStart + rowBytes * height), seed);
  b[0] = 0x7F, b[1] = 'S', b[2] = 'X', b[3] = 'G', b[4] = 1, b[5] = 0, b[6] = 0;
  b[7] = uint8_t(kind);
  b[8] = uint8_t(width), b[9] = uint8_t(width >> 8);
  b[10] = uint8_t(height), b[11] = uint8_t(height >> 8);
  const int paletteWord = paletteStart - 14, pixelWord = pixelStart - 16;
  b[12] = uint8_t(paletteWord), b[13] = uint8_t(paletteWord >> 8);
  b[14] = uint8_t(pixelWord), b[15] = uint8_t(pixelWord >> 8);
  return b;
}
inline int Scale(int v, int top) {
  return std::min(255, int(std::lround(255.0 * std::min(v, top) / top)));
}
inline Rgb SxgWordRgb(int word) {
  const int top = (word & 0x8000) ? 31 : 24;
  return Rgb{Scale((word >> 10) & 31, top), Scale((word >> 5) & 31, top), Scale(word & 31, top)};
}
inline Rgb SxgRgb(const Bytes& s, int x, int y) {
  const int kind = s[7];
  const int width = s[8] | s[9] << 8;
  const int paletteStart = 14 + (s[12] | s[13] << 8);
  const int pixelStart = 16 + (s[14] | s[15] << 8);
  int index;
  if (kind == 1) {
    const int byte = s[size_t(pixelStart + y * ((width + 1) / 2) + x / 2)];
    index = x % 2 == 0 ? byte >> 4 : byte & 15;
  } else {
    index = s[size_t(pixelStart + y * width + x)];
  }
  if (paletteStart + 2 * index + 1 >= pixelStart) return Rgb{0, 0, 0};
  return SxgWordRgb(s[size_t(paletteStart + 2 * index)] | s[size_t(paletteStart + 2 * index + 1)]
                                                              << 8);
}

// The Next's colours: RRRGGGBB, blue's third bit the OR of its two, or the low
// bit of a second byte.
inline Rgb NextRgb(int colour, int blueLow = -1) {
  auto level = [](int v) { return int(std::lround(255.0 * v / 7)); };
  const int b2 = colour & 3;
  const int blue = b2 << 1 | (blueLow < 0 ? (b2 != 0 ? 1 : 0) : blueLow & 1);
  return Rgb{level(colour >> 5), level((colour >> 2) & 7), level(blue)};
}

// The Next's layouts, one per size (and, at 49664, per extension).
struct NextCase {
  const char* extension;
  int bytes, width, height, bits;
  bool columns;
  int pixels, palette, entries;  // entries 0: the default palette
  bool pairs;
};
inline const std::vector<NextCase>& NextCases() {
  static const std::vector<NextCase> cases = {
      {"nxi", 49152, 256, 192, 8, false, 0, 0, 0, false},
      {"sl2", 49152, 256, 192, 8, false, 0, 0, 0, false},
      {"nxi", 49664, 256, 192, 8, false, 512, 0, 256, true},
      {"sl2", 49408, 256, 192, 8, false, 0, 49152, 256, false},
      {"sl2", 49664, 256, 192, 8, false, 0, 49152, 256, true},
      {"sl2", 81920, 320, 256, 8, true, 0, 0, 0, false},
      {"sl2", 82176, 320, 256, 8, true, 0, 81920, 256, false},
      {"sl2", 82432, 320, 256, 8, true, 0, 81920, 256, true},
      {"sl2", 81936, 640, 256, 4, true, 0, 81920, 16, false},
      {"sl2", 81952, 640, 256, 4, true, 0, 81920, 16, true},
  };
  return cases;
}
inline Rgb NextPixelRgb(const NextCase& c, const Bytes& s, int x, int y) {
  int index;
  if (c.bits == 4) {
    const int byte = s[size_t(c.pixels + (x / 2) * 256 + y)];
    index = x % 2 == 0 ? byte >> 4 : byte & 15;
  } else {
    index = s[size_t(c.pixels + (c.columns ? x * 256 + y : y * c.width + x))];
  }
  if (c.entries == 0) return NextRgb(index);
  if (c.pairs)
    return NextRgb(s[size_t(c.palette + 2 * index)], s[size_t(c.palette + 2 * index + 1)]);
  return NextRgb(s[size_t(c.palette + index)]);
}

}  // namespace galleryb

#endif
