// Any bytes as a would-be screen file of any form, under several names:
// recognition must agree with the forms' wrappers, headers, sizes and
// extensions as written out here, and whatever is accepted must decode pixel
// for pixel as the reference rules say. Every input is also decoded as a screen
// of a kind its first byte picks (zero-padded), so that the decoders see
// arbitrary bytes and not only the accepted ones.
// The two-frame, character-cell and own-colour gallery forms are checked
// against rules of their own under names of their extensions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/forms/screen_format.h"
#include "tests/fuzz/forms_reference_check.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/gallery_forms_b_check.h"
#include "tests/fuzz/gallery_reference_check.h"

namespace {

const ref::Kind kKinds[] = {ref::Kind::kStandard, ref::Kind::kBitmapOnly, ref::Kind::kUlaPlus,
                            ref::Kind::kHiColour, ref::Kind::kHiRes,      ref::Kind::kGiga};
const size_t kSizes[] = {6912, 6144, 6976, 12288, 12289, 13824};
const char* const kNames[] = {"standard",        "bitmap only",  "ULAplus",
                              "Timex hi-colour", "Timex hi-res", "gigascreen"};

const ScreenFormat* FormNamed(const char* name) {
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(forms[i]->name, name) == 0) return forms[i];
  MIRN_FUZZ_CHECK(false);
  return nullptr;
}

// The bare kind of a size, by the table above.
int KindIndexOfSize(size_t size) {
  for (int i = 0; i < 6; ++i)
    if (kSizes[i] == size) return i;
  return -1;
}

bool Plus3DosHeaderFits(const uint8_t* d, size_t size) {
  if (std::memcmp(d, "PLUS3DOS\x1A", 9) != 0) return false;
  const size_t length =
      size_t(d[11]) | size_t(d[12]) << 8 | size_t(d[13]) << 16 | size_t(d[14]) << 24;
  unsigned sum = 0;
  for (int i = 0; i < 127; ++i) sum += d[i];
  return length == size && (sum & 0xFF) == d[127];
}

// The form the rules give a body, or null: a header that proves a form, then
// the size, then the extension where sizes are shared. kind is the index of the
// form in the table above when it has one there, else -1.
const char* ExpectedBodyForm(const uint8_t* body, size_t size, const char* extension, int* kind) {
  *kind = -1;
  if (const char* gallery = ExpectedGalleryForm(body, size, extension)) return gallery;
  const int k = KindIndexOfSize(size);
  if (k == 3 && std::strcmp(extension, "mlt") == 0) return "multicolour 8x1";
  *kind = k;
  return k >= 0 ? kNames[k] : nullptr;
}

bool HobetaHeaderFits(const uint8_t* d, size_t size) {
  // The second word is the space on the disk: the length, or its whole sectors.
  const size_t body = size - 17;
  const size_t word1 = size_t(d[11]) | size_t(d[12]) << 8;
  const size_t word2 = size_t(d[13]) | size_t(d[14]) << 8;
  const size_t sectors = (body + 255) / 256 * 256;
  return body <= 0xFFFF && word1 == body && (word2 == body || word2 == sectors);
}

// The wrappers in the order they are tried: +3DOS, Hobeta, none; a wrapper whose
// body is no form leaves the file to be read as it stands.
const char* ExpectedForm(const uint8_t* d, size_t size, const char* extension, size_t* offset,
                         int* kind) {
  if (size == 0 || size > 0x10000 + 128) return nullptr;
  size_t skips[3];
  int count = 0;
  if (size > 128 && Plus3DosHeaderFits(d, size)) skips[count++] = 128;
  if (size > 17 && HobetaHeaderFits(d, size)) skips[count++] = 17;
  skips[count++] = 0;
  for (int i = 0; i < count; ++i) {
    if (size - skips[i] > 0x10000) continue;
    if (const char* form = ExpectedBodyForm(d + skips[i], size - skips[i], extension, kind)) {
      *offset = skips[i];
      return form;
    }
  }
  return nullptr;
}

