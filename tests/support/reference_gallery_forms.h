// Per-pixel rules for the gallery's cell, border and tricolour forms, written
// from the forms' byte layouts alone and independently of core/: each picture
// is worked out pixel by pixel, the border streams one pixel at a time.
#ifndef MIRN_TESTS_REFERENCE_GALLERY_FORMS_H
#define MIRN_TESTS_REFERENCE_GALLERY_FORMS_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/reference_screen.h"

namespace ref {

enum class Gallery {
  kMc4,         // 7680: bitmap, attributes of lines 0-3, attributes of lines 4-7
  kIfl2,        // 9216: bitmap, one attribute row per 2 lines
  kMc,          // 12288: linear bitmap, one attribute row per line
  kAttributes,  // 768: attributes over a checkerboard
  kBorderByte,  // 6913: standard screen and a border byte
  kBsc,         // 11136: standard screen and border blocks
  kBmc4,        // 11904: 8x4 screen and border blocks
  kTricolour,   // 18432: red, green and blue bitmaps
  kBsp,         // "bsp" header
};

constexpr int kBorderW = 384, kBorderH = 304, kPaperX = 64, kPaperY = 64;

struct RgbPicture {
  int width = 0, height = 0;  // 0 x 0: no picture
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline bool BitAt(const uint8_t* bitmap, int byte, int x) {
  return (bitmap[byte] >> (7 - x % 8)) & 1;
}

// The colour (0-15) an attribute gives; flash phase 1 swaps ink and paper of a
// cell whose bit 7 is set.
inline int ColourOf(int attr, bool set, int phase) {
  if (phase == 1 && (attr & 0x80)) set = !set;
  return (set ? attr & 7 : (attr >> 3) & 7) + ((attr & 0x40) ? 8 : 0);
}

// The attribute of paper pixel (x, y) of the cell forms.
inline int GalleryAttribute(Gallery g, const uint8_t* s, int x, int y) {
  switch (g) {
    case Gallery::kMc4:
    case Gallery::kBmc4:
      return s[6144 + ((y % 8) >= 4 ? 768 : 0) + (y / 8) * 32 + x / 8];
    case Gallery::kIfl2:
      return s[6144 + (y / 2) * 32 + x / 8];
    case Gallery::kMc:
      return s[6144 + y * 32 + x / 8];
    case Gallery::kAttributes:
      return s[(y / 8) * 32 + x / 8];
    default:
      return s[6144 + (y / 8) * 32 + x / 8];
  }
}

inline bool GalleryBit(Gallery g, const uint8_t* s, int x, int y) {
  if (g == Gallery::kAttributes) return (x + y) % 2 == 1;
  if (g == Gallery::kMc) return BitAt(s, y * 32 + x / 8, x);
  return BitAt(s, LineStart(y) + x / 8, x);
}

inline Rgb CellFormRgb(Gallery g, const uint8_t* s, int palette, int phase, int x, int y) {
  return PaletteColour(palette,
                       ColourOf(GalleryAttribute(g, s, x, y), GalleryBit(g, s, x, y), phase));
}

// The border block byte of canvas pixel (x, y) of .bsc and .bmc4: 24 bytes a
// line above and below the paper, 8 beside it (4 left, 4 right).
inline int BorderBlockByte(int x, int y) {
  if (y < 64) return y * 24 + x / 16;
  if (y < 256) return 64 * 24 + (y - 64) * 8 + (x < 64 ? x / 16 : 4 + (x - 320) / 16);
  return 64 * 24 + 192 * 8 + (y - 256) * 24 + x / 16;
}

inline int BorderBlockColour(const uint8_t* blocks, int x, int y) {
  const int pair = blocks[BorderBlockByte(x, y)];
  return (x / 8) % 2 == 0 ? pair & 7 : (pair >> 3) & 7;
}

inline bool InPaper(int x, int y) {
  return x >= kPaperX && x < kPaperX + kW && y >= kPaperY && y < kPaperY + kH;
}

// A border stream painted one pixel at a time over the border pixels in raster
// order; a segment is a line's border pixels on one side of the paper.
inline std::vector<int> BorderFromStream(const uint8_t* stream, size_t bytes) {
  std::vector<int> colour(size_t(kBorderW * kBorderH), 0);
  std::vector<int> order, segment;
  for (int y = 0; y < kBorderH; ++y)
    for (int x = 0; x < kBorderW; ++x)
      if (!InPaper(x, y)) {
        order.push_back(y * kBorderW + x);
        segment.push_back(y * 2 + (x >= kPaperX + kW && y >= kPaperY && y < kPaperY + kH ? 1 : 0));
      }
  size_t p = 0, i = 0;
  while (p < order.size() && i < bytes) {
    const int code = stream[i++];
    const int n = code >> 3;
    long run;
    if (n == 0) {
      run = 1L << 20;
    } else if (n == 1) {
      run = i < bytes ? 2L * stream[i++] : 0;
    } else if (n == 2) {
      run = 24;
    } else {
      run = 2L * (n + 13);
    }
    const int seg = segment[p];
    for (; run > 0 && p < order.size() && segment[p] == seg; --run, ++p)
      colour[size_t(order[p])] = code & 7;
  }
  return colour;
}

inline uint32_t Le16(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// The layout a .bsp body's header gives, or false when it gives none that fits.
struct BspParts {
  bool two, border;
  uint32_t screen[2];
  uint32_t streamFrom[2], streamTo[2];
};

inline bool BspPartsOf(const uint8_t* s, size_t size, BspParts* parts) {
  if (size < 4 || std::memcmp(s, "bsp", 3) != 0 || size > 65536) return false;
  BspParts p = {(s[3] & 0x80) != 0, (s[3] & 0x40) != 0, {70, 6982}, {0, 0}, {0, 0}};
  if (!p.two && !p.border && size != 6982) return false;
  if (p.two && !p.border && size != 13894) return false;
  if (!p.two && p.border) {
    if (size <= 6982) return false;
    p.streamFrom[0] = 6982, p.streamTo[0] = uint32_t(size);
  }
  if (p.two && p.border) {
    if (size < 13896) return false;
    const uint32_t second = Le16(s + 70);
    if (second < 13896 || second > size) return false;
    p.screen[0] = 72, p.screen[1] = 6984;
    p.streamFrom[0] = 13896, p.streamTo[0] = second;
    p.streamFrom[1] = second, p.streamTo[1] = uint32_t(size);
  }
  *parts = p;
  return true;
}

inline Rgb Mean(Rgb a, Rgb b) {
  return Rgb{(a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2};
}

// One frame of a .bsp: frame 0 or 1.
inline RgbPicture BspFrame(const uint8_t* s, const BspParts& p, int frame, int palette, int phase) {
  RgbPicture out;
  out.width = p.border ? kBorderW : kW;
  out.height = p.border ? kBorderH : kH;
  const int dx = p.border ? kPaperX : 0, dy = p.border ? kPaperY : 0;
  std::vector<int> border;
  if (p.border)
    border = BorderFromStream(s + p.streamFrom[frame], p.streamTo[frame] - p.streamFrom[frame]);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      if (p.border && !InPaper(x, y)) {
        out.pixels.push_back(PaletteColour(palette, border[size_t(y * kBorderW + x)]));
      } else {
        out.pixels.push_back(
            CellFormRgb(Gallery::kBorderByte, s + p.screen[frame], palette, phase, x - dx, y - dy));
      }
    }
  return out;
}

// The picture of a body of a gallery form: frame -1 the blend of a form shown
// in turn (or its only frame), 0-2 one frame of it; 0 x 0 when the body is not
// of the form.
inline RgbPicture GalleryPicture(Gallery g, const uint8_t* s, size_t size, int palette, int phase,
                                 int frame = -1) {
  RgbPicture out;
  if (g == Gallery::kBsp) {
    BspParts p;
    if (!BspPartsOf(s, size, &p)) return out;
    if (!p.two) return BspFrame(s, p, 0, palette, phase);
    if (frame == 0 || frame == 1) return BspFrame(s, p, frame, palette, 0);
    const RgbPicture a = BspFrame(s, p, 0, palette, 0), b = BspFrame(s, p, 1, palette, 0);
    out = a;
    for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = Mean(a.pixels[i], b.pixels[i]);
    return out;
  }
  const bool bordered = g == Gallery::kBsc || g == Gallery::kBmc4;
  out.width = bordered ? kBorderW : kW;
  out.height = bordered ? kBorderH : kH;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      if (g == Gallery::kTricolour) {
        // Each frame alone: its component where its bit is set; together the
        // bright colour of the components set, black for none.
        int colour = 0;
        const int bits[3] = {2, 4, 1};  // red, green, blue in Spectrum colour bits
        for (int k = 0; k < 3; ++k)
          if ((frame < 0 || frame == k) && BitAt(s + k * 6144, LineStart(y) + x / 8, x))
            colour |= bits[k];
        out.pixels.push_back(PaletteColour(palette, 8 + colour));
      } else if (bordered && !InPaper(x, y)) {
        const int at = g == Gallery::kBsc ? 6912 : 7680;
        out.pixels.push_back(PaletteColour(palette, BorderBlockColour(s + at, x, y)));
      } else {
        const int dx = bordered ? kPaperX : 0, dy = bordered ? kPaperY : 0;
        out.pixels.push_back(CellFormRgb(g, s, palette, phase, x - dx, y - dy));
      }
    }
  return out;
}

// The smallest rectangle around the paper pixels whose attribute flashes, in
// picture pixels; found false when none does.
struct FlashBox {
  bool found;
  int left, top, right, bottom;
};

inline FlashBox GalleryFlashBox(Gallery g, const uint8_t* s, int dx, int dy) {
  FlashBox box = {false, 0, 0, 0, 0};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (!(GalleryAttribute(g, s, x, y) & 0x80)) continue;
      if (!box.found) box = {true, x + dx, y + dy, x + dx + 1, y + dy + 1};
      if (x + dx < box.left) box.left = x + dx;
      if (y + dy < box.top) box.top = y + dy;
      if (x + dx + 1 > box.right) box.right = x + dx + 1;
      if (y + dy + 1 > box.bottom) box.bottom = y + dy + 1;
    }
  return box;
}

}  // namespace ref

#endif
