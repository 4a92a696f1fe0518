// Turns the text pixel map of the program icon into a .ico file, so the icon stays
// a readable, diffable text file and the binary is only ever generated from it.
//
// The map starts with a legend: lines "C = colour", one per character used, where
// colour is one of the sixteen standard Windows colours or "transparent". Then come
// 32 rows of 32 characters, one character per pixel, top row first. Lines starting
// with '#' and blank lines are ignored anywhere.
//
// The icon holds one 32 x 32 image at 4 bits per pixel with the standard 16-colour
// table, so every version of Windows shows it the same way.
//
// Usage: make_icon INPUT.txt OUTPUT.ico
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/little_endian.h"

namespace {

constexpr int kSize = 32;
constexpr int kTransparent = -1;

// Each XOR row holds 32 pixels at 4 bits: 16 bytes, already a multiple of four.
constexpr int kXorRowBytes = kSize / 2;
// Each AND row holds 32 pixels at 1 bit: 4 bytes, already a multiple of four.
constexpr int kAndRowBytes = kSize / 8;
constexpr int kIconDirBytes = 6;
constexpr int kEntryBytes = 16;
constexpr int kInfoHeaderBytes = 40;
constexpr int kColourTableBytes = 16 * 4;
constexpr int kXorBytes = kXorRowBytes * kSize;
constexpr int kAndBytes = kAndRowBytes * kSize;
constexpr int kImageBytes = kInfoHeaderBytes + kColourTableBytes + kXorBytes + kAndBytes;
constexpr int kImageOffset = kIconDirBytes + kEntryBytes;

struct Colour {
  const char* name;
  uint8_t red, green, blue;
};

// The standard 16-colour table, in its usual order; the position is the pixel value.
constexpr std::array<Colour, 16> kColours = {{
    {"black", 0, 0, 0},
    {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},
    {"olive", 128, 128, 0},
    {"navy", 0, 0, 128},
    {"purple", 128, 0, 128},
    {"teal", 0, 128, 128},
    {"silver", 192, 192, 192},
    {"grey", 128, 128, 128},
    {"red", 255, 0, 0},
    {"lime", 0, 255, 0},
    {"yellow", 255, 255, 0},
    {"blue", 0, 0, 255},
    {"fuchsia", 255, 0, 255},
    {"aqua", 0, 255, 255},
    {"white", 255, 255, 255},
}};

// The other names the same colours often go by.
const std::map<std::string, int>& Aliases() {
  static const std::map<std::string, int> aliases = {{"gray", 8}, {"magenta", 13}, {"cyan", 14}};
  return aliases;
}

// Returns the pixel value for a colour name, kTransparent, or -2 when unknown.
int ColourIndex(const std::string& name) {
  if (name == "transparent") return kTransparent;
  for (size_t i = 0; i < kColours.size(); ++i) {
    if (name == kColours[i].name) return int(i);
  }
  const auto found = Aliases().find(name);
  return found == Aliases().end() ? -2 : found->second;
}

bool Fail(const std::string& where, int line, const std::string& message) {
  std::fprintf(stderr, "%s:%d: %s\n", where.c_str(), line, message.c_str());
  return false;
}

// Pixels are stored top row first; kTransparent marks mask pixels.
using PixelMap = std::array<std::array<int, kSize>, kSize>;

bool ParseMap(const std::string& path, std::istream& in, PixelMap* pixels) {
  std::map<char, int> legend;
  int rows = 0;
  int lineNo = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++lineNo;
    // Accept files saved with CRLF endings or with trailing blanks; a blank is
    // never a pixel character, so nothing of the picture is lost.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    if (line.empty() || line[0] == '#') continue;

    // A legend line is "C = name": a row cannot look like one, because a blank
    // is never a pixel character.
    if (line.size() >= 4 && line[1] == ' ' && line[2] == '=') {
      if (rows > 0) return Fail(path, lineNo, "legend line after the first pixel row");
      const char key = line[0];
      if (key == '#' || key == '=' || key == ' ' || key == '\t') {
        return Fail(path, lineNo, std::string("'") + key + "' cannot stand for a colour");
      }
      std::istringstream rest(line.substr(3));
      std::string name, extra;
      rest >> name;
      if (name.empty() || (rest >> extra)) {
        return Fail(path, lineNo, "expected \"C = colour\"");
      }
      const int index = ColourIndex(name);
      if (index == -2) return Fail(path, lineNo, "unknown colour \"" + name + "\"");
      if (!legend.emplace(key, index).second) {
        return Fail(path, lineNo, std::string("'") + key + "' is already in the legend");
      }
      continue;
    }

    if (rows == kSize) return Fail(path, lineNo, "more than 32 pixel rows");
    if (line.size() != size_t(kSize)) {
      return Fail(path, lineNo,
                  "pixel row has " + std::to_string(line.size()) + " characters, not 32");
    }
    for (int x = 0; x < kSize; ++x) {
      const auto found = legend.find(line[size_t(x)]);
      if (found == legend.end()) {
        return Fail(path, lineNo,
                    std::string("character '") + line[size_t(x)] + "' is not in the legend");
      }
      (*pixels)[size_t(rows)][size_t(x)] = found->second;
    }
    ++rows;
  }
  if (rows != kSize) {
    return Fail(path, lineNo, "the map has " + std::to_string(rows) + " pixel rows, not 32");
  }
  return true;
}

