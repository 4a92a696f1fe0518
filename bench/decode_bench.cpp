// Decoding a screen and colouring it, against a straightforward per-pixel decoder
// of the same rules, measured in one run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/palettes.h"
#include "core/screen_image.h"
#include "core/forms/screen_format.h"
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

// Any form through the registry, blended where it has two frames; the figure to
// compare across forms is the time per pixel of the picture.
void BM_RenderForm(benchmark::State& state, const char* form, std::vector<uint8_t> body) {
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
BENCHMARK_CAPTURE(BM_RenderForm, standard, "standard", ref::RandomScreen(42));
BENCHMARK_CAPTURE(BM_RenderForm, hlr, "attr gigascreen", galleryb::MakeHlr(42));
BENCHMARK_CAPTURE(BM_RenderForm, hrg, "Timex hi-res giga",
                  galleryb::RandomBytes(galleryb::kHrg, 42));
BENCHMARK_CAPTURE(BM_RenderForm, mg1, "MultiArtist 8x1", galleryb::MakeMg(1, 42));
BENCHMARK_CAPTURE(BM_RenderForm, mg8, "MultiArtist 8x8", galleryb::MakeMg(8, 42));
BENCHMARK_CAPTURE(BM_RenderForm, stl, "Stellar", galleryb::RandomBytes(galleryb::kStl, 42));
BENCHMARK_CAPTURE(BM_RenderForm, chr9, "chr$ cells", galleryb::MakeChr(32, 45, 9, 42));
BENCHMARK_CAPTURE(BM_RenderForm, chr18, "chr$ gigascreen", galleryb::MakeChr(32, 45, 18, 42));
BENCHMARK_CAPTURE(BM_RenderForm, sxg16, "ZX Evolution 16", galleryb::MakeSxg(1, 320, 200, 16, 42));
BENCHMARK_CAPTURE(BM_RenderForm, sxg256, "ZX Evolution 256",
                  galleryb::MakeSxg(2, 320, 200, 256, 42));
BENCHMARK_CAPTURE(BM_RenderForm, nxi, "Next image", galleryb::RandomBytes(49152, 42));
BENCHMARK_CAPTURE(BM_RenderForm, sl2_320, "Layer 2 320x256", galleryb::RandomBytes(81920, 42));
BENCHMARK_CAPTURE(BM_RenderForm, sl2_640, "Layer 2 640+9-bit", galleryb::RandomBytes(81952, 42));

}  // namespace

BENCHMARK_MAIN();
