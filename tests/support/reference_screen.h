// Straightforward per-pixel forms of the screen rules, written independently of
// core/ so that the tests and benchmarks can hold the decoder against them.
#ifndef MIRN_TESTS_REFERENCE_SCREEN_H
#define MIRN_TESTS_REFERENCE_SCREEN_H

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace ref {

constexpr int kW = 256, kH = 192, kScreen = 6912, kImage = 24694, kPixelOffset = 118;

// Thirds of 2048 bytes; inside, pixel line of the cell in steps of 256 and
// character row in steps of 32.
inline int LineStart(int y) {
  return (y / 64) * 2048 + (y % 8) * 256 + ((y % 64) / 8) * 32;
}

// Colour index of screen pixel (x, y): 0-7 normal, 8-15 bright.
inline int PixelColour(const uint8_t* screen, int x, int y) {
  const int attr = screen[6144 + (y / 8) * 32 + x / 8];
  const bool set = (screen[LineStart(y) + x / 8] >> (7 - x % 8)) & 1;
  const int colour = set ? (attr & 7) : ((attr >> 3) & 7);
  return colour + ((attr & 0x40) ? 8 : 0);
}

// The same in the second phase of FLASH: a cell with attribute bit 7 shows its
// ink where its bitmap has paper, and its paper where it has ink.
inline int SwappedPixelColour(const uint8_t* screen, int x, int y) {
  const int attr = screen[6144 + (y / 8) * 32 + x / 8];
  if (!(attr & 0x80)) return PixelColour(screen, x, y);
  const bool set = (screen[LineStart(y) + x / 8] >> (7 - x % 8)) & 1;
  const int colour = set ? ((attr >> 3) & 7) : (attr & 7);
  return colour + ((attr & 0x40) ? 8 : 0);
}

// Builds the BMP pixel area pixel by pixel: bottom row first, left pixel high.
inline void NaiveDecode(const uint8_t* screen, uint8_t* pixels, bool swapped = false) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint8_t& b = pixels[(kH - 1 - y) * 128 + x / 2];
      const int c = swapped ? SwappedPixelColour(screen, x, y) : PixelColour(screen, x, y);
      if (x % 2 == 0)
        b = uint8_t((b & 0x0F) | c << 4);
      else
        b = uint8_t((b & 0xF0) | c);
    }
  }
}

// Colour index stored in a BMP image (offset 118 pixel area) for screen pixel (x, y).
inline int ImageColour(const uint8_t* image, int x, int y) {
  const uint8_t b = image[kPixelOffset + (kH - 1 - y) * 128 + x / 2];
  return x % 2 == 0 ? b >> 4 : b & 15;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The three palettes as (red, green, blue), index 0-15.
inline Rgb PaletteColour(int palette, int index) {
  static const int kNormal[3] = {216, 191, 153};
  static const int kBright3[8] = {0, 170, 187, 204, 204, 221, 238, 255};
  const int p = (palette == 1 || palette == 2) ? palette - 1 : 2;
  const int colour = index & 7;
  int level;
  if (index < 8)
    level = kNormal[p];
  else
    level = p == 2 ? kBright3[colour] : 255;
  return Rgb{(colour & 2) ? level : 0, (colour & 4) ? level : 0, (colour & 1) ? level : 0};
}

inline std::vector<uint8_t> RandomScreen(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> s(kScreen);
  for (auto& b : s) b = uint8_t(rng());
  return s;
}

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

inline bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace ref

#endif
