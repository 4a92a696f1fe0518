// Decoding a screen and colouring it, against a straightforward per-pixel decoder
// of the same rules, measured in one run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/palettes.h"
#include "core/screen_image.h"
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

}  // namespace

BENCHMARK_MAIN();
