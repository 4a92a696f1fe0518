// Decoders from each screen kind to an indexed picture. The standard screen and
// the bitmap-only form go through the viewer's own DecodeScreenInto, so the
// converter and the viewer cannot disagree on a pixel.
#include "core/screen_render.h"

#include <cstring>

#include "core/palettes.h"

namespace {

constexpr uint8_t kBrightBit = 0x40;
// Ink 0 on paper 7, not bright: what a bitmap without attributes is shown in.
constexpr uint8_t kBitmapOnlyAttribute = 0x38;
constexpr int kTimexHiResColourShift = 3;

// In phase 1 a flash cell shows its paper where the bitmap has ink.
uint8_t AttributeInPhase(uint8_t a, int flashPhase) {
  if (flashPhase == 0 || !(a & kFlashBit)) return a;
  return uint8_t((a & (kFlashBit | kBrightBit)) | (a & 7) << 3 | ((a >> 3) & 7));
}

void SetSpectrumPalette(int selection, Picture* out) {
  const uint8_t* quads = kPaletteTables[PaletteIndexOf(selection)];
  for (int i = 0; i < kSpectrumColours; ++i)
    out->palette[i] = Rgb{quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]};
  out->colours = kSpectrumColours;
}

void StartPicture(int width, int bitsPerPixel, Picture* out) {
  out->width = width;
  out->height = kScreenHeight;
  out->bitsPerPixel = bitsPerPixel;
  out->pixels.resize(out->RowBytes() * size_t(out->height));
}

// The viewer's decoder writes rows from the bottom; the picture wants them from the top.
void RenderDisplayFile(const ScreenData& data, int selection, Picture* out,
                       FlashPhase phase = FlashPhase::kStill) {
  ScreenImage image;
  DecodeScreenInto(&data, &image, phase);
  StartPicture(kScreenWidth, 4, out);
  for (int y = 0; y < kScreenHeight; ++y)
    std::memcpy(out->pixels.data() + kImageRowBytes * y,
                image.bytes + kPixelOffset + kImageRowBytes * (kScreenHeight - 1 - y),
                kImageRowBytes);
  SetSpectrumPalette(selection, out);
}

void RenderStandard(const uint8_t* body, int selection, int flashPhase, Picture* out) {
  ScreenData data;
  std::memcpy(data.bytes, body, kScreenBytes);
  RenderDisplayFile(data, selection, out, flashPhase ? FlashPhase::kSwapped : FlashPhase::kStill);
}

void RenderBitmapOnly(const uint8_t* body, int selection, Picture* out) {
  ScreenData data;
  std::memcpy(data.bytes, body, kBitmapBytes);
  std::memset(data.bytes + kBitmapBytes, kBitmapOnlyAttribute, kAttributeBytes);
  RenderDisplayFile(data, selection, out);
}

// Four output bytes of 4-bit pixels for eight bitmap bits, the most significant leftmost.
void WriteEightPixels(uint8_t bits, int ink, int paper, uint8_t* out) {
  for (int k = 0; k < 4; ++k) {
    const int left = (bits & (0x80 >> (2 * k))) ? ink : paper;
    const int right = (bits & (0x40 >> (2 * k))) ? ink : paper;
    out[k] = uint8_t(left << 4 | right);
  }
}

void RenderTimexHiColour(const uint8_t* body, int selection, int flashPhase, Picture* out) {
  StartPicture(kScreenWidth, 4, out);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = body + ScreenLineOffset(y);
    const uint8_t* attributes = body + kBitmapBytes + ScreenLineOffset(y);
    uint8_t* row = out->pixels.data() + kImageRowBytes * y;
    for (int c = 0; c < kScreenWidth / 8; ++c) {
      const uint8_t a = AttributeInPhase(attributes[c], flashPhase);
      const int bright = (a & kBrightBit) ? 8 : 0;
      WriteEightPixels(line[c], (a & 7) + bright, ((a >> 3) & 7) + bright, row + 4 * c);
    }
  }
  SetSpectrumPalette(selection, out);
}

void RenderTimexHiRes(const uint8_t* body, int selection, Picture* out) {
  StartPicture(kHiResWidth, 4, out);
  const int ink = (body[kTimexHiResBytes - 1] >> kTimexHiResColourShift) & 7;
  const int paper = 7 - ink;
  for (int y = 0; y < kScreenHeight; ++y) {
    uint8_t* row = out->pixels.data() + out->RowBytes() * y;
    for (int c = 0; c < kHiResWidth / 8; ++c) {
      const uint8_t* bitmap = (c % 2 == 0) ? body : body + kBitmapBytes;
      WriteEightPixels(bitmap[ScreenLineOffset(y) + c / 2], ink + 8, paper + 8, row + 4 * c);
    }
  }
  SetSpectrumPalette(selection, out);
}

