// The ZX Spectrum Next's pictures (.nxi, .sl2): a byte a pixel (or a nibble) in
// colours of the machine's own, with the default palette or one of 256 or 16
// entries in the file. Each size is its own layout.
#include <cstring>

#include "core/forms/screen_format.h"

namespace {

constexpr int kPaletteEntries = 256;
constexpr int kNibbleEntries = 16;
// Both layouts read by columns have 320 byte columns: 20 whole bands.
constexpr size_t kColumnBand = 16;

// Where the pixels lie and how, and the palette the file carries, if any.
struct NextLayout {
  int width, height, bitsPerPixel;
  bool byColumns;  // pixel (x, y) at x * 256 + y rather than row by row
  uint32_t pixelOffset;
  uint32_t paletteOffset;
  int paletteEntries;  // 0: the default palette, entry i the colour byte i
  bool ninthBit;       // the palette's entries are pairs of bytes
};

constexpr uint32_t kRowsBytes = 256 * 192;
constexpr uint32_t kColumnsBytes = 320 * 256;
constexpr uint32_t kNibbleColumnsBytes = 640 * 256 / 2;

// The 640-column mode's pixels are half as wide as they are tall, so each of
// its 256 lines is shown twice to keep the picture's shape.
constexpr int LineRepeatOf(const NextLayout& l) {
  return l.width == 640 ? 2 : 1;
}

constexpr uint32_t PaletteBytes(int entries, bool ninthBit) {
  return uint32_t(entries) * (ninthBit ? 2 : 1);
}

constexpr NextLayout kLayouts[] = {
    {256, 192, 8, false, 0, 0, 0, false},
    {256, 192, 8, false, PaletteBytes(kPaletteEntries, true), 0, kPaletteEntries, true},
    {256, 192, 8, false, 0, kRowsBytes, kPaletteEntries, false},
    {256, 192, 8, false, 0, kRowsBytes, kPaletteEntries, true},
    {320, 256, 8, true, 0, 0, 0, false},
    {320, 256, 8, true, 0, kColumnsBytes, kPaletteEntries, false},
    {320, 256, 8, true, 0, kColumnsBytes, kPaletteEntries, true},
    {640, 256, 4, true, 0, kNibbleColumnsBytes, kNibbleEntries, false},
    {640, 256, 4, true, 0, kNibbleColumnsBytes, kNibbleEntries, true},
};

constexpr uint32_t BytesOf(const NextLayout& l) {
  return uint32_t(l.width) * uint32_t(l.height) * uint32_t(l.bitsPerPixel) / 8 +
         PaletteBytes(l.paletteEntries, l.ninthBit);
}

// 3-bit levels spread over 0-255.
uint8_t Level(int v) {
  return uint8_t((255 * v + 3) / 7);
}

// RRRGGGBB; blue's missing third bit comes from the second byte of a pair, or
// alone is set when either blue bit is.
Rgb NextColour(uint8_t colour, int blueLowBit) {
  const int blue = (colour & 3) << 1 | blueLowBit;
  return Rgb{Level(colour >> 5), Level((colour >> 2) & 7), Level(blue)};
}

Rgb DefaultColour(uint8_t colour) {
  return NextColour(colour, (colour & 3) != 0 ? 1 : 0);
}

constexpr int kPaletteFirst = 1;  // the one layout of .nxi alone

void RenderLayout(const NextLayout& l, const uint8_t* body, Picture* out) {
  SizePicture(l.width, l.height, l.bitsPerPixel, out);
  const uint8_t* pixels = body + l.pixelOffset;
  const size_t rowBytes = out->RowBytes();
  if (!l.byColumns) {
    for (int y = 0; y < l.height; ++y)
      std::memcpy(out->Row(y), pixels + rowBytes * size_t(y), rowBytes);
  } else {
    // Each byte column (a pixel, or a nibble pair) is 256 bytes; a band of
    // them at a time, so that both the columns read and the rows written stay
    // in the cache.
    uint8_t* rows = out->Row(0);
    for (size_t band = 0; band < rowBytes; band += kColumnBand)
      for (size_t y = 0; y < size_t(l.height); ++y)
        for (size_t i = band; i < band + kColumnBand; ++i)
          rows[y * rowBytes + i] = pixels[i * 256 + y];
  }
  const int colours = l.bitsPerPixel == 4 ? kNibbleEntries : kPaletteEntries;
  for (int i = 0; i < colours; ++i) {
    if (l.paletteEntries == 0) {
      out->palette[i] = DefaultColour(uint8_t(i));
    } else if (l.ninthBit) {
      const uint8_t* pair = body + l.paletteOffset + 2 * i;
      out->palette[i] = NextColour(pair[0], pair[1] & 1);
    } else {
      out->palette[i] = DefaultColour(body[l.paletteOffset + uint32_t(i)]);
    }
  }
  out->colours = colours;
}

// The size tells the layout, but for the palette's place at 49664 bytes.
void RenderNxi(const uint8_t* body, size_t bodyBytes, const RenderOptions&, Picture* out) {
  RenderLayout(kLayouts[bodyBytes == BytesOf(kLayouts[0]) ? 0 : kPaletteFirst], body, out);
}

void RenderSl2(const uint8_t* body, size_t bodyBytes, const RenderOptions&, Picture* out) {
  for (int i = 0; i < int(sizeof kLayouts / sizeof kLayouts[0]); ++i) {
    if (i != kPaletteFirst && BytesOf(kLayouts[i]) == bodyBytes) {
      RenderLayout(kLayouts[i], body, out);
      return;
    }
  }
  StartPicture(0, 0, 8, out);
  out->colours = 0;
}

}  // namespace

// Every size of these is told by its extension too: 49152 bytes is also a
// 48K machine's memory.
#define MIRN_NEXT_FORM(form, name, extensions, layout)                       \
  extern const ScreenFormat form = {                                         \
      name,                                                                  \
      extensions,                                                            \
      BytesOf(kLayouts[layout]),                                             \
      nullptr,                                                               \
      true,                                                                  \
      kLayouts[layout].width,                                                \
      kLayouts[layout].height,                                               \
      LineRepeatOf(kLayouts[layout]),                                        \
      kLayouts[layout].bitsPerPixel == 4 ? kNibbleEntries : kPaletteEntries, \
      1,                                                                     \
      nullptr,                                                               \
      layout == 0 || layout == kPaletteFirst ? RenderNxi : RenderSl2};
MIRN_NEXT_FORM(kNextImage, "Next image", "nxi;sl2", 0)
MIRN_NEXT_FORM(kNextImagePalette, "Next image+palette", "nxi", 1)
MIRN_NEXT_FORM(kLayer2Palette, "Layer 2+palette", "sl2", 2)
MIRN_NEXT_FORM(kLayer2NinePalette, "Layer 2+9-bit pal", "sl2", 3)
MIRN_NEXT_FORM(kLayer2Wide, "Layer 2 320x256", "sl2", 4)
MIRN_NEXT_FORM(kLayer2WidePalette, "Layer 2 320+pal", "sl2", 5)
MIRN_NEXT_FORM(kLayer2Wide9Bit, "Layer 2 320+9-bit", "sl2", 6)
MIRN_NEXT_FORM(kLayer2Nibbles, "Layer 2 640x256", "sl2", 7)
MIRN_NEXT_FORM(kLayer2Nibbles9Bit, "Layer 2 640+9-bit", "sl2", 8)
#undef MIRN_NEXT_FORM
