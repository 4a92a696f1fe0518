// Writes the files that GNOME's thumbnail factory is asked for in the factory
// check (factory_check.sh), each with what its thumbnails must be: a list,
// fixtures.tsv, of name, MIME type, and at 128 and at 256 the width, height
// (0 for no thumbnail) and whether the pixels must match exactly, then the
// fixture's number; and expected/NUMBER-SIDE.rgb, the pixels worked out by the
// reference rules (red, green, blue a pixel, rows from the top).
//   write_factory_fixtures FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"
#include "tests/support/more_container_fixtures.h"
#include "tests/support/reference_forms.h"
#include "tests/support/reference_thumbnail.h"
#include "tests/support/viewer_forms_reference.h"

namespace {

using vref::Form;

struct Fixture {
  std::string name;
  Bytes file;
  const char* type;  // as GIO must report it
  bool drawn;        // false: no thumbnail at all
  Form form;
  Bytes shown;  // the body of the screen its thumbnails show
};

std::vector<Fixture> Fixtures() {
  const Bytes screen = ref::RandomScreen(501), hobeta = ref::RandomScreen(502);
  const Bytes hiRes = ref::RandomBody(ref::Kind::kHiRes, 503);
  Bytes screensaver = ref::RandomScreen(504);
  screensaver[0] = 'M';
  screensaver[1] = 'Z';
  Bytes brokenTape =
      MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(45)});
  brokenTape.resize(brokenTape.size() - 2000);
  const char* kScreen = "image/x-zx-spectrum-screen";
  return {
      {"Manic Miner [v1.1] (1983).final.scr", screen, kScreen, true, Form::kStandard, screen},
      {"Lyra II & co. [v1.2].$c", ref::Hobeta(hobeta), kScreen, true, Form::kStandard, hobeta},
      {"Elite (1985)(Firebird).hi-res.scr", hiRes, kScreen, true, Form::kHiRes, hiRes},
      {"Two Screens (1985).tap",
       MakeTap({MakeTapeHeader(kTapeProgram, "Loader", 40, 10), MakeFillerBlock(40, 1),
                MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(41),
                MakeTapeHeader(kTapeCode, "hiscores", 6912, 16384), MakeScreenBlock(42)}),
       "application/x-spectrum-tap", true, Form::kStandard, MakeScreen(41)},
      {"Exolon [v2].tzx",
       MakeTzx({MakeTzxStandard(MakeTapeBlock(kHeaderFlag, Bytes(17, 0))),
                MakeTzxStandard(MakeScreenBlock(51)), MakeTzxLoadingScreen(MakeScreen(50))}),
       "application/x-spectrum-tzx", true, Form::kStandard, MakeScreen(50)},
      {"Game & Co. (1987)[a].trd",
       MakeTrd({{"info", 'D', 16384, MakeScreen(30)},
                {"boot", 'B', 24576, MakeFileBytes(1200, 1)},
                {"title", 'C', 16384, MakeScreen(31)},
                {"end", 'C', 16384, MakeScreen(32)}}),
       "application/x-spectrum-trd", true, Form::kStandard, MakeScreen(31)},
      {"Saved.48k.z80", MakeZ80Version1(61, true), "application/x-spectrum-z80", true,
       Form::kStandard, MakeScreen(61)},
      {"Saved (48K).sna", MakeSna48(60), "application/x-spectrum-sna", true, Form::kStandard,
       MakeScreen(60)},
      {"Starfield screensaver.scr", screensaver, kScreen, false, Form::kStandard, {}},
      {"Broken [cut].tap", brokenTape, "application/x-spectrum-tap", false, Form::kStandard, {}},
  };
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

Bytes ReferencePixels(const Fixture& f, int side, tref::Size* size) {
  const int width = vref::ShownWidth(f.form), height = vref::ShownHeight(f.form);
  *size = tref::FitSize(width, height, side);
  const std::vector<uint32_t> pixels = tref::Draw(
      [&f](int x, int y) { return vref::ShownPixel(f.form, f.shown.data(), 1, 0, x, y); }, width,
      height, *size);
  Bytes rgb;
  for (uint32_t c : pixels) rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_factory_fixtures FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::error_code error;
  std::filesystem::create_directories(folder + "files", error);
  std::filesystem::create_directories(folder + "expected", error);
  FILE* list = std::fopen((folder + "fixtures.tsv").c_str(), "w");
  if (!list) return 1;
  int index = 0;
  for (const Fixture& f : Fixtures()) {
    if (!WriteFile(folder + "files/" + f.name, f.file)) {
      std::fprintf(stderr, "cannot write %s%s\n", (folder + "files/").c_str(), f.name.c_str());
      return 1;
    }
    std::fprintf(list, "%s\t%s", f.name.c_str(), f.type);
    for (int side : {128, 256}) {
      tref::Size size{0, 0};
      if (f.drawn) {
        const std::string expected =
            folder + "expected/" + std::to_string(index) + "-" + std::to_string(side) + ".rgb";
        if (!WriteFile(expected, ReferencePixels(f, side, &size))) return 1;
      }
      // A whole zoom must match exactly; a reduction within its rounding.
      const bool exact = size.width >= vref::ShownWidth(f.form);
      std::fprintf(list, "\t%d\t%d\t%d", size.width, size.height, exact ? 1 : 0);
    }
    std::fprintf(list, "\t%d\n", index++);
  }
  return std::fclose(list) == 0 ? 0 : 1;
}
