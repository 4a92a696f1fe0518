// Writes the project's own sample screens: a test card, raw and Hobeta-wrapped.
//
// The top two thirds hold every ink, paper and bright combination: character row
// r has paper r % 8, bright from row 8 on, and ink (column % 8). Each cell holds a
// triangle whose line k has its k + 1 leftmost pixels set, so a wrong line order
// breaks the triangles and a wrong nibble order makes their edge jagged. The
// bottom third holds a staircase diagonal, one step per pixel line across all 64
// lines, on alternating normal and bright paper rows: a wrong line interleave
// scatters it, a wrong attribute row shows as bands out of step with the text rows.
//
// Usage: make_samples OUTPUT_DIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kBytes = 6912;
constexpr int kAttributes = 6144;

int LineOffset(int y) {
  return ((y & 0xC0) << 5) + ((y & 0x07) << 8) + ((y & 0x38) << 2);
}

std::vector<uint8_t> MakeTestCard() {
  std::vector<uint8_t> s(kBytes, 0);
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 32; ++col) {
      uint8_t attr;
      if (row < 16) {
        attr = uint8_t((col % 8) | (row % 8) << 3 | (row >= 8 ? 0x40 : 0));
      } else {
        // Blue ink on white paper, bright on odd rows; the last column flashes,
        // which the viewer must ignore.
        attr = uint8_t(1 | 7 << 3 | (row % 2 ? 0x40 : 0) | (col == 31 ? 0x80 : 0));
      }
      s[kAttributes + row * 32 + col] = attr;
    }
  }
  for (int y = 0; y < 192; ++y) {
    for (int c = 0; c < 32; ++c) {
      uint8_t b = 0;
      if (y < 128) {
        b = uint8_t(0xFF << (7 - (y & 7)));
      } else {
        const int x0 = (y - 128) * 4;  // four pixels per line: 64 lines span 256
        for (int bit = 0; bit < 8; ++bit) {
          const int x = c * 8 + bit;
          if (x >= x0 && x < x0 + 4) b |= uint8_t(0x80 >> bit);
        }
      }
      s[LineOffset(y) + c] = b;
    }
  }
  return s;
}

// The Hobeta header: 8-character name, type letter, start address, the body
// length, the length again, and a checksum of the first 15 bytes.
std::vector<uint8_t> WrapHobeta(const std::vector<uint8_t>& body, const char* name) {
  std::vector<uint8_t> h(17, ' ');
  for (int i = 0; i < 8 && name[i]; ++i) h[i] = uint8_t(name[i]);
  h[8] = 'C';
  h[9] = 0x00;  // start address 16384, the display file
  h[10] = 0x40;
  h[11] = kBytes & 0xFF;
  h[12] = kBytes >> 8;
  h[13] = kBytes & 0xFF;
  h[14] = kBytes >> 8;
  unsigned sum = 0;
  for (int i = 0; i < 15; ++i) sum += h[i] * 257u + unsigned(i);
  h[15] = uint8_t(sum & 0xFF);
  h[16] = uint8_t(sum >> 8);
  h.reserve(h.size() + body.size());
  h.insert(h.end(), body.begin(), body.end());
  return h;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<uint8_t> card = MakeTestCard();
  if (!WriteFile(dir + "/testcard.scr", card) ||
      !WriteFile(dir + "/testcard.$c", WrapHobeta(card, "testcard"))) {
    std::perror("make_samples");
    return 1;
  }
  return 0;
}
