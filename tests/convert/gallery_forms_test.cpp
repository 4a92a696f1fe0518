// mirn-convert on a folder of the gallery's cell, border and tricolour forms:
// the real program writes PNG, BMP and GIF, ImageMagick reads them back, and
// every pixel must be the reference's; --giga flicker gives each screen shown
// in turn as a frame; --all takes them out of disks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/convert/run_convert.h"
#include "tests/support/reference_gallery_forms.h"

namespace {

using namespace convert_test;
using Body = std::vector<uint8_t>;
using ref::Gallery;

Body RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Body body(size);
  for (auto& b : body) b = uint8_t(rng());
  return body;
}

Body MakeBsp(uint8_t flags, const Body& rest) {
  Body file = {'b', 's', 'p', flags, 0, 0x0A};
  file.resize(70, ' ');
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

Body MakeBothBsp(uint32_t seed) {
  Body rest = RandomBytes(2 + 2 * 6912 + 900 + 700, seed);
  const uint32_t second = 13896 + 900;
  rest[0] = uint8_t(second), rest[1] = uint8_t(second >> 8);
  return MakeBsp(0xC0, rest);
}

struct GalleryFile {
  const char* stem;  // the output's name
  const char* extension;
  Gallery gallery;
  Body body;
  int frames;  // shown in turn
};

std::vector<GalleryFile> GalleryFiles() {
  return {
      {"Lyra II (1995)(Raww Arse) [8x4]", ".mc4", Gallery::kMc4, RandomBytes(7680, 1), 1},
      {"Dragons Lair & Co. (8x2)", ".ifl", Gallery::kIfl2, RandomBytes(9216, 2), 1},
      {"Robin & Marian.final", ".mc", Gallery::kMc, RandomBytes(12288, 3), 1},
      {"Rain (2001)(Fred) [a]", ".atr", Gallery::kAttributes, RandomBytes(768, 4), 1},
      {"Exolon (1987) [border byte]", ".scr", Gallery::kBorderByte, RandomBytes(6913, 5), 1},
      {"Aurora & Bands (2013)", ".bsc", Gallery::kBsc, RandomBytes(11136, 6), 1},
      {"Deep Blue.v3", ".bmc4", Gallery::kBmc4, RandomBytes(11904, 7), 1},
      {"Parrot (2009) [rgb]", ".3", Gallery::kTricolour, RandomBytes(18432, 8), 3},
      {"Night City (2014) [bsp]", ".bsp", Gallery::kBsp, MakeBsp(0x00, RandomBytes(6912, 9)), 1},
      {"Two Moons & Stars", ".bsp", Gallery::kBsp, MakeBsp(0x80, RandomBytes(13824, 10)), 2},
      {"Border Waves (v1.1)", ".bsp", Gallery::kBsp, MakeBsp(0x40, RandomBytes(9000, 11)), 1},
      {"Giga Border (2015)", ".bsp", Gallery::kBsp, MakeBothBsp(12), 2},
  };
}

int CountWrong(const std::vector<ref::Rgb>& got, const ref::RgbPicture& want,
               const std::string& what) {
  int wrong = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const ref::Rgb g = got[size_t(y * want.width + x)];
      if (g == want.At(x, y)) continue;
      if (wrong++ < 3) ADD_FAILURE() << what << " pixel " << x << "," << y;
    }
  }
  return wrong;
}

// ImageMagick reads brackets in a file's name as a choice of frames or a size:
// it is given a copy of the output under a plain name.
std::string PlainCopy(const std::string& path) {
  const std::string plain =
      ref::ScratchFolder() + "mirn_gallery_read" + fs::path(path).extension().string();
  fs::copy_file(path, plain, fs::copy_options::overwrite_existing);
  return plain;
}

std::string Identify(const std::string& format, const std::string& path) {
  return ref::RunCommand(std::string(MIRN_IDENTIFY) + " -format '" + format + "' '" +
                         PlainCopy(path) + "'");
}

std::vector<ref::Rgb> ReadPixels(const std::string& path, int width, int height,
                                 const std::string& frame = "") {
  return ref::ReadImagePixels(MIRN_CONVERT, PlainCopy(path) + frame, width, height);
}

