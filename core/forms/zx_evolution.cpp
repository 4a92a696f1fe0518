// The ZX Evolution's pictures (.sxg): a header giving the size and where the
// palette and the pixels lie, then 16 or 256 colours of the picture's own.
#include <cstring>

#include "core/forms/screen_format.h"
#include "core/little_endian.h"

namespace {

constexpr uint8_t kMagic[] = {0x7F, 'S', 'X', 'G'};
constexpr uint32_t kPackingOffset = 6;
constexpr uint32_t kKindOffset = 7;
constexpr uint32_t kWidthOffset = 8;
constexpr uint32_t kHeightOffset = 10;
// Each offset word counts from the byte after it.
constexpr uint32_t kPaletteWordOffset = 12;
constexpr uint32_t kPixelWordOffset = 14;
constexpr uint32_t kHeaderBytes = 16;
constexpr uint8_t kUnpacked = 0;
constexpr uint8_t kSixteenColours = 1;
constexpr uint8_t kTwoHundredFiftySixColours = 2;
constexpr int kLargestSide = 2040;

// A palette word with bit 15 clear holds levels of 0-24 in its three 5-bit
// fields; with it set, plain 5-bit levels.
constexpr uint16_t kFiveBitLevels = 0x8000;
constexpr int kEvolutionTop = 24;
constexpr int kFiveBitTop = 31;

struct SxgLayout {
  int width, height, bitsPerPixel;
  uint32_t paletteStart, pixelStart;
};

size_t RowBytesOf(int width, int bitsPerPixel) {
  return bitsPerPixel == 4 ? size_t(width + 1) / 2 : size_t(width);
}

bool ReadLayout(const uint8_t* head, size_t headBytes, uint64_t bodyBytes, uint8_t kind,
                SxgLayout* out) {
  if (headBytes < kHeaderBytes || std::memcmp(head, kMagic, sizeof kMagic) != 0) return false;
  if (head[kPackingOffset] != kUnpacked || head[kKindOffset] != kind) return false;
  SxgLayout l;
  l.width = int(ReadLittleEndian16(head + kWidthOffset));
  l.height = int(ReadLittleEndian16(head + kHeightOffset));
  l.bitsPerPixel = kind == kSixteenColours ? 4 : 8;
  l.paletteStart = kPaletteWordOffset + 2 + ReadLittleEndian16(head + kPaletteWordOffset);
  l.pixelStart = kPixelWordOffset + 2 + ReadLittleEndian16(head + kPixelWordOffset);
  if (l.width < 1 || l.height < 1 || l.width > kLargestSide || l.height > kLargestSide)
    return false;
  if (l.paletteStart < kHeaderBytes || l.pixelStart < l.paletteStart) return false;
  if (uint64_t(l.pixelStart) + RowBytesOf(l.width, l.bitsPerPixel) * uint64_t(l.height) > bodyBytes)
    return false;
  *out = l;
  return true;
}

bool ProbeSixteen(const uint8_t* head, size_t headBytes, uint64_t bodyBytes) {
  SxgLayout l;
  return ReadLayout(head, headBytes, bodyBytes, kSixteenColours, &l);
}

bool ProbeTwoHundredFiftySix(const uint8_t* head, size_t headBytes, uint64_t bodyBytes) {
  SxgLayout l;
  return ReadLayout(head, headBytes, bodyBytes, kTwoHundredFiftySixColours, &l);
}

uint8_t Level(int v, int top) {
  if (v > top) v = top;
  return uint8_t((255 * v + top / 2) / top);
}

Rgb SxgColour(uint16_t word) {
  const int top = (word & kFiveBitLevels) ? kFiveBitTop : kEvolutionTop;
  return Rgb{Level((word >> 10) & 31, top), Level((word >> 5) & 31, top), Level(word & 31, top)};
}

// Colours the palette does not reach are black.
void RenderSxg(const uint8_t* body, size_t bodyBytes, const RenderOptions&, Picture* out) {
  SxgLayout l;
  const uint8_t kind = bodyBytes > kKindOffset ? body[kKindOffset] : 0;
  if (!ReadLayout(body, bodyBytes, bodyBytes, kind, &l)) {
    StartPicture(0, 0, 4, out);
    out->colours = 0;
    return;
  }
  SizePicture(l.width, l.height, l.bitsPerPixel, out);
  const size_t rowBytes = out->RowBytes();
  for (int y = 0; y < l.height; ++y)
    std::memcpy(out->Row(y), body + l.pixelStart + rowBytes * size_t(y), rowBytes);
  const int colours = l.bitsPerPixel == 4 ? kSpectrumColours : kMaxPictureColours;
  const uint32_t entries = (l.pixelStart - l.paletteStart) / 2;
  for (int i = 0; i < colours; ++i) {
    out->palette[i] = uint32_t(i) < entries
                          ? SxgColour(ReadLittleEndian16(body + l.paletteStart + 2 * i))
                          : Rgb{0, 0, 0};
  }
  out->colours = colours;
}

}  // namespace

// The width and height are the largest the form allows; each file gives its own.
extern const ScreenFormat kEvolution16 = {
    "ZX Evolution 16", "sxg", 0,       ProbeSixteen, false, kLargestSide, kLargestSide, 1,
    kSpectrumColours,  1,     nullptr, RenderSxg};

extern const ScreenFormat kEvolution256 = {"ZX Evolution 256",
                                                          "sxg",
                                                          0,
                                                          ProbeTwoHundredFiftySix,
                                                          false,
                                                          kLargestSide,
                                                          kLargestSide,
                                                          1,
                                                          kMaxPictureColours,
                                                          1,
                                                          nullptr,
                                                          RenderSxg};
