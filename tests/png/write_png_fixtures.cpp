// Writes PNG files of the encoder into a folder, each beside the pixels it should
// hold (raw 8-bit red, green, blue, rows from the top), for a reader outside Wine.
// Usage: write_png_fixtures FOLDER
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/palettes.h"
#include "core/screen_image.h"
#include "shell/png_image.h"
#include "tests/support/reference_screen.h"

namespace {

std::vector<uint8_t> ReferencePixels(const std::vector<uint8_t>& screen, int palette) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(ref::kW) * ref::kH * 3);
  for (int y = 0; y < ref::kH; ++y) {
    for (int x = 0; x < ref::kW; ++x) {
      const ref::Rgb c = ref::PaletteColour(palette, ref::PixelColour(screen.data(), x, y));
      rgb.insert(rgb.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    }
  }
  return rgb;
}

bool WriteScreen(const std::string& folder, const std::string& name,
                 const std::vector<uint8_t>& screen) {
  if (screen.size() != size_t(kScreenBytes)) {
    std::fprintf(stderr, "%s: not a screen\n", name.c_str());
    return false;
  }
  ScreenData data;
  std::memcpy(data.bytes, screen.data(), kScreenBytes);
  static ScreenImage image;
  DecodeScreenInto(&data, &image);
  bool ok = true;
  for (int palette = 1; palette <= kPaletteCount; ++palette) {
    ApplyPaletteTo(&image, palette);
    const std::string base = folder + "\\" + name + " (palette " + std::to_string(palette) + ")";
    void* bytes = nullptr;
    DWORD size = 0;
    if (!EncodeImagePng(image.bytes, &bytes, &size)) {
      std::fprintf(stderr, "%s.png: not encoded\n", base.c_str());
      ok = false;
      continue;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    ok = ref::WriteWholeFile(base + ".png", std::vector<uint8_t>(begin, begin + size)) && ok;
    FreePngBytes(bytes);
    ok = ref::WriteWholeFile(base + ".rgb", ReferencePixels(screen, palette)) && ok;
    std::printf("%s.png: %lu bytes\n", base.c_str(), static_cast<unsigned long>(size));
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_png_fixtures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = WriteScreen(folder, "Test card [side A] & co. v1.2",
                        ref::ReadWholeFile(MIRN_SOURCE_DIR "/samples/testcard.scr"));
  ok = WriteScreen(folder, "noise + more.v2 [seed 7]", ref::RandomScreen(7)) && ok;
  return ok ? 0 : 1;
}
