// mirn-convert on the gallery's two-frame forms, character cells and the ZX
// Evolution and Next pictures: the real program turns a folder of them into
// PNGs that ImageMagick reads as the reference pixels; BMP and GIF hold the same
// picture, and --giga flicker gives the two-frame forms as two frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "convert/encoders.h"
#include "tests/convert/run_convert.h"
#include "tests/support/host_command.h"
#include "tests/support/reference_gallery_forms_b.h"

namespace {

using namespace convert_test;
using galleryb::Bytes;

using Reference = std::function<ref::Rgb(int frame, int x, int y)>;

struct Case {
  std::string name;  // as a collection names it
  Bytes file;
  int width, height;
  int frames;
  int depth;  // the PNG's bits a pixel
  Reference reference;
  bool everyFormat = true;  // also written as BMP and GIF (one Next layout of each depth)
};

std::vector<Case> Cases() {
  using namespace galleryb;
  std::vector<Case> cases;
  const Bytes hlr = MakeHlr(51);
  cases.push_back({"Sunset (1997)(Fatality & Co).hlr", hlr, 256, 192, 2, 8,
                   [hlr](int f, int x, int y) { return HlrRgb(hlr, 1, f, x, y); }});
  const Bytes hrg = RandomBytes(kHrg, 52);
  // 512 columns: each line twice, as the viewer shows it.
  cases.push_back({"Tower [hi-res giga].v2.hrg", hrg, 512, 384, 2, 8,
                   [hrg](int f, int x, int y) { return HrgRgb(hrg, 1, f, x, y / 2); }});
  const Bytes mg1 = MakeMg(1, 53);
  cases.push_back({"Girl & Cat (2003).mg1", mg1, 256, 192, 2, 8,
                   [mg1](int f, int x, int y) { return MgRgb(mg1, 1, 1, f, x, y); }});
  const Bytes mg4 = MakeMg(4, 54);
  cases.push_back({"Girl & Cat (2003) [v2].mg4", mg4, 256, 192, 2, 8,
                   [mg4](int f, int x, int y) { return MgRgb(mg4, 4, 1, f, x, y); }});
  const Bytes stl = RandomBytes(kStl, 55);
  cases.push_back({"Dragon.Stellar.stl", stl, 256, 192, 2, 8,
                   [stl](int f, int x, int y) { return StlRgb(stl, 1, f, x, y); }});
  const Bytes chr = MakeChr(32, 45, 9, 56);
  cases.push_back({"Tall Story (2011).chr$", chr, 256, 360, 1, 4,
                   [chr](int f, int x, int y) { return ChrRgb(chr, 1, 0, f, x, y); }});
  const Bytes chr18 = MakeChr(12, 7, 18, 57, "CHR$");
  cases.push_back({"LOGO & CO.CH$", chr18, 96, 56, 2, 8,
                   [chr18](int f, int x, int y) { return ChrRgb(chr18, 1, 0, f, x, y); }});
  const Bytes sxg16 = MakeSxg(1, 320, 200, 16, 58);
  cases.push_back({"Evo (2012) [16c].sxg", sxg16, 320, 200, 1, 4,
                   [sxg16](int, int x, int y) { return SxgRgb(sxg16, x, y); }});
  const Bytes sxg256 = MakeSxg(2, 320, 200, 256, 59);
  cases.push_back({"Evo (2012) [256c].v1.1.sxg", sxg256, 320, 200, 1, 8,
                   [sxg256](int, int x, int y) { return SxgRgb(sxg256, x, y); }});
  uint32_t seed = 60;
  for (const NextCase& c : NextCases()) {
    const Bytes next = RandomBytes(size_t(c.bytes), seed);
    // The 640-column mode's pixels are half as wide as tall: each line twice.
    const int repeat = c.width == 640 ? 2 : 1;
    cases.push_back(
        {"Next & Co (" + std::to_string(seed++) + ")." + c.extension, next, c.width,
         c.height * repeat, 1, c.bits,
         [c, next, repeat](int, int x, int y) { return NextPixelRgb(c, next, x, y / repeat); },
         c.bytes == 49152 || c.bytes == 81952});
  }
  return cases;
}

std::string Stem(const std::string& name) {
  return name.substr(0, name.rfind('.'));
}

int CountWrong(const std::vector<ref::Rgb>& pixels, const Case& c, int frame) {
  if (pixels.size() != size_t(c.width) * size_t(c.height)) return -1;
  int wrong = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const ref::Rgb want = c.reference(frame, x, y);
      const ref::Rgb got = pixels[size_t(y) * size_t(c.width) + size_t(x)];
      if (!(want == got) && wrong++ < 2)
        ADD_FAILURE() << c.name << " pixel " << x << "," << y << ": " << got.r << "," << got.g
                      << "," << got.b << " want " << want.r << "," << want.g << "," << want.b;
    }
  }
  return wrong;
}