// Palette group FLASH * 2 + BRIGHT: ink is entry group * 16 + INK, paper
// group * 16 + 8 + PAPER.
void RenderUlaPlus(const uint8_t* body, Picture* out) {
  StartPicture(kScreenWidth, 8, out);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = body + ScreenLineOffset(y);
    const uint8_t* cells = body + kBitmapBytes + (y >> 3) * kAttributeRowBytes;
    uint8_t* row = out->pixels.data() + kScreenWidth * y;
    for (int c = 0; c < kScreenWidth / 8; ++c) {
      const uint8_t a = cells[c];
      const int group = (a >> 6) * 16;
      const uint8_t ink = uint8_t(group + (a & 7));
      const uint8_t paper = uint8_t(group + 8 + ((a >> 3) & 7));
      for (int i = 0; i < 8; ++i) row[8 * c + i] = (line[c] & (0x80 >> i)) ? ink : paper;
    }
  }
  for (int i = 0; i < kUlaPlusColours; ++i) out->palette[i] = UlaPlusColour(body[kScreenBytes + i]);
  out->colours = kUlaPlusColours;
}

// The two screens' colours a and b become entry a * 16 + b, whose colour is the
// mean of theirs, rounded half up.
void RenderGigascreen(const uint8_t* body, int selection, Picture* out) {
  Picture first, second;
  RenderStandard(body, selection, 0, &first);
  RenderStandard(body + kScreenBytes, selection, 0, &second);
  StartPicture(kScreenWidth, 8, out);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* a = first.Row(y);
    const uint8_t* b = second.Row(y);
    uint8_t* row = out->pixels.data() + kScreenWidth * y;
    for (int x = 0; x < kScreenWidth / 2; ++x) {
      row[2 * x] = uint8_t((a[x] >> 4) * kSpectrumColours + (b[x] >> 4));
      row[2 * x + 1] = uint8_t((a[x] & 15) * kSpectrumColours + (b[x] & 15));
    }
  }
  for (int i = 0; i < kSpectrumColours; ++i) {
    for (int j = 0; j < kSpectrumColours; ++j) {
      const Rgb p = first.palette[i], q = first.palette[j];
      out->palette[i * kSpectrumColours + j] = Rgb{
          uint8_t((p.r + q.r + 1) / 2), uint8_t((p.g + q.g + 1) / 2), uint8_t((p.b + q.b + 1) / 2)};
    }
  }
  out->colours = kGigascreenColours;
}

// The ULAplus definition widens a 3-bit level to 8 bits by repeating its bits
// (abc -> abcabcab); the 2-bit blue first becomes 3 bits with the OR of its two
// bits as the lowest, so that 00, 01, 10, 11 give 000, 011, 101, 111.
uint8_t WidenThreeBits(int v) {
  return uint8_t(v << 5 | v << 2 | v >> 1);
}

}  // namespace

Rgb UlaPlusColour(uint8_t entry) {
  const int g = entry >> 5;
  const int r = (entry >> 2) & 7;
  const int b2 = entry & 3;
  const int b = b2 << 1 | (b2 != 0 ? 1 : 0);
  return Rgb{WidenThreeBits(r), WidenThreeBits(g), WidenThreeBits(b)};
}

int PictureIndexAt(const Picture& picture, int x, int y) {
  const uint8_t* row = picture.Row(y);
  if (picture.bitsPerPixel == 8) return row[x];
  return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 15;
}

bool HasFlashCells(const uint8_t* body, ScreenKind kind) {
  uint32_t first, end;
  if (kind == ScreenKind::kStandard) {
    first = kBitmapBytes;
    end = kScreenBytes;
  } else if (kind == ScreenKind::kTimexHiColour) {
    first = kBitmapBytes;
    end = kTimexHiColourBytes;
  } else {
    return false;
  }
  for (uint32_t i = first; i < end; ++i)
    if (body[i] & kFlashBit) return true;
  return false;
}

void RenderScreen(const uint8_t* body, ScreenKind kind, int palette, int flashPhase, Picture* out) {
  switch (kind) {
    case ScreenKind::kStandard:
      RenderStandard(body, palette, flashPhase, out);
      return;
    case ScreenKind::kBitmapOnly:
      RenderBitmapOnly(body, palette, out);
      return;
    case ScreenKind::kUlaPlus:
      RenderUlaPlus(body, out);
      return;
    case ScreenKind::kTimexHiColour:
      RenderTimexHiColour(body, palette, flashPhase, out);
      return;
    case ScreenKind::kTimexHiRes:
      RenderTimexHiRes(body, palette, out);
      return;
    case ScreenKind::kGigascreen:
      RenderGigascreen(body, palette, out);
      return;
  }
}

void ScalePicture(const Picture& in, int scale, Picture* out) {
  out->width = in.width * scale;
  out->height = in.height * scale;
  out->bitsPerPixel = in.bitsPerPixel;
  out->colours = in.colours;
  std::memcpy(out->palette, in.palette, sizeof in.palette);
  const size_t rowBytes = out->RowBytes();
  out->pixels.assign(rowBytes * size_t(out->height), 0);
  for (int y = 0; y < in.height; ++y) {
    uint8_t* row = out->pixels.data() + rowBytes * size_t(y) * size_t(scale);
    if (in.bitsPerPixel == 8) {
      const uint8_t* src = in.Row(y);
      for (int x = 0; x < in.width; ++x) std::memset(row + x * scale, src[x], size_t(scale));
    } else {
      for (int x = 0; x < out->width; ++x) {
        const int index = PictureIndexAt(in, x / scale, y);
        row[x / 2] |= uint8_t((x % 2 == 0) ? index << 4 : index);
      }
    }
    for (int k = 1; k < scale; ++k) std::memcpy(row + rowBytes * size_t(k), row, rowBytes);
  }
}