void RenderGalleryAndCheck(const ScreenFormat& form, const uint8_t* body, size_t size, int palette,
                           int phase, int frame) {
  Picture picture;
  RenderOptions options;
  options.palette = palette;
  options.flashPhase = phase;
  options.frame = frame;
  form.render(body, size, options, &picture);
  MIRN_FUZZ_CHECK(
      GalleryPictureMatchesReference(form.name, body, size, palette, phase, frame, picture));
}

// The names the input is identified under, with their extensions as the rules
// read them: the last dot's, in lower case.
struct Named {
  const char* name;
  const char* extension;
};
const Named kFileNames[] = {
    {"x.scr", "scr"},
    {"Art (1989)[mc].MLT", "mlt"},
    {"Robin & Marian (v1.2).mc", "mc"},
    {"Rain [a].ATR", "atr"},
    {"Tiles & Stripes.v2.53c", "53c"},
    {"Parrot (2009).v1.3", "3"},
    {"Fruit & Veg.final.RGB", "rgb"},
    {"Night City [bsp].bsp", "bsp"},
    {"NOEXTENSION", ""},
};
constexpr size_t kFileNameCount = sizeof kFileNames / sizeof kFileNames[0];

// The gallery forms of a fixed size, for the zero-padded decoding below.
const char* const kPaddedGallery[] = {
    "multicolour 8x4",           "multicolour 8x2", "multicolour 8x1 linear", "attributes only",
    "standard with border byte", "border screen",   "border multicolour 8x4", "tricolour"};
const size_t kPaddedGallerySizes[] = {7680, 9216, 12288, 768, 6913, 11136, 11904, 18432};
constexpr int kPaddedGalleryCount = int(sizeof kPaddedGallerySizes / sizeof kPaddedGallerySizes[0]);

void RenderAndCheck(int kind, const uint8_t* body, int palette, int phase) {
  Picture picture;
  RenderOptions options;
  options.palette = palette;
  options.flashPhase = phase;
  FormNamed(kNames[kind])->render(body, kSizes[kind], options, &picture);
  MIRN_FUZZ_CHECK(PictureMatchesReference(kKinds[kind], body, palette, phase, picture));
}