TEST(ConvertGalleryFormsB, AFolderOfEveryFormBecomesPngsOfTheReferencePixels) {
  ASSERT_STRNE("", MIRN_CONVERT) << "ImageMagick's convert is needed";
  const std::string in = Fresh("gallery_b_in"), out = Fresh("gallery_b_out");
  const std::vector<Case> cases = Cases();
  for (const Case& c : cases) Put(in + "/" + c.name, c.file);
  const RunResult run = RunConvert({"-q", "-o", out, in});
  ASSERT_EQ(0, run.status) << Lines(run);
  for (const Case& c : cases) {
    // ImageMagick reads "[...]" in a name as a choice of frames: it is given a copy.
    const std::string png = ref::ScratchFolder() + "gallery_b_read.png";
    fs::copy_file(out + "/" + Stem(c.name) + ".png", png, fs::copy_options::overwrite_existing);
    EXPECT_EQ(0, CountWrong(ref::ReadImagePixels(MIRN_CONVERT, png, c.width, c.height), c, -1))
        << c.name;
    EXPECT_EQ(std::to_string(c.depth),
              ref::RunCommand(std::string(MIRN_IDENTIFY) +
                              " -format '%[png:IHDR.bit-depth-orig]' '" + png + "'"))
        << c.name;
  }
}

std::string WriteConverted(const Case& c, OutputFormat format, GigaMode giga) {
  ConvertOptions options;
  options.format = format;
  options.giga = giga;
  ConvertScratch scratch;
  std::string reason;
  EXPECT_TRUE(
      ConvertScreenBytes(c.file.data(), c.file.size(), options, &scratch, &reason, c.name.c_str()))
      << c.name << ": " << reason;
  const std::string path = ref::ScratchFolder() + "gallery_b" + OutputExtension(format);
  EXPECT_TRUE(ref::WriteWholeFile(path, scratch.output));
  return path;
}

TEST(ConvertGalleryFormsB, BmpAndGifHoldTheSamePicture) {
  for (const Case& c : Cases()) {
    if (!c.everyFormat) continue;
    for (OutputFormat format : {OutputFormat::kBmp, OutputFormat::kGif}) {
      const std::string path = WriteConverted(c, format, GigaMode::kBlend);
      EXPECT_EQ(
          0, CountWrong(ref::ReadImagePixels(MIRN_CONVERT, path + "[0]", c.width, c.height), c, -1))
          << c.name << OutputExtension(format);
    }
  }
}

TEST(ConvertGalleryFormsB, GigaFlickerGivesEachTwoFrameFormAsItsTwoFrames) {
  int flickered = 0;
  for (const Case& c : Cases()) {
    const std::string path = WriteConverted(c, OutputFormat::kGif, GigaMode::kFlicker);
    const std::string frames =
        ref::RunCommand(std::string(MIRN_IDENTIFY) + " -format '%p|' '" + path + "'");
    // A one-frame form is as without the option (a flash animation, if any).
    if (c.frames == 1) continue;
    ++flickered;
    EXPECT_EQ("0|1|", frames) << c.name;
    for (int frame : {0, 1}) {
      const std::string one = path + "[" + std::to_string(frame) + "]";
      EXPECT_EQ(0, CountWrong(ref::ReadImagePixels(MIRN_CONVERT, one, c.width, c.height), c, frame))
          << c.name << " frame " << frame;
    }
  }
  EXPECT_EQ(6, flickered);
}

}  // namespace
