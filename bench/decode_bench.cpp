// Decoding a screen and colouring it, against a straightforward per-pixel decoder
// of the same rules, measured in one run; and the time per pixel of each form's
// renderer beside the standard screen's.
#include <benchmark/benchmark.h>

#include <cstring>

#include <random>
#include <string>
#include <vector>

#include "core/forms/screen_format.h"
#include "core/little_endian.h"
#include "core/palettes.h"
#include "core/screen_image.h"
#include "tests/support/reference_gallery_forms_b.h"
#include "tests/support/reference_screen.h"

namespace {

ScreenData RandomData() {
  ScreenData data;
  const std::vector<uint8_t> s = ref::RandomScreen(42);
  std::memcpy(data.bytes, s.data(), kScreenBytes);
  return data;
}

void BM_DecodeScreenAndApplyPalette(benchmark::State& state) {
  const ScreenData data = RandomData();
  static ScreenImage image;
  for (auto _ : state) {
    DecodeScreenInto(&data, &image);
    ApplyPaletteTo(&image, 2);
    benchmark::DoNotOptimize(image.bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodeScreenAndApplyPalette);

void BM_PerPixelDecoder(benchmark::State& state) {
  const ScreenData data = RandomData();
  static ScreenImage blank, image;
  DecodeScreenInto(nullptr, &blank);
  for (auto _ : state) {
    std::memset(image.bytes, 0, kImageBytes);
    std::memcpy(image.bytes, blank.bytes, kBmpHeaderBytes);
    ref::NaiveDecode(data.bytes, image.bytes + kPixelOffset);
    std::memcpy(image.bytes + kColourTableOffset, kPaletteTables[1], kColourTableBytes);
    benchmark::DoNotOptimize(image.bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PerPixelDecoder);

// A file of each form: random bodies of the forms of a fixed size, and .bsp
// files of each layout. A form this build lacks is left out.
struct FormFile {
  const char* form;
  const char* name;
  size_t bytes;
  uint8_t bspFlags;  // for a .bsp: its flags; its size is then the header's layout
};

const FormFile kFormFiles[] = {
    {"standard", "a.scr", 6912, 0},
    {"gigascreen", "a.img", 13824, 0},
    {"multicolour 8x1", "a.mlt", 12288, 0},
    {"multicolour 8x4", "a.mc4", 7680, 0},
    {"multicolour 8x2", "a.ifl", 9216, 0},
    {"multicolour 8x1 linear", "a.mc", 12288, 0},
    {"attributes only", "a.atr", 768, 0},
    {"standard with border byte", "a.scr", 6913, 0},
    {"border screen", "a.bsc", 11136, 0},
    {"border multicolour 8x4", "a.bmc4", 11904, 0},
    {"tricolour", "a.rgb", 18432, 0},
    {"BSP", "a.bsp", 6982, 0x00},
    {"BSP gigascreen", "a.bsp", 13894, 0x80},
    {"BSP border", "a.bsp", 6982 + 4000, 0x40},
    {"BSP border gigascreen", "a.bsp", 13896 + 3000, 0xC0},
};

std::vector<uint8_t> MakeFormFile(const FormFile& f) {
  std::mt19937 rng(7);
  std::vector<uint8_t> file(f.bytes);
  for (uint8_t& b : file) b = uint8_t(rng());
  if (std::string(f.name) == "a.bsp") {
    file[0] = 'b', file[1] = 's', file[2] = 'p', file[3] = f.bspFlags;
    // Border codes of 12 to 44 cycles, as real border pictures hold.
    const size_t streams = f.bspFlags & 0x80 ? 13896 : 6982;
    for (size_t i = streams; i < file.size(); ++i) file[i] = uint8_t(16 + file[i] % 240);
    const uint32_t second = 13896 + 1500;
    WriteLittleEndian16(&file[70], second);
  }
  return file;
}

void BM_RenderForm(benchmark::State& state) {
  const FormFile& f = kFormFiles[state.range(0)];
  const std::vector<uint8_t> file = MakeFormFile(f);
  IdentifiedScreen screen;
  if (!IdentifyScreenBytes(file.data(), file.size(), f.name, &screen) ||
      std::string(screen.format->name) != f.form) {
    state.SkipWithError((std::string(f.form) + ": not in this build").c_str());
    return;
  }
  state.SetLabel(f.form);
  Picture picture;
  RenderOptions options;
  options.palette = 2;
  for (auto _ : state) {
    screen.format->render(file.data(), file.size(), options, &picture);
    benchmark::DoNotOptimize(picture.pixels.data());
    benchmark::ClobberMemory();
  }
  const double pixels = double(picture.width) * double(picture.height);
  state.counters["ns_per_pixel"] =
      benchmark::Counter(pixels * double(state.iterations()) / 1e9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderForm)->DenseRange(0, int(sizeof kFormFiles / sizeof kFormFiles[0]) - 1);

// Any form through the registry, blended where it has two frames; the figure to
// compare across forms is the time per pixel of the picture.
void BM_RenderNamedForm(benchmark::State& state, const char* form, std::vector<uint8_t> body) {
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  const ScreenFormat* found = nullptr;
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(forms[i]->name, form) == 0) found = forms[i];
  if (!found) {
    state.SkipWithError("no such form");
    return;
  }
  Picture picture;
  RenderOptions options;
  options.palette = 2;
  for (auto _ : state) {
    found->render(body.data(), body.size(), options, &picture);
    benchmark::DoNotOptimize(picture.pixels.data());
    benchmark::ClobberMemory();
  }
  const double pixels = double(picture.width) * picture.height;
  state.counters["ns/pixel"] = benchmark::Counter(
      pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_RenderNamedForm, standard, "standard", ref::RandomScreen(42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, hlr, "attr gigascreen", galleryb::MakeHlr(42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, hrg, "Timex hi-res giga",
                  galleryb::RandomBytes(galleryb::kHrg, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, mg1, "MultiArtist 8x1", galleryb::MakeMg(1, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, mg8, "MultiArtist 8x8", galleryb::MakeMg(8, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, stl, "Stellar", galleryb::RandomBytes(galleryb::kStl, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, chr9, "chr$ cells", galleryb::MakeChr(32, 45, 9, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, chr18, "chr$ gigascreen", galleryb::MakeChr(32, 45, 18, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, sxg16, "ZX Evolution 16",
                  galleryb::MakeSxg(1, 320, 200, 16, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, sxg256, "ZX Evolution 256",
                  galleryb::MakeSxg(2, 320, 200, 256, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, nxi, "Next image", galleryb::RandomBytes(49152, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, sl2_320, "Layer 2 320x256", galleryb::RandomBytes(81920, 42));
BENCHMARK_CAPTURE(BM_RenderNamedForm, sl2_640, "Layer 2 640+9-bit",
                  galleryb::RandomBytes(81952, 42));

}  // namespace

BENCHMARK_MAIN();