TEST(ConvertGalleryForms, EveryFormIsWrittenAsItsReferencePictureInEachFormat) {
  const std::string dir = Fresh("mirn_gallery");
  for (const GalleryFile& f : GalleryFiles()) Put(dir + "/" + f.stem + f.extension, f.body);
  for (const char* format : {"png", "bmp", "gif"}) {
    const std::string out = Fresh(std::string("mirn_gallery_") + format);
    const RunResult run =
        RunConvert({"-q", "-f", format, "--flash", "still", "--palette", "2", "-o", out, dir});
    EXPECT_EQ(0, run.status) << Lines(run);
    for (const GalleryFile& f : GalleryFiles()) {
      const std::string path = out + "/" + f.stem + "." + format;
      const ref::RgbPicture want =
          ref::GalleryPicture(f.gallery, f.body.data(), f.body.size(), 2, 0);
      ASSERT_GT(want.width, 0) << f.stem;
      EXPECT_EQ(std::to_string(want.width) + "x" + std::to_string(want.height) + "|",
                Identify("%wx%h|", path))
          << path;
      EXPECT_EQ(0, CountWrong(ReadPixels(path, want.width, want.height), want, path));
    }
  }
}

TEST(ConvertGalleryForms, FlickerGivesEveryScreenShownInTurnAsAFrame) {
  const std::string dir = Fresh("mirn_gallery_turns");
  for (const GalleryFile& f : GalleryFiles()) Put(dir + "/" + f.stem + f.extension, f.body);
  const std::string out = Fresh("mirn_gallery_flicker");
  const RunResult run =
      RunConvert({"-q", "-f", "gif", "--giga", "flicker", "--flash", "still", "-o", out, dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  for (const GalleryFile& f : GalleryFiles()) {
    const std::string path = out + "/" + f.stem + ".gif";
    std::string frames;
    for (int i = 0; i < f.frames; ++i)
      frames += (f.frames > 1 ? "2 " : "0 ") + std::to_string(i) + "|";
    EXPECT_EQ(frames, Identify("%T %p|", path)) << path;
    if (f.frames == 1) continue;
    for (int i = 0; i < f.frames; ++i) {
      const ref::RgbPicture want =
          ref::GalleryPicture(f.gallery, f.body.data(), f.body.size(), 1, 0, i);
      const std::string frame = "[" + std::to_string(i) + "]";
      EXPECT_EQ(0,
                CountWrong(ReadPixels(path, want.width, want.height, frame), want, path + frame));
    }
  }
}

// A disk's file of a gallery form's length is a picture when its name has the
// form's extension, as TR-DOS's 8 letters allow.
TEST(ConvertGalleryForms, AllTakesEveryFormOutOfADisk) {
  const std::vector<GalleryFile> files = GalleryFiles();
  const GalleryFile& mc4 = files[0];
  const GalleryFile& bsc = files[5];
  const Body standard = ref::RandomScreen(20);
  const std::vector<DiskFileFixture> disk = {
      {"boot", 'B', 0, MakeFileBytes(1200, 1)},  {"lyra.mc4", 'C', 49152, mc4.body},
      {"notes", 'C', 0, MakeFileBytes(7681, 2)}, {"auro.bsc", 'C', 32768, bsc.body},
      {"aurora", 'C', 32768, bsc.body},          {"screen", 'C', 16384, standard},
  };
  const std::string dir = Fresh("mirn_gallery_disk");
  Put(dir + "/Gallery (2015) [art & demos].trd", MakeTrd(disk));
  const std::string out = Fresh("mirn_gallery_disk_out");
  const RunResult run = RunConvert({"-q", "--all", "-o", out, dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ((std::vector<std::string>{"Gallery (2015) [art & demos]-1.png",
                                      "Gallery (2015) [art & demos]-2.png",
                                      "Gallery (2015) [art & demos]-3.png"}),
            Tree(out));
  const struct {
    const GalleryFile* file;
    int number;
  } shown[] = {{&mc4, 1}, {&bsc, 2}};
  for (const auto& s : shown) {
    const std::string path =
        out + "/Gallery (2015) [art & demos]-" + std::to_string(s.number) + ".png";
    const ref::RgbPicture want =
        ref::GalleryPicture(s.file->gallery, s.file->body.data(), s.file->body.size(), 1, 0);
    EXPECT_EQ(0, CountWrong(ReadPixels(path, want.width, want.height), want, path));
  }
}

}  // namespace