// The gallery's two-frame forms, character cells and the ZX Evolution and Next
// pictures, under names of their extensions: whichever of them the registry
// gives must be the one their layouts give, and draw as the reference, blended
// and frame by frame.
std::string LowerExtension(const char* name) {
  std::string extension(std::strrchr(name, '.') + 1);
  for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

void CheckGalleryFormsB(const uint8_t* data, size_t size) {
  static const char* const kGalleryNames[] = {"Sunset (1997)[a].hlr",
                                              "Tower & Co.v2.hrg",
                                              "Girl.mg1",
                                              "Dragon [b].stl",
                                              "Tall Story.chr$",
                                              "LOGO.CH$",
                                              "Evo.v1.1.sxg",
                                              "Next & Co.nxi",
                                              "Next (2020).sl2",
                                              "x.scr"};
  const int palette = size ? 1 + data[0] % 3 : 1;
  // A form that many of the names give is drawn and checked once.
  const ScreenFormat* checked[sizeof kGalleryNames / sizeof kGalleryNames[0]] = {};
  size_t checkedCount = 0;
  for (const char* name : kGalleryNames) {
    const std::string extension = LowerExtension(name);
    IdentifiedScreen got;
    if (!IdentifyScreenBytes(data, size, name, &got)) {
      // A bare body of one of these forms is always taken.
      MIRN_FUZZ_CHECK(size > kLargestScreenBody ||
                      ExpectedGalleryFormB(data, size, extension).empty());
      continue;
    }
    const uint8_t* body = data + got.bodyOffset;
    const std::string want = ExpectedGalleryFormB(body, got.bodyBytes, extension);
    if (want.empty()) continue;  // a form of another family
    // A header that proves a form of another family (a .bsp the size of an
    // .hrg) comes before the size.
    const ScreenFormat* wanted = FormNamed(want.c_str());
    if (got.format != wanted && got.format->probe && wanted && !wanted->probe) continue;
    MIRN_FUZZ_CHECK(want == got.format->name);
    if (std::find(checked, checked + checkedCount, got.format) != checked + checkedCount) continue;
    checked[checkedCount++] = got.format;
    const int lastFrame = got.format->frames == 2 ? 1 : -1;
    for (int frame = -1; frame <= lastFrame; ++frame) {
      Picture picture;
      RenderOptions options;
      options.palette = palette;
      options.frame = frame < 0 ? RenderOptions::kBlendFrames : frame;
      got.format->render(body, got.bodyBytes, options, &picture);
      MIRN_FUZZ_CHECK(
          GalleryPictureMatches(got.format->name, body, got.bodyBytes, palette, frame, picture));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int palette = size ? int(int8_t(data[size - 1])) : 0;
  const int phase = size > 1 ? data[size - 2] & 1 : 0;
  const int frameChoice = size > 2 ? data[size - 3] : 0;

  CheckGalleryFormsB(data, size);

  // The standard name, the .mlt name, and one more picked by the size.
  const size_t names[] = {0, 1, 2 + size % (kFileNameCount - 2)};
  for (size_t n : names) {
    const Named& file = kFileNames[n];
    size_t offset = 0;
    int kind = -1;
    const char* expected = ExpectedForm(data, size, file.extension, &offset, &kind);
    IdentifiedScreen form;
    const bool accepted = IdentifyScreenBytes(data, size, file.name, &form);
    if (accepted &&
        !ExpectedGalleryFormB(data + form.bodyOffset, form.bodyBytes, file.extension).empty())
      continue;  // checked by CheckGalleryFormsB
    MIRN_FUZZ_CHECK(accepted == (expected != nullptr));
    if (!accepted) continue;
    MIRN_FUZZ_CHECK(MayBeScreenSize(size));
    MIRN_FUZZ_CHECK(std::strcmp(form.format->name, expected) == 0);
    MIRN_FUZZ_CHECK(form.bodyOffset == offset);
    MIRN_FUZZ_CHECK(form.bodyBytes == size - offset);
    if (kind >= 0) RenderAndCheck(kind, data + offset, palette, phase);
    if (IsGalleryForm(expected)) {
      const int frame = frameChoice % (form.format->frames + 1) - 1;
      RenderGalleryAndCheck(*form.format, data + offset, size - offset, palette, phase, frame);
    }
  }

  const int padded = size ? data[0] % (6 + kPaddedGalleryCount + 1) : 0;
  if (padded < 6) {
    std::vector<uint8_t> body(kSizes[padded], 0);
    std::memcpy(body.data(), data, size < body.size() ? size : body.size());
    RenderAndCheck(padded, body.data(), size > 2 ? int(int8_t(data[1])) : 1,
                   size > 2 ? data[2] & 1 : 0);
  } else if (padded < 6 + kPaddedGalleryCount) {
    const int g = padded - 6;
    std::vector<uint8_t> body(kPaddedGallerySizes[g], 0);
    std::memcpy(body.data(), data, size < body.size() ? size : body.size());
    const ScreenFormat* form = FormNamed(kPaddedGallery[g]);
    RenderGalleryAndCheck(*form, body.data(), body.size(), palette, phase,
                          frameChoice % (form->frames + 1) - 1);
  } else {
    // Any bytes as a .bsp body: a header that does not fit draws blank.
    const ScreenFormat* form = FormNamed("BSP border gigascreen");
    RenderGalleryAndCheck(*form, data, size, palette, phase, frameChoice % 3 - 1);
  }
  return 0;
}
