// PNG through libspng, favouring speed (no filtering, the fastest zlib level):
// Spectrum pictures gain next to nothing from more effort, and a thumbnail is
// written while a file manager waits.
#include "core/picture/png_image_posix.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kPngCompressionLevel = 1;

struct FreeSpng {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct FreeMalloced {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

bool EncodePngImage(const PngLayout& layout, const Rgb* palette, int colours, const uint8_t* pixels,
                    size_t bytes, std::vector<uint8_t>* out, std::string* error) {
  const std::unique_ptr<spng_ctx, FreeSpng> owned(spng_ctx_new(SPNG_CTX_ENCODER));
  spng_ctx* ctx = owned.get();
  if (!ctx) {
    *error = "out of memory";
    return false;
  }
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kPngCompressionLevel);
  spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);

  spng_ihdr ihdr = {};
  ihdr.width = layout.width;
  ihdr.height = layout.height;
  ihdr.bit_depth = layout.bitDepth;
  ihdr.color_type = layout.colourType;
  int status = spng_set_ihdr(ctx, &ihdr);
  if (status == 0 && palette) {
    spng_plte plte = {};
    plte.n_entries = uint32_t(colours);
    for (int i = 0; i < colours; ++i) {
      plte.entries[i].red = palette[i].r;
      plte.entries[i].green = palette[i].g;
      plte.entries[i].blue = palette[i].b;
    }
    status = spng_set_plte(ctx, &plte);
  }
  if (status == 0)
    status = spng_encode_image(ctx, pixels, bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (status == 0) {
    size_t length = 0;
    const std::unique_ptr<void, FreeMalloced> png(spng_get_png_buffer(ctx, &length, &status));
    if (png) {
      const auto* written = static_cast<const uint8_t*>(png.get());
      out->assign(written, written + length);
    }
  }
  if (status != 0) *error = spng_strerror(status);
  return status == 0;
}