void Put16(std::vector<uint8_t>* out, int value) {
  out->resize(out->size() + 2);
  WriteLittleEndian16(out->data() + out->size() - 2, uint32_t(value));
}

void Put32(std::vector<uint8_t>* out, int32_t value) {
  out->resize(out->size() + 4);
  WriteLittleEndian32(out->data() + out->size() - 4, uint32_t(value));
}

std::vector<uint8_t> BuildIcon(const PixelMap& pixels) {
  std::vector<uint8_t> out;
  out.reserve(size_t(kImageOffset + kImageBytes));

  // ICONDIR: reserved, type 1 (icon), one image.
  Put16(&out, 0);
  Put16(&out, 1);
  Put16(&out, 1);

  // ICONDIRENTRY.
  out.push_back(kSize);  // width
  out.push_back(kSize);  // height
  out.push_back(16);     // colours in the table
  out.push_back(0);      // reserved
  Put16(&out, 1);        // planes
  Put16(&out, 4);        // bits per pixel
  Put32(&out, kImageBytes);
  Put32(&out, kImageOffset);

  // BITMAPINFOHEADER: the height counts the XOR bitmap and the AND mask together.
  Put32(&out, kInfoHeaderBytes);
  Put32(&out, kSize);
  Put32(&out, kSize * 2);
  Put16(&out, 1);  // planes
  Put16(&out, 4);  // bits per pixel
  Put32(&out, 0);  // BI_RGB
  Put32(&out, kXorBytes + kAndBytes);
  Put32(&out, 0);  // horizontal resolution: unused for icons
  Put32(&out, 0);  // vertical resolution
  Put32(&out, 0);  // colours used: all of them
  Put32(&out, 0);  // important colours: all of them

  // RGBQUAD table: blue, green, red, reserved.
  for (const Colour& c : kColours) {
    out.push_back(c.blue);
    out.push_back(c.green);
    out.push_back(c.red);
    out.push_back(0);
  }

  // XOR bitmap, bottom row first, the left pixel in the high nibble. Transparent
  // pixels are black here, so that screen AND 1 XOR 0 leaves the screen as it was.
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 2) {
      const int left = pixels[size_t(y)][size_t(x)];
      const int right = pixels[size_t(y)][size_t(x + 1)];
      const int hi = left == kTransparent ? 0 : left;
      const int lo = right == kTransparent ? 0 : right;
      out.push_back(uint8_t(hi << 4 | lo));
    }
  }

  // AND mask, bottom row first, the left pixel in the top bit; 1 is transparent.
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 8) {
      uint8_t b = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (pixels[size_t(y)][size_t(x + bit)] == kTransparent) b |= uint8_t(0x80 >> bit);
      }
      out.push_back(b);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon INPUT.txt OUTPUT.ico\n");
    return 1;
  }
  const std::string inputPath = argv[1];
  const std::string outputPath = argv[2];

  std::ifstream in(inputPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_icon: cannot open %s\n", inputPath.c_str());
    return 1;
  }
  PixelMap pixels{};
  if (!ParseMap(inputPath, in, &pixels)) return 1;

  const std::vector<uint8_t> icon = BuildIcon(pixels);
  // Write to a side file first, so a failed write never leaves a broken icon
  // where the resource compiler will pick it up.
  const std::string tempPath = outputPath + ".tmp";
  {
    std::ofstream out(tempPath, std::ios::binary | std::ios::trunc);
    if (!out) {
      std::fprintf(stderr, "make_icon: cannot create %s\n", tempPath.c_str());
      return 1;
    }
    out.write(reinterpret_cast<const char*>(icon.data()), std::streamsize(icon.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", tempPath.c_str());
      std::remove(tempPath.c_str());
      return 1;
    }
  }
  // std::rename does not replace an existing file on Windows, so clear the way.
  std::remove(outputPath.c_str());
  if (std::rename(tempPath.c_str(), outputPath.c_str()) != 0) {
    std::fprintf(stderr, "make_icon: cannot rename %s to %s\n", tempPath.c_str(),
                 outputPath.c_str());
    std::remove(tempPath.c_str());
    return 1;
  }
  return 0;
}
