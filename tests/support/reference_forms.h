// Straightforward per-pixel forms of the rules for every screen form the
// converter reads, written independently of core/: each pixel's colour comes
// straight from the bytes, with no tables shared with the decoders.
#ifndef MIRN_TESTS_REFERENCE_FORMS_H
#define MIRN_TESTS_REFERENCE_FORMS_H

#include <cstdint>
#include <vector>

#include "tests/support/reference_screen.h"

namespace ref {

constexpr int kBitmap = 6144, kUlaPlus = 6976, kHiColour = 12288, kHiRes = 12289,
              kGiga = 13824;

enum class Kind { kStandard, kBitmapOnly, kUlaPlus, kHiColour, kHiRes, kGiga };

inline int WidthOf(Kind kind) {
  return kind == Kind::kHiRes ? 2 * kW : kW;
}

inline bool Bit(uint8_t byte, int x) {
  return (byte >> (7 - x % 8)) & 1;
}

// The Spectrum colour (0-15) of a pixel whose bitmap bit is set or clear under
// an attribute, in a flash phase: phase 1 swaps ink and paper of flash cells.
inline int CellColour(int attr, bool set, int phase) {
  if (phase == 1 && (attr & 0x80)) set = !set;
  return (set ? (attr & 7) : ((attr >> 3) & 7)) + ((attr & 0x40) ? 8 : 0);
}

// The ULAplus levels as its definition tabulates them: 3 bits to 8, and the
// 2-bit blue through 000, 011, 101, 111.
inline Rgb UlaPlusRgb(uint8_t entry) {
  static const int kThree[8] = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};
  static const int kTwo[4] = {0x00, 0x6D, 0xB6, 0xFF};
  return Rgb{kThree[(entry >> 2) & 7], kThree[entry >> 5], kTwo[entry & 3]};
}

inline Rgb StandardRgb(const uint8_t* s, int palette, int phase, int x, int y) {
  const int attr = s[6144 + (y / 8) * 32 + x / 8];
  return PaletteColour(palette, CellColour(attr, Bit(s[LineStart(y) + x / 8], x), phase));
}

// The colour of pixel (x, y) of the screen bytes of a kind.
inline Rgb FormRgb(Kind kind, const uint8_t* s, int palette, int phase, int x, int y) {
  switch (kind) {
    case Kind::kStandard: return StandardRgb(s, palette, phase, x, y);
    case Kind::kBitmapOnly:
      return PaletteColour(palette, Bit(s[LineStart(y) + x / 8], x) ? 0 : 7);
    case Kind::kHiColour: {
      const int attr = s[kBitmap + LineStart(y) + x / 8];
      return PaletteColour(palette, CellColour(attr, Bit(s[LineStart(y) + x / 8], x), phase));
    }
    case Kind::kHiRes: {
      const int column = x / 8;
      const uint8_t* bitmap = column % 2 == 0 ? s : s + kBitmap;
      const int ink = (s[kHiRes - 1] >> 3) & 7;
      const bool set = Bit(bitmap[LineStart(y) + column / 2], x);
      return PaletteColour(palette, 8 + (set ? ink : 7 - ink));
    }
    case Kind::kUlaPlus: {
      const int attr = s[6144 + (y / 8) * 32 + x / 8];
      const int group = ((attr & 0x80) ? 2 : 0) + ((attr & 0x40) ? 1 : 0);
      const bool set = Bit(s[LineStart(y) + x / 8], x);
      const int entry = group * 16 + (set ? (attr & 7) : 8 + ((attr >> 3) & 7));
      return UlaPlusRgb(s[kScreen + entry]);
    }
    case Kind::kGiga: {
      const Rgb a = StandardRgb(s, palette, 0, x, y);
      const Rgb b = StandardRgb(s + kScreen, palette, 0, x, y);
      // The mean, with halves rounded up.
      return Rgb{(a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2};
    }
  }
  return Rgb{-1, -1, -1};
}

inline int BytesOf(Kind kind) {
  switch (kind) {
    case Kind::kStandard: return kScreen;
    case Kind::kBitmapOnly: return kBitmap;
    case Kind::kUlaPlus: return kUlaPlus;
    case Kind::kHiColour: return kHiColour;
    case Kind::kHiRes: return kHiRes;
    case Kind::kGiga: return kGiga;
  }
  return 0;
}

// Random bytes of a kind: every attribute value, flash included, turns up.
inline std::vector<uint8_t> RandomBody(Kind kind, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> s(size_t(BytesOf(kind)));
  for (auto& b : s) b = uint8_t(rng());
  return s;
}

// A Hobeta file: 17 header bytes with the body length at 11 and 13.
inline std::vector<uint8_t> Hobeta(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f(17, ' ');
  f[8] = 'C';
  const int n = int(body.size());
  f[11] = uint8_t(n), f[12] = uint8_t(n >> 8), f[13] = uint8_t(n), f[14] = uint8_t(n >> 8);
  f[15] = f[16] = 0;
  f.reserve(f.size() + body.size());
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// A +3DOS file: "PLUS3DOS", 0x1A, issue 1, version 0, the whole file's length,
// a CODE header, and the checksum of the first 127 bytes in byte 127.
inline std::vector<uint8_t> Plus3Dos(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f(128, 0);
  const char* sig = "PLUS3DOS\x1A";
  for (int i = 0; i < 9; ++i) f[size_t(i)] = uint8_t(sig[i]);
  f[9] = 1;
  const uint32_t total = uint32_t(128 + body.size());
  for (int i = 0; i < 4; ++i) f[size_t(11 + i)] = uint8_t(total >> (8 * i));
  f[15] = 3;  // CODE
  f[16] = uint8_t(body.size()), f[17] = uint8_t(body.size() >> 8);
  f[18] = 0x00, f[19] = 0x40;  // loaded at 16384
  int sum = 0;
  for (int i = 0; i < 127; ++i) sum += f[size_t(i)];
  f[127] = uint8_t(sum);
  f.reserve(f.size() + body.size());
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

}  // namespace ref

#endif
