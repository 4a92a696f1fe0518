// The reference side of fuzz_forms for the gallery's forms, compiled without coverage.
#include "tests/fuzz/gallery_reference_check.h"

#include <cstdio>
#include <cstring>

#include "tests/support/reference_gallery_forms.h"

namespace {

struct GalleryName {
  const char* form;
  ref::Gallery gallery;
  size_t bytes;               // 0: told by its header
  const char* extensions[2];  // when the size is shared: the extensions that choose it
  int frames;
};

const GalleryName kGalleryNames[] = {
    {"multicolour 8x4", ref::Gallery::kMc4, 7680, {nullptr, nullptr}, 1},
    {"multicolour 8x2", ref::Gallery::kIfl2, 9216, {nullptr, nullptr}, 1},
    {"multicolour 8x1 linear", ref::Gallery::kMc, 12288, {"mc", nullptr}, 1},
    {"attributes only", ref::Gallery::kAttributes, 768, {"atr", "53c"}, 1},
    {"standard with border byte", ref::Gallery::kBorderByte, 6913, {nullptr, nullptr}, 1},
    {"border screen", ref::Gallery::kBsc, 11136, {nullptr, nullptr}, 1},
    {"border multicolour 8x4", ref::Gallery::kBmc4, 11904, {nullptr, nullptr}, 1},
    {"tricolour", ref::Gallery::kTricolour, 18432, {"3", "rgb"}, 3},
    {"BSP", ref::Gallery::kBsp, 0, {nullptr, nullptr}, 1},
    {"BSP gigascreen", ref::Gallery::kBsp, 0, {nullptr, nullptr}, 2},
    {"BSP border", ref::Gallery::kBsp, 0, {nullptr, nullptr}, 1},
    {"BSP border gigascreen", ref::Gallery::kBsp, 0, {nullptr, nullptr}, 2},
};

const GalleryName* Named(const char* form) {
  for (const GalleryName& g : kGalleryNames)
    if (std::strcmp(g.form, form) == 0) return &g;
  return nullptr;
}

}  // namespace

const char* ExpectedGalleryForm(const uint8_t* body, size_t size, const char* extension) {
  ref::BspParts parts;
  if (ref::BspPartsOf(body, size, &parts)) {
    static const char* const kBsp[2][2] = {{"BSP", "BSP border"},
                                           {"BSP gigascreen", "BSP border gigascreen"}};
    return kBsp[parts.two][parts.border];
  }
  for (const GalleryName& g : kGalleryNames) {
    if (g.bytes == 0 || g.bytes != size) continue;
    if (!g.extensions[0]) return g.form;
    for (const char* e : g.extensions)
      if (e && std::strcmp(e, extension) == 0) return g.form;
  }
  return nullptr;
}

bool IsGalleryForm(const char* form) {
  return Named(form) != nullptr;
}

bool GalleryPictureMatchesReference(const char* form, const uint8_t* body, size_t size, int palette,
                                    int phase, int frame, const Picture& picture) {
  const GalleryName* g = Named(form);
  if (!g) return false;
  if (g->bytes && size != g->bytes) return true;
  const ref::RgbPicture want = ref::GalleryPicture(g->gallery, body, size, palette, phase, frame);
  if (want.width == 0) return true;
  if (picture.width != want.width || picture.height != want.height) {
    std::fprintf(stderr, "%s: picture is %d x %d\n", form, picture.width, picture.height);
    return false;
  }
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const int index = PictureIndexAt(picture, x, y);
      const Rgb got = picture.palette[index];
      if (index < picture.colours && ref::Rgb{got.r, got.g, got.b} == want.At(x, y)) continue;
      std::fprintf(stderr, "%s: pixel %d,%d: index %d of %d colours\n", form, x, y, index,
                   picture.colours);
      return false;
    }
  }
  return true;
}
