// Any bytes as a would-be screen file of any form: recognition must agree with
// the forms' sizes and headers as written out here, and whatever is accepted
// must decode pixel for pixel as the reference rules say. Every input is also
// decoded as a screen of a kind its first byte picks (zero-padded), so that the
// decoders see arbitrary bytes and not only the accepted ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/forms/screen_format.h"
#include "tests/fuzz/forms_reference_check.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/gallery_forms_b_check.h"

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
  const size_t length = size_t(d[11]) | size_t(d[12]) << 8 | size_t(d[13]) << 16 |
                        size_t(d[14]) << 24;
  unsigned sum = 0;
  for (int i = 0; i < 127; ++i) sum += d[i];
  return length == size && (sum & 0xFF) == d[127];
}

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
  int kind = KindIndexOfSize(size);
  size_t offset = 0;
  if (kind < 0 && size > 128 && KindIndexOfSize(size - 128) >= 0 &&
      Plus3DosHeaderFits(data, size)) {
    kind = KindIndexOfSize(size - 128);
    offset = 128;
  }
  if (kind < 0 && size > 17 && KindIndexOfSize(size - 17) >= 0) {
    // The second word is the space on the disk: the length, or its whole sectors.
    const size_t word1 = size_t(data[11]) | size_t(data[12]) << 8;
    const size_t word2 = size_t(data[13]) | size_t(data[14]) << 8;
    const size_t sectors = (size - 17 + 255) / 256 * 256;
    if (word1 == size - 17 && (word2 == size - 17 || word2 == sectors)) {
      kind = KindIndexOfSize(size - 17);
      offset = 17;
    }
  }

  IdentifiedScreen form;
  const bool accepted = IdentifyScreenBytes(data, size, "x.scr", &form);
  // The gallery forms proved by their headers or sizes have checks of their own.
  const bool gallery =
      accepted && !ExpectedGalleryFormB(data + form.bodyOffset, form.bodyBytes, "scr").empty();
  CheckGalleryFormsB(data, size);
  if (gallery) return 0;
  MIRN_FUZZ_CHECK(accepted == (kind >= 0));
  if (accepted) MIRN_FUZZ_CHECK(MayBeScreenSize(size));

  // The same bytes named .mlt: only the size the multicolour form shares with
  // Timex hi-colour changes its answer.
  IdentifiedScreen named;
  const bool namedAccepted = IdentifyScreenBytes(data, size, "Art (1989)[mc].MLT", &named);
  MIRN_FUZZ_CHECK(namedAccepted == accepted);
  if (accepted) {
    MIRN_FUZZ_CHECK(named.bodyOffset == form.bodyOffset);
    MIRN_FUZZ_CHECK((named.format == FormNamed("multicolour 8x1")) == (kind == 3));
  }

  const int palette = size ? int(int8_t(data[size - 1])) : 0;
  const int phase = size > 1 ? data[size - 2] & 1 : 0;
  if (accepted) {
    MIRN_FUZZ_CHECK(form.format == FormNamed(kNames[kind]));
    MIRN_FUZZ_CHECK(form.bodyOffset == offset);
    MIRN_FUZZ_CHECK(form.bodyBytes == kSizes[kind]);
    RenderAndCheck(kind, data + offset, palette, phase);
  }

  const int padded = size ? data[0] % 6 : 0;
  std::vector<uint8_t> body(kSizes[padded], 0);
  std::memcpy(body.data(), data, size < body.size() ? size : body.size());
  RenderAndCheck(padded, body.data(), size > 2 ? int(int8_t(data[1])) : 1, size > 2 ? data[2] & 1 : 0);
  return 0;
}
